#pragma once

#include "mail/system/MailContext.h"

#include <memory>
#include <string>
#include <vector>

namespace vmime::net {
class socket;
}

namespace quillet {

class MailCertificateVerifier;
class MailTimeouts;

// One connection to an IMAP server over VMime's socket and TLS: tagged commands, and their
// replies read within a budget (untagged lines and literals of one reply together) and the
// timeouts' deadlines. It knows the wire, not the mailbox.
class ImapConnection {
public:
    struct Reply {
        std::string status; // OK, NO or BAD
        std::string text;
        std::vector<std::string> untagged;
    };

    ImapConnection(std::shared_ptr<MailContext> context, std::shared_ptr<MailTimeouts> timeouts);
    ~ImapConnection();
    ImapConnection(const ImapConnection&) = delete;
    ImapConnection& operator=(const ImapConnection&) = delete;

    // Connects (with TLS from the first byte when the server is so set) and returns the
    // server's greeting line.
    std::string Open(const MailServer& server);
    bool IsOpen() const { return bool(m_socket); }
    void Close();
    // Starts TLS on the open connection.
    void StartTls();
    // Whether bytes arrived that no reply asked for (before a TLS handshake: an attacker's).
    bool HasUnread() const { return !m_in.empty(); }
    // The certificate check of the last connection made (null before the first).
    MailCertificateVerifier* Verifier() const { return m_verifier.get(); }

    // budget = the most the reply may hold (0: an ordinary reply's limit). continuation answers
    // the server's "+" (only authentication waits for one).
    Reply Command(const std::string& text, const std::string& continuation = std::string(), size_t budget = 0);
    // Sends the commands together and returns the last one's reply (with every untagged line).
    Reply Pipeline(const std::vector<std::string>& texts, const std::string& continuation = std::string(),
                   size_t budget = 0);

private:
    [[noreturn]] void overBudget() const;
    std::string readResponse();
    std::string readLine();
    void fill();

    std::shared_ptr<MailContext> m_context;
    std::shared_ptr<MailTimeouts> m_timeouts;
    MailServer m_server;
    std::shared_ptr<vmime::net::socket> m_socket;
    std::shared_ptr<MailCertificateVerifier> m_verifier;
    std::string m_in;
    size_t m_replyBudget = 0;
    size_t m_replyLeft = 0;
    unsigned m_tag = 0;
};

} // namespace quillet
