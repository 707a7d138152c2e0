#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace quillet::mailmime {

// Sets up VMime once per process (platform handler for the posix calls).
void InitVmime();

struct HeaderSummary {
    QString sender;  // From display name, else the address
    QString subject; // decoded; empty when missing
};
// Reads the sender and subject of a message header (the bytes up to the blank line).
HeaderSummary SummariseHeader(const std::string& headerBytes);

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
// Parses a whole message. With withData the attachments' decoded bytes are kept too.
ParsedMessage ParseMessage(const std::string& raw, bool withData);

// The text of an HTML part, for a plain-text viewer; nothing external is loaded.
QString HtmlToPlainText(const QString& html);
// A name as shown: control characters become "?".
QString ShownName(const QString& name);
// A name that is safe to create inside a folder: no separators, "..", NUL or control
// characters, never empty, and not too long for the file system.
QString SafeFileName(const QString& name, bool isMessage);
// Seconds since 1970 as local time "yyyy/MM/dd HH:mm:ss".
QString FormatReceived(qint64 secsSinceEpoch);

// The header bytes of a message held in raw (up to and including the blank line).
std::string HeaderOf(const std::string& raw);

// One address list as typed ("Ann <ann@example.org>, bob@example.org"); false with a reason
// when an entry is not a valid address.
bool ParseAddressList(const QString& text, QStringList& addresses, QStringList& names, QString& error);

struct Outgoing {
    QString fromName, fromAddress;
    QStringList to, toNames, cc, ccNames; // Bcc never appears in the message itself
    QString subject;
    QString body;
};
// The MIME message as sent: UTF-8, quoted-printable where needed, RFC 2047 subject, CR LF.
std::string BuildMessage(const Outgoing& mail);

} // namespace quillet::mailmime
