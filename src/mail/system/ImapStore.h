#pragma once

#include "mail/system/ImapConnection.h"
#include "mail/system/MailContext.h"
#include "mail/system/MailStore.h"
#include "mail/system/MailTypes.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillet {

class MailTimeouts;

// The INBOX of an IMAP server, spoken over one ImapConnection. Unread = not \Seen. Headers of
// messages seen before are kept by UIDVALIDITY/UID, so a check that finds nothing new costs
// one round trip (UID SEARCH UNSEEN); new ones come in one UID FETCH of flags, INTERNALDATE
// and the From and Subject fields. Bodies are read with BODY.PEEK and marked \Seen only when
// the user opens them.
class ImapStore final : public MailStore {
public:
    explicit ImapStore(std::shared_ptr<MailContext> context);
    ~ImapStore() override;

    MailStatus SignOn() override;
    MailStatus FetchUnread(QVector<MailMessage>& messages) override;
    MailStatus ReadMessage(QString& key, std::string& raw) override;
    MailStatus MarkRead(QString& key) override;

private:
    using Reply = ImapConnection::Reply;

    // Connects, secures, signs on and selects the INBOX.
    void connect();
    void disconnect();
    void askCapabilities();
    bool has(const char* capability) const;
    void startTls();
    void login();
    void selectInbox();
    // Runs fn on a connection (made first when there is none) within one deadline: that of a
    // transfer (a whole message) or of an ordinary operation.
    template <typename Fn> MailStatus guarded(Fn&& fn, bool retry, bool transfer = false);

    // The steps of a check.
    std::vector<unsigned long> searchUnread();
    std::vector<unsigned long> notKept(const std::vector<unsigned long>& unread) const;
    void fetchHeaders(const std::vector<unsigned long>& missing);
    void keepHeader(const std::string& fetchLine, const std::vector<unsigned long>& missing, size_t headerBytes);
    void forgetRead(const std::vector<unsigned long>& unread);
    QVector<MailMessage> listed(const std::vector<unsigned long>& unread) const;

    struct Cached {
        qint64 received = 0;
        QString sender;
        QString subject;
    };

    std::shared_ptr<MailContext> m_context;
    MailServer m_server;
    std::shared_ptr<MailTimeouts> m_timeouts;
    ImapConnection m_connection;
    std::vector<std::string> m_capabilities;
    unsigned long m_uidValidity = 0;
    std::map<unsigned long, Cached> m_cache;
};

} // namespace quillet
