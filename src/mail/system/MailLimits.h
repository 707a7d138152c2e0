#pragma once

#include <cstddef>

namespace quillet {

// How long and how much the mail system waits for and takes from a server. Input from a
// server is hostile: silence, a whole operation and every reply are bounded. Each mail system
// keeps its own in its MailContext.
struct MailLimits {
    int connectMs = 10000;                 // silence while connecting, up to the server's greeting
    int silenceMs = 30000;                 // silence within a command
    int operationMs = 120000;              // a whole sign-on, check or marking, a retry included
    int transferMs = 600000;               // reading one message or sending one, a retry included
    std::size_t replyBytes = 16u << 20;    // one reply, its lines and literals together
    std::size_t headerBytes = 64u << 10;   // the listed header fields of one message
    std::size_t listBytes = 256u << 20;    // the listed header fields of the whole unread set
    std::size_t messageBytes = 512u << 20; // one message, as read or sent
};

} // namespace quillet
