#pragma once

#include <QString>

#include <string>
#include <vector>

namespace quillet::mailmime {

// Reading received messages: the header fields the list shows, and the parts of a whole
// message found by our own walk of its boundaries, within limits on nesting and parts.

struct HeaderSummary {
    QString sender;  // From display name, else the address
    QString subject; // decoded; empty when missing
};
// Reads the sender and subject of a message header (the bytes up to the blank line).
HeaderSummary SummariseHeader(const std::string& headerBytes);

// The header bytes of a message held in raw (up to and including the blank line).
std::string HeaderOf(const std::string& raw);

struct AttachmentPart {
    QString name;     // as the message gives it, decoded
    bool isMessage;   // an attached message (saved as .eml)
    std::string data; // decoded contents; filled only when asked for
};

struct ParsedMessage {
    QString noteText; // first text/plain part, else the first HTML part as plain text
    std::vector<AttachmentPart> attachments;
    QString error; // why the message cannot be shown (nested too deep, too many parts); empty when it can
};
// The entities a walk went through, in the order read, for the fuzz target's checks.
struct WalkTrace {
    struct Entity {
        size_t begin, bodyBegin, end; // byte offsets in the message
        int nesting;                  // 0 for the message itself
    };
    std::vector<Entity> entities;
};

// Real mail nests a handful of multipart levels; a message nested deeper is hostile.
inline constexpr int kMaxNesting = 32;
// Every part costs a header parse; this many keep a message of a few MB within about a second.
inline constexpr size_t kMaxParts = 20000;

// Parses a whole message. With withData the attachments' decoded bytes are kept too.
ParsedMessage ParseMessage(const std::string& raw, bool withData, WalkTrace* trace = nullptr);

} // namespace quillet::mailmime
