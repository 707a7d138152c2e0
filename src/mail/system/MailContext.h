#pragma once

#include "mail/system/MailAccount.h"
#include "mail/system/MailLimits.h"
#include "mail/system/MailQuestions.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

namespace quillet {

// What the worker's connections share with the UI thread for one mail system: the account
// (with its trusted certificates), the passwords, the flag that tells them the program is
// ending, and what this mail system is set up with: who answers its questions, its limits,
// its sendmail program and the authorities it trusts besides the system's (tests set other
// ones on their own context; the program keeps the defaults).
struct MailContext {
    std::mutex mutex;
    MailAccount account;
    QString imapPassword;
    QString smtpPassword;
    QSet<QString> refusedFingerprints; // asked once a run; refused stays refused
    std::shared_ptr<std::atomic<bool>> abandoned;
    std::shared_ptr<MailQuestions> questions = NoMailQuestions(); // used on the UI thread only
    MailLimits limits;
    QStringList sendmailCommand = DefaultSendmailCommand();
    QString extraTrustAnchors; // a PEM file

    MailAccount Account()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return account;
    }
    MailLimits Limits()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return limits;
    }
    void SetLimits(const MailLimits& l)
    {
        std::lock_guard<std::mutex> lock(mutex);
        limits = l;
    }
    QStringList SendmailCommand()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sendmailCommand;
    }
    // The program and fixed arguments used in place of /usr/sbin/sendmail -t -oi (empty: that one).
    void SetSendmailCommand(const QStringList& command)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sendmailCommand = command.isEmpty() ? DefaultSendmailCommand() : command;
    }
    static QStringList DefaultSendmailCommand()
    {
        return {QStringLiteral("/usr/sbin/sendmail"), QStringLiteral("-t"), QStringLiteral("-oi")};
    }
    QString ExtraTrustAnchors()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return extraTrustAnchors;
    }
    void SetExtraTrustAnchors(const QString& pemFile)
    {
        std::lock_guard<std::mutex> lock(mutex);
        extraTrustAnchors = pemFile;
    }
    // Null: nobody answers (a Cancel).
    void SetQuestions(std::shared_ptr<MailQuestions> q) { questions = q ? std::move(q) : NoMailQuestions(); }
};

} // namespace quillet
