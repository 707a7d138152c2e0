#pragma once

#include <QString>
#include <QVector>

namespace quillet {

// The outcome of a call on the mail system. A failed call carries a text a user can read
// ("The mail server imap.example.org could not be reached.").
struct MailStatus {
    bool ok = true;
    QString error;
    // The user said Cancel (in the logon or send dialog): a failure that needs no error box.
    bool cancelled = false;
    // What the logon dialog holds gives no way to send, or a password there was refused:
    // after the error the dialog is offered again, so that the user can put it right.
    bool logonAgain = false;

    static MailStatus Ok() { return {}; }
    static MailStatus Failed(const QString& why) { return {false, why}; }
    static MailStatus Cancelled(const QString& why) { return {false, why, true}; }
    static MailStatus NoWayToSend(const QString& why) { return {false, why, false, true}; }
    explicit operator bool() const { return ok; }
};

// Attachment type codes as the messages control numbers them.
inline constexpr int kAttachmentData = 0;
inline constexpr int kAttachmentEmbeddedOle = 1;
inline constexpr int kAttachmentStaticOle = 2;

struct MailAttachment {
    int type = kAttachmentData;
    QString name;     // as the message gives it, control characters shown as "?"
    QString pathName; // the full path of the saved file; empty until saved
};

// One message of the fetched set.
struct MailMessage {
    QString key;             // the store's own identity (file name, or UIDVALIDITY/UID)
    QString dateReceived;    // local time, "yyyy/MM/dd HH:mm:ss"; empty when the store knows none
    QString origDisplayName; // From display name, else the address
    QString subject;
    // Filled by MailBackend::LoadMessage.
    bool loaded = false;
    QString noteText;
    QVector<MailAttachment> attachments;
};

// The compose buffer (message index -1).
struct OutgoingMail {
    QString subject;
    QString noteText;
};

} // namespace quillet
