#pragma once

#include "mail/system/MailContext.h"
#include "mail/system/MailMime.h"
#include "mail/system/MailTypes.h"

#include <QStringList>

#include <memory>
#include <string>

namespace quillet {

// How a message leaves: the local sendmail program or an SMTP server, chosen once from the
// account at the sign-on.
class MailTransport {
public:
    virtual ~MailTransport() = default;
    // Why this way cannot send, or Ok: asked on the UI thread before the send dialog, so that
    // nobody writes recipients for a message that cannot go.
    virtual MailStatus Check() const = 0;
    // Builds and sends the message (on the mail worker); the Bcc recipients get it without
    // appearing in it.
    virtual MailStatus Send(const mailmime::Outgoing& mail, const QStringList& bcc) = 0;
};

// The transport the account names.
std::unique_ptr<MailTransport> MakeMailTransport(const MailAccount& account, std::shared_ptr<MailContext> context);

// The local sendmail program (command: the program and its fixed arguments, from the context):
// the message goes on its standard input and it takes the recipients from the header (-t),
// dropping the Bcc line; no user text is ever an argument.
MailStatus SendWithSendmail(QStringList command, const std::string& message,
                            const std::shared_ptr<std::atomic<bool>>& abandoned);

// Whether this computer has the sendmail program; when not, the failure says to choose an
// SMTP server in the logon dialog.
MailStatus CheckSendmail(const QStringList& command);

// An SMTP server, spoken by our own small client, over TLS, STARTTLS (never falling back to
// plain text, EHLO asked again inside it) or, on this computer only, without security; AUTH
// PLAIN or LOGIN with the user's password when a user name is given. The envelope carries
// every recipient, Bcc included; the message itself has no Bcc line.
MailStatus SendWithSmtp(const std::shared_ptr<MailContext>& context, const QString& fromAddress,
                        const QStringList& recipients, const std::string& message);

} // namespace quillet
