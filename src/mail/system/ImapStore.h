#pragma once

#include "mail/system/MailContext.h"
#include "mail/system/MailTypes.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vmime::net {
class socket;
}

namespace quillet {

class MailCertificateVerifier;
class MailTimeouts;

// The INBOX of an IMAP server, spoken over VMime's sockets and TLS. Unread = not \Seen.
// Headers of messages seen before are kept by UIDVALIDITY/UID, so a check that finds nothing
// new costs one round trip (UID SEARCH UNSEEN); new ones come in one UID FETCH of flags,
// INTERNALDATE and the From and Subject fields. Bodies are read with BODY.PEEK and marked
// \Seen only when the user opens them.
class ImapStore {
public:
    explicit ImapStore(std::shared_ptr<MailContext> context);
    ~ImapStore();

    MailStatus SignOn();
    MailStatus FetchUnread(QVector<MailMessage>& messages);
    MailStatus ReadMessage(const QString& key, std::string& raw);
    MailStatus MarkRead(const QString& key);

    // Round trips made so far (for benchmarks and tests).
    int RoundTrips() const { return m_roundTrips; }

    struct Node {
        bool isList = false;
        bool isNil = false;
        std::string value;
        std::vector<Node> items;
    };
    struct Reply {
        std::string status; // OK, NO or BAD
        std::string text;
        std::vector<std::string> untagged;
    };

private:
    void connect();
    void disconnect();
    void startTls();
    void login();
    void selectInbox();
    // budget = the most the reply may hold (0: an ordinary reply's limit).
    Reply command(const std::string& text, const std::string& continuation = std::string(), size_t budget = 0);
    // Sends the commands together and returns the last one's reply (with every untagged line).
    Reply pipeline(const std::vector<std::string>& texts, const std::string& continuation = std::string(),
                   size_t budget = 0);
    [[noreturn]] void overBudget() const;
    std::string readResponse();
    std::string readLine();
    void fill();
    // Runs fn on a connection (made first when there is none) within one deadline: that of a
    // transfer (a whole message) or of an ordinary operation.
    template <typename Fn> MailStatus guarded(Fn&& fn, bool retry, bool transfer = false);

    struct Cached {
        qint64 received = 0;
        QString sender;
        QString subject;
    };

    std::shared_ptr<MailContext> m_context;
    MailServer m_server;
    std::shared_ptr<vmime::net::socket> m_socket;
    std::shared_ptr<MailTimeouts> m_timeouts;
    std::shared_ptr<MailCertificateVerifier> m_verifier;
    std::vector<std::string> m_capabilities;
    std::string m_in;
    size_t m_replyBudget = 0;
    size_t m_replyLeft = 0;
    unsigned m_tag = 0;
    unsigned long m_uidValidity = 0;
    std::map<unsigned long, Cached> m_cache;
    int m_roundTrips = 0;
};

} // namespace quillet
