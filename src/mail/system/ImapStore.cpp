/*
 * Serves the mail store's calls over one IMAP connection. The public operations run through
 * guarded, which connects when needed, sets the deadline and turns exceptions into a MailStatus.
 * connect copies the server settings, secures and signs on, then selects the inbox, whose
 * UIDVALIDITY ties m_cache and the message keys to that mailbox state. A check searches for unread
 * UIDs, fetches the headers m_cache lacks, drops the entries no longer unread and builds the list
 * from what is left. The members have no lock of their own, so calls on one store must not
 * overlap; the context's mutex covers only the copying of account and password.
 */
#include "mail/system/ImapStore.h"

#include "mail/system/ImapParser.h"
#include "mail/system/MailErrors.h"
#include "mail/system/MailLimits.h"
#include "mail/system/MailMime.h"
#include "mail/system/MailTls.h"

#include <vmime/vmime.hpp>

#include <algorithm>

namespace quillet {

using imap::Upper;

// The connection shares m_timeouts, so the deadline guarded sets is on the same object it was
// given. Both are built from m_context, which therefore has to stay declared before them.
ImapStore::ImapStore(std::shared_ptr<MailContext> context)
    : m_context(std::move(context))
    , m_timeouts(std::make_shared<MailTimeouts>(m_context->abandoned))
    , m_connection(m_context, m_timeouts)
{
    mailmime::InitVmime();
}

ImapStore::~ImapStore() = default;

void ImapStore::disconnect()
{
    // m_cache and m_uidValidity stay, so a reconnect to an unchanged mailbox need not fetch the
    // known headers again.
    m_connection.Close();
    m_capabilities.clear();
}

void ImapStore::askCapabilities()
{
    // Replaces the old list instead of adding to it; without a CAPABILITY line in the reply the
    // list is empty and has() is false for every name.
    m_capabilities = imap::Capabilities(m_connection.Command("CAPABILITY").untagged);
}

bool ImapStore::has(const char* capability) const
{
    // An exact comparison: names must be given in capitals, as imap::Capabilities stores them, and
    // whole, such as "AUTH=PLAIN".
    return std::find(m_capabilities.begin(), m_capabilities.end(), capability) != m_capabilities.end();
}

void ImapStore::startTls()
{
    // Each failure here throws, so connect never goes on to login over a connection that was meant
    // to be secured and was not.
    if (!has("STARTTLS"))
        throw MailError(QStringLiteral("The mail server %1 does not offer STARTTLS, so no connection was made "
                                       "(your password would travel unprotected).")
                            .arg(m_server.host));
    Reply r = m_connection.Command("STARTTLS");
    if (r.status != "OK")
        throw MailError(QStringLiteral("The mail server %1 refused STARTTLS, so no connection was made "
                                       "(your password would travel unprotected).")
                            .arg(m_server.host));
    if (m_connection.HasUnread()) // bytes sent before the handshake could be an attacker's
        throw MailError(
            QStringLiteral("The mail server %1 sent data before the secure connection began.").arg(m_server.host));
    m_connection.StartTls();
    // What was announced before the handshake came unprotected and may differ afterwards, for
    // instance in the sign-on methods, so login must see a fresh list.
    askCapabilities();
}

void ImapStore::connect()
{
    disconnect();
    {
        // The settings are copied under the lock; the rest of the session works on m_server and
        // does not see later changes to the account.
        std::lock_guard<std::mutex> lock(m_context->mutex);
        m_server = m_context->account.imap;
    }
    if (m_server.host.trimmed().isEmpty())
        throw MailError(QStringLiteral("No IMAP server was given in the logon dialog."));
    // Checked before Open, so that nothing is sent to another computer in plain text.
    if (m_server.security == MailSecurity::None && !IsLocalHost(m_server.host))
        throw MailError(QStringLiteral("Security \"None\" connects only to this computer; choose TLS or STARTTLS "
                                       "for the mail server %1.")
                            .arg(m_server.host));
    const std::string greeting = m_connection.Open(m_server);
    if (greeting.compare(0, 4, "* OK") != 0 && greeting.compare(0, 9, "* PREAUTH") != 0)
        throw MailError(QStringLiteral("The mail server %1 refused the connection: %2")
                            .arg(m_server.host, QString::fromUtf8(greeting.c_str()).trimmed()));
    // Both startTls and login decide by has(), so the list must be there first.
    askCapabilities();
    if (m_server.security == MailSecurity::StartTls)
        startTls();
    // PREAUTH means the server already regards the connection as signed on, and a login command is
    // not valid in that state.
    if (greeting.compare(0, 9, "* PREAUTH") != 0)
        login();
    selectInbox();
}

void ImapStore::login()
{
    QString password;
    {
        std::lock_guard<std::mutex> lock(m_context->mutex);
        password = m_context->imapPassword;
    }
    Reply r;
    if (has("AUTH=PLAIN")) {
        // The SASL PLAIN message is an empty authorization identity, NUL, user name, NUL,
        // password. Base64 keeps the NULs and any line break out of the command line.
        const QByteArray plain =
            QByteArray(1, '\0') + m_server.userName.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
        const std::string b64 = plain.toBase64().toStdString();
        // With SASL-IR the response may travel in the command itself, saving a round trip; without
        // it the server must first ask for the response, so it is passed separately.
        if (has("SASL-IR"))
            r = m_connection.Command("AUTHENTICATE PLAIN " + b64);
        else
            r = m_connection.Command("AUTHENTICATE PLAIN", b64);
    } else if (has("LOGINDISABLED")) {
        throw MailError(QStringLiteral("The mail server %1 does not allow signing on over this connection; choose "
                                       "TLS or STARTTLS.")
                            .arg(m_server.host));
    } else {
        // LOGIN carries both texts in quoted strings on one line. Quoted escapes only quotes and
        // backslashes, so a CR or LF would end the command early, and NUL is not allowed there.
        for (const QString& s : {m_server.userName, password})
            if (s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0)))
                throw MailError(QStringLiteral("The user name or password contains a line break."));
        r = m_connection.Command("LOGIN " + imap::Quoted(m_server.userName) + " " + imap::Quoted(password));
    }
    // Tested before the general refusal below, which would report a passing server problem as a
    // wrong password.
    if (r.status != "OK" && Upper(r.text).find("[UNAVAILABLE]") != std::string::npos)
        throw MailError(QStringLiteral("The mail server %1 could not check the password just now; try again later.")
                            .arg(m_server.host));
    if (r.status != "OK") {
        const QString said = QString::fromUtf8(r.text.c_str()).trimmed();
        throw MailError(QStringLiteral("The mail server %1 did not accept the user name or password%2")
                            .arg(m_server.host, said.isEmpty() ? QStringLiteral(".")
                                                               : QStringLiteral(" (") + said + QStringLiteral(").")),
                        MailError::WrongPassword);
    }
}

void ImapStore::selectInbox()
{
    Reply r = m_connection.Command("SELECT INBOX");
    if (r.status != "OK")
        throw MailError(QStringLiteral("The mail server %1 has no INBOX folder.").arg(m_server.host),
                        MailError::FolderMissing);
    const unsigned long validity = imap::UidValidity(r.untagged);
    // UIDs are only comparable under one UIDVALIDITY. After a change the same number may name
    // another message, and an old entry would show the wrong sender and subject.
    if (validity != m_uidValidity)
        m_cache.clear();
    m_uidValidity = validity;
}

// fn may run twice, so it must be able to start again from the beginning. Every failure closes the
// connection, so the next operation begins with connect and not with a half-read reply.
template <typename Fn> MailStatus ImapStore::guarded(Fn&& fn, bool retry, bool transfer)
{
    const MailLimits limits = m_context->Limits();
    // One deadline for the whole operation: a retry spends what the first attempt left.
    m_timeouts->StartOperation(transfer ? limits.transferMs : limits.operationMs);
    const auto failure = [this](const std::exception& e) {
        return DescribeMailFailure(e, m_server.host, m_connection.Verifier(), m_context->abandoned->load(),
                                   m_timeouts.get());
    };
    for (int attempt = 0;; ++attempt) {
        // Noted before connect() can open one: only a connection left over from an earlier
        // operation earns a retry, since a failure on a fresh one is not due to idling.
        const bool wasConnected = m_connection.IsOpen();
        try {
            if (!m_connection.IsOpen())
                connect();
            fn();
            return MailStatus::Ok();
        } catch (const MailError& e) {
            // Only a Protocol error is tried again, and only with time left; other kinds are
            // reported at once with their own message.
            if (e.kind == MailError::Protocol && wasConnected && retry && attempt == 0 &&
                !m_timeouts->DeadlinePassed()) {
                disconnect();
                continue;
            }
            disconnect();
            return MailStatus::Failed(e.message);
        } catch (const imap::MalformedReply&) {
            // Not tried again, even on a connection that was already open. This handler must stand
            // before the one for std::exception, its base class, which would otherwise catch it.
            disconnect();
            return MailStatus::Failed(
                QStringLiteral("The mail server %1 sent a reply that is not valid IMAP.").arg(m_server.host));
        } catch (const std::exception& e) {
            // A connection that was open may have been closed by the server while idle: try
            // once more on a new one. A server that stopped answering is not asked again;
            // that would only double the wait.
            disconnect();
            const bool timedOut = dynamic_cast<const vmime::exceptions::operation_timed_out*>(&e) != nullptr;
            if (wasConnected && retry && attempt == 0 && !timedOut && !m_timeouts->DeadlinePassed() &&
                !m_context->abandoned->load())
                continue;
            return failure(e);
        }
    }
}

MailStatus ImapStore::SignOn()
{
    // The work is all in guarded's connect(); on a connection that is already open nothing is sent
    // and the result is Ok.
    return guarded([] {}, false);
}

std::vector<unsigned long> ImapStore::searchUnread()
{
    // NOOP lets the server notice mail delivered since the last command. A server may answer
    // the search before it has taken in what NOOP found; then it reports the change (EXISTS,
    // EXPUNGE, FETCH) and the search is asked again. A check that finds nothing changed stays
    // one round trip.
    Reply r = m_connection.Pipeline({"NOOP", "UID SEARCH UNSEEN"});
    // With "* 12 EXISTS" beside "* SEARCH 4" the search is sent once more, and its reply replaces
    // the first one, so UIDs from the two are not mixed.
    if (r.status == "OK" && imap::ReportsChange(r.untagged))
        r = m_connection.Command("UID SEARCH UNSEEN");
    if (r.status != "OK")
        throw MailError(QStringLiteral("The mail server %1 could not list the unread messages: %2")
                            .arg(m_server.host, QString::fromStdString(r.text)));
    return imap::SearchUids(r.untagged);
}

std::vector<unsigned long> ImapStore::notKept(const std::vector<unsigned long>& unread) const
{
    std::vector<unsigned long> missing;
    // Keeps the ascending order of unread, which UidSet and the binary search in keepHeader rely
    // on.
    for (unsigned long uid : unread)
        if (!m_cache.count(uid))
            missing.push_back(uid);
    return missing;
}

void ImapStore::fetchHeaders(const std::vector<unsigned long>& missing)
{
    // The server cuts each header to what a list line can use, so the reply's size follows
    // from the number of messages asked for.
    const MailLimits limits = m_context->Limits();
    const size_t perMessage = limits.headerBytes + 1024;
    // The count is capped before multiplying, so the product cannot overflow or pass listBytes.
    // With 4096 per message and a listBytes of 1048576, 10 messages allow replyBytes + 40960,
    // while 1000 count as 256 and the budget is listBytes.
    const size_t budget = std::min(
        limits.listBytes, limits.replyBytes + std::min(missing.size(), limits.listBytes / perMessage) * perMessage);
    // PEEK keeps the server from setting \Seen, so listing a message does not mark it read. FLAGS
    // is asked for so that keepHeader can leave out messages read since the search.
    Reply f = m_connection.Command("UID FETCH " + imap::UidSet(missing) +
                                       " (UID FLAGS INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT)]<0." +
                                       std::to_string(limits.headerBytes) + ">)",
                                   std::string(), budget);
    if (f.status != "OK")
        throw MailError(QStringLiteral("The mail server %1 could not send the unread messages: %2")
                            .arg(m_server.host, QString::fromStdString(f.text)));
    for (const std::string& line : f.untagged)
        keepHeader(line, missing, limits.headerBytes);
}

// The items of a reply can come in any order, so they are gathered first and judged at the end. A
// line that is no FETCH reply, or has no UID, leaves uid at 0 and is dropped.
void ImapStore::keepHeader(const std::string& fetchLine, const std::vector<unsigned long>& missing, size_t headerBytes)
{
    unsigned long uid = 0;
    Cached c;
    bool seen = false;
    for (const auto& [name, value] : imap::FetchItems(fetchLine)) {
        if (name == "UID") {
            uid = std::strtoul(value.value.c_str(), nullptr, 10);
        } else if (name == "INTERNALDATE") {
            c.received = imap::ParseInternalDate(value.value);
        } else if (name == "FLAGS") {
            for (const imap::Node& flag : value.items)
                seen = seen || Upper(flag.value) == "\\SEEN";
        } else if (name.rfind("BODY[", 0) == 0) {
            // The cut holds the text to headerBytes even when the server sends more than it was
            // asked for.
            const mailmime::HeaderSummary h = mailmime::SummariseHeader(value.value.substr(0, headerBytes));
            c.sender = h.sender;
            c.subject = h.subject;
        }
    }
    // Only what was asked for is kept.
    if (uid && !seen && std::binary_search(missing.begin(), missing.end(), uid))
        m_cache[uid] = c;
}

void ImapStore::forgetRead(const std::vector<unsigned long>& unread)
{
    // Forget what was read meanwhile, so the cache stays the size of the unread set.
    size_t kept = 0;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        // unread must be sorted, as imap::SearchUids returns it. erase already gives the next
        // entry, so the ++it below has to be skipped.
        if (!std::binary_search(unread.begin(), unread.end(), it->first)) {
            it = m_cache.erase(it);
            continue;
        }
        // An estimate of the memory held: 40 characters of sender and subject count as 80 bytes on
        // top of the struct.
        kept += sizeof(Cached) + size_t(it->second.sender.size() + it->second.subject.size()) * sizeof(QChar);
        ++it;
    }
    if (const size_t cap = m_context->Limits().listBytes; kept > cap) {
        // Emptied before throwing, so the memory is given back and the next check starts from
        // nothing.
        m_cache.clear();
        throw MailError(QStringLiteral("The mail server %1 lists more unread messages than this program can keep "
                                       "(over %2 MB of headers).")
                            .arg(m_server.host)
                            .arg(qulonglong(cap >> 20)),
                        MailError::Limit);
    }
}

QVector<MailMessage> ImapStore::listed(const std::vector<unsigned long>& unread) const
{
    // Points into m_cache to avoid copying headers; this holds because nothing here changes the
    // map. UIDs without a kept header are left out of the list.
    std::vector<std::pair<unsigned long, const Cached*>> order;
    for (unsigned long uid : unread)
        if (auto it = m_cache.find(uid); it != m_cache.end())
            order.emplace_back(uid, &it->second);
    // Oldest first, with the lower UID first at equal times. A date that could not be read is 0
    // and so sorts before those after 1970.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.second->received != b.second->received ? a.second->received < b.second->received : a.first < b.first;
    });
    QVector<MailMessage> out;
    out.reserve(int(order.size()));
    for (const auto& [uid, c] : order) {
        MailMessage m;
        // With UIDVALIDITY 17 and UID 204 the key is "17/204"; ReadMessage and MarkRead compare
        // the first part to recognise a key from an earlier mailbox state.
        m.key = QString::number(m_uidValidity) + QLatin1Char('/') + QString::number(uid);
        m.dateReceived = mailmime::FormatReceived(c->received);
        m.origDisplayName = c->sender;
        m.subject = c->subject;
        out.append(std::move(m));
    }
    return out;
}

MailStatus ImapStore::FetchUnread(QVector<MailMessage>& messages)
{
    return guarded(
        [&] {
            const std::vector<unsigned long> unread = searchUnread();
            if (const std::vector<unsigned long> missing = notKept(unread); !missing.empty())
                fetchHeaders(missing);
            // Runs after the fetch so that new headers count towards the limit. messages is
            // assigned last, so a failed check leaves the caller's list as it was.
            forgetRead(unread);
            messages = listed(unread);
        },
        true);
}

MailStatus ImapStore::ReadMessage(QString& key, std::string& raw)
{
    return guarded(
        [&] {
            unsigned long validity = 0, uid = 0;
            // Compared after guarded has connected, because a reconnect may have brought a new
            // UIDVALIDITY under which this UID could be a different message.
            if (!imap::ParseKey(key, validity, uid) || validity != m_uidValidity)
                throw MailError(QStringLiteral("The message is no longer on the mail server %1.").arg(m_server.host));
            const MailLimits limits = m_context->Limits();
            Reply r = m_connection.Command("UID FETCH " + std::to_string(uid) + " (UID BODY.PEEK[])", std::string(),
                                           limits.messageBytes + limits.replyBytes);
            bool found = false;
            // A message can be hundreds of MB: each line goes as soon as it is read, and the
            // body is moved out of it, not copied.
            for (std::string& line : r.untagged) {
                std::vector<std::pair<std::string, imap::Node>> items = imap::FetchItems(line);
                // Only possible once FetchItems has copied the values into its own nodes; the
                // line's memory is freed before the next line is handled.
                std::string().swap(line);
                for (auto& [name, value] : items)
                    if (name == "BODY[]") {
                        raw = std::move(value.value);
                        found = true;
                    }
            }
            // raw may already be filled when this throws, so callers may use it only after Ok.
            if (r.status != "OK" || !found)
                throw MailError(QStringLiteral("The message is no longer on the mail server %1.").arg(m_server.host));
        },
        true, true);
}

MailStatus ImapStore::MarkRead(QString& key)
{
    return guarded(
        [&] {
            unsigned long validity = 0, uid = 0;
            // An outdated key counts as success and sends nothing, since its UID might now belong
            // to another message.
            if (!imap::ParseKey(key, validity, uid) || validity != m_uidValidity)
                return;
            // Adding \Seen a second time changes nothing, so guarded may repeat this. SILENT asks
            // the server not to send the new flags back.
            Reply r = m_connection.Command("UID STORE " + std::to_string(uid) + " +FLAGS.SILENT (\\Seen)");
            if (r.status != "OK")
                throw MailError(QStringLiteral("The mail server %1 could not mark the message as read: %2")
                                    .arg(m_server.host, QString::fromStdString(r.text)));
            // Reached only after the server agreed, so a refused change keeps the header for the
            // next check.
            m_cache.erase(uid);
        },
        true);
}

} // namespace quillet
