/*
 * Gives the default answers to a mail system's questions and checks the recipients typed in the
 * send dialog. The object from NoMailQuestions cancels logon and send but leaves the certificate
 * question to the base class, so the certificate box still appears.
 */
#include "mail/system/MailQuestions.h"

#include "mail/system/MailMime.h"
#include "mail/system/MailTls.h"

namespace quillet {

namespace {

// Nobody to ask: a program without mail windows cannot answer, which is a Cancel.
class NoQuestions final : public MailQuestions {
public:
    std::optional<LogonAnswer> AskLogon(const MailAccount&, QWidget*) override { return std::nullopt; }
    std::optional<SendAnswer> AskSend(const OutgoingMail&, QWidget*) override { return std::nullopt; }
};

} // namespace

bool MailQuestions::AskTrustCertificate(const CertificateQuestion& question)
{
    // Without the qualification the method would call itself.
    return quillet::AskTrustCertificate(question);
}

std::shared_ptr<MailQuestions> NoMailQuestions()
{
    return std::make_shared<NoQuestions>();
}

bool CheckRecipients(const SendAnswer& answer, QString& error)
{
    int count = 0;
    for (const QString* text : {&answer.to, &answer.cc, &answer.bcc}) {
        QStringList addresses, names;
        if (!mailmime::ParseAddressList(*text, addresses, names, error))
            return false;
        count += int(addresses.size());
    }
    // The sum over the three texts must reach one, not each of them.
    if (count == 0) {
        error = QStringLiteral("Enter at least one recipient in To, Cc or Bcc.");
        return false;
    }
    return true;
}

} // namespace quillet
