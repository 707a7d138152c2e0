#pragma once

#include "mail/system/MailContext.h"
#include "mail/system/MailTypes.h"

#include <QStringList>

#include <memory>
#include <string>

namespace quillet {

// The local sendmail program: the message goes on its standard input and it takes the
// recipients from the header (-t), dropping the Bcc line; no user text is ever an argument.
MailStatus SendWithSendmail(const std::string& message, const std::shared_ptr<std::atomic<bool>>& abandoned);

// Whether this computer has the sendmail program; when not, the failure says to choose an
// SMTP server in the logon dialog.
MailStatus CheckSendmail();

// Test seam: the program and fixed arguments used in place of /usr/sbin/sendmail -t -oi.
void SetSendmailCommand(const QStringList& command);

// An SMTP server, spoken by our own small client, over TLS, STARTTLS (never falling back to
// plain text, EHLO asked again inside it) or, on this computer only, without security; AUTH
// PLAIN or LOGIN with the user's password when a user name is given. The envelope carries
// every recipient, Bcc included; the message itself has no Bcc line.
MailStatus SendWithSmtp(const std::shared_ptr<MailContext>& context, const QString& fromAddress,
                        const QStringList& recipients, const std::string& message);

} // namespace quillet
