#pragma once

#include "mail/system/MailAccount.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace quillet {

// What the worker's connections share with the UI thread for one run: the account (with its
// trusted certificates), the passwords, and the flag that tells them the program is ending.
struct MailContext {
    std::mutex mutex;
    MailAccount account;
    QString imapPassword;
    QString smtpPassword;
    QSet<QString> refusedFingerprints; // asked once a run; refused stays refused
    std::shared_ptr<std::atomic<bool>> abandoned;

    MailAccount Account()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return account;
    }
};

} // namespace quillet
