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

// The question asked when a server's certificate does not verify.
struct CertificateQuestion {
    QString host;
    int port = 0;
    QString reason;
    QString fingerprint;     // SHA-256 of the server's certificate, hex pairs with colons
    QString trustedBefore{}; // the fingerprint trusted for this server before, when it was another
};

// What one mail system asks a person, set on its context. The logon and send dialogs are
// windows, which live above the mail system, so the mail windows give them; a test gives
// answers of its own. Every question is asked on the UI thread.
class MailQuestions {
public:
    virtual ~MailQuestions() = default;
    // nullopt = Cancel.
    virtual std::optional<LogonAnswer> AskLogon(const MailAccount& saved, QWidget* parent) = 0;
    virtual std::optional<SendAnswer> AskSend(const OutgoingMail& mail, QWidget* parent) = 0;
    // True = trust it. By default the certificate box (AskTrustCertificate in MailTls.h).
    virtual bool AskTrustCertificate(const CertificateQuestion& question);
};

// Questions nobody answers: the logon and send questions are a Cancel.
std::shared_ptr<MailQuestions> NoMailQuestions();

// Checks the three address texts; false with the reason to show.
bool CheckRecipients(const SendAnswer& answer, QString& error);

} // namespace quillet
