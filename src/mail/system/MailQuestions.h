#pragma once

#include "mail/system/MailAccount.h"
#include "mail/system/MailTypes.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace quillet {

// What the logon dialog gives back: the account and, for this run only, the passwords.
struct LogonAnswer {
    MailAccount account;
    QString imapPassword;
    QString smtpPassword;
};

// What the send dialog gives back, as typed (address lists separated by commas).
struct SendAnswer {
    QString to, cc, bcc;
    QString subject;
    QString body;
};

// What the mail system asks a person. Its logon and send dialogs are windows, which live above
// the mail system, so the mail windows install them here; the backend asks on the UI thread.
class MailQuestions {
public:
    virtual ~MailQuestions() = default;
    // nullopt = Cancel.
    virtual std::optional<LogonAnswer> AskLogon(const MailAccount& saved, QWidget* parent) = 0;
    virtual std::optional<SendAnswer> AskSend(const OutgoingMail& mail, QWidget* parent) = 0;
};

// Installs the questions of this run (null: none, every question is answered Cancel).
void SetMailQuestions(std::shared_ptr<MailQuestions> questions);
// The installed questions; never null.
std::shared_ptr<MailQuestions> TheMailQuestions();

// Checks the three address texts; false with the reason to show.
bool CheckRecipients(const SendAnswer& answer, QString& error);

} // namespace quillet
