#pragma once

#include "mail/system/MailContext.h"
#include "mail/system/MailTypes.h"

#include <QString>

#include <memory>
#include <string>

namespace quillet {

// Where the unread mail is: the local Maildir or the INBOX of an IMAP server. Used on the
// mail worker only, one call at a time.
class MailStore {
public:
    virtual ~MailStore() = default;

    // Opens the store: checks the folder, or connects and signs on to the server.
    virtual MailStatus SignOn() = 0;
    // The unread messages, oldest received first (headers only).
    virtual MailStatus FetchUnread(QVector<MailMessage>& messages) = 0;
    // The whole message. A store that finds the message under another key (a Maildir file
    // another program moved) updates key.
    virtual MailStatus ReadMessage(QString& key, std::string& raw) = 0;
    // Marks the message read, updating key as ReadMessage does.
    virtual MailStatus MarkRead(QString& key) = 0;
};

// The store the account names (not yet signed on).
std::unique_ptr<MailStore> MakeMailStore(const MailAccount& account, const std::shared_ptr<MailContext>& context);

} // namespace quillet
