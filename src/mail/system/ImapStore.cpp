#include "mail/system/ImapStore.h"

#include "mail/system/MailErrors.h"
#include "mail/system/MailLimits.h"
#include "mail/system/MailMime.h"
#include "mail/system/MailTls.h"

#include <vmime/vmime.hpp>

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

using Node = ImapStore::Node;

bool isAtomChar(char c)
{
    return c != ' ' && c != '(' && c != ')' && c != '{' && c != '"' && c != '\r' && c != '\n';
}

// A reply that no IMAP server sends: lists nested deeper than any reply we ask for.
struct MalformedReply : std::exception {
    const char* what() const noexcept override { return "malformed IMAP reply"; }
};

// Our replies nest lists two deep; a server's own extensions get some room beyond that.
constexpr int kMaxListDepth = 32;

// Parses one IMAP value at pos: an atom (with any [section] and <partial> inside), a quoted
// string, a literal or a parenthesised list.
Node parseNode(const std::string& s, size_t& pos, int nesting = 0)
{
    Node n;
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
    if (pos >= s.size())
        return n;
    const char c = s[pos];
    if (c == '(') {
        if (nesting >= kMaxListDepth)
            throw MalformedReply();
        n.isList = true;
        ++pos;
        for (;;) {
            while (pos < s.size() && s[pos] == ' ')
                ++pos;
            if (pos >= s.size() || s[pos] == '\r' || s[pos] == '\n')
                break;
            if (s[pos] == ')') {
                ++pos;
                break;
            }
            n.items.push_back(parseNode(s, pos, nesting + 1));
        }
        return n;
    }
    if (c == '"') {
        ++pos;
        while (pos < s.size() && s[pos] != '"') {
            if (s[pos] == '\\' && pos + 1 < s.size())
                ++pos;
            n.value += s[pos++];
        }
        ++pos;
        return n;
    }
    if (c == '{') {
        const size_t close = s.find('}', pos);
        if (close == std::string::npos) {
            pos = s.size();
            return n;
        }
        const size_t len = std::strtoul(s.c_str() + pos + 1, nullptr, 10);
        size_t start = close + 1;
        if (s.compare(start, 2, "\r\n") == 0)
            start += 2;
        n.value = s.substr(start, len);
        pos = std::min(s.size(), start + len);
        return n;
    }
    int depth = 0;
    while (pos < s.size()) {
        const char ch = s[pos];
        if (ch == '[' || ch == '<')
            ++depth;
        else if ((ch == ']' || ch == '>') && depth > 0)
            --depth;
        else if (depth == 0 && !isAtomChar(ch))
            break;
        n.value += ch;
        ++pos;
    }
    if (n.value == "NIL")
        n.isNil = true;
    return n;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// "17-Jul-1996 02:44:25 -0700" as seconds since 1970.
qint64 parseInternalDate(const std::string& text)
{
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    int day = 0, year = 0, h = 0, m = 0, s = 0;
    char mon[4] = {0};
    char sign = '+';
    int zone = 0;
    if (std::sscanf(text.c_str(), " %d-%3s-%d %d:%d:%d %c%d", &day, mon, &year, &h, &m, &s, &sign, &zone) != 8)
        return 0;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (upper(mon) == months[i])
            month = i + 1;
    const QDateTime utc(QDate(year, month, day), QTime(h, m, s), QTimeZone::utc());
    if (!utc.isValid())
        return 0;
    const int offset = ((zone / 100) * 3600 + (zone % 100) * 60) * (sign == '-' ? -1 : 1);
    return utc.toSecsSinceEpoch() - offset;
}

std::string uidSet(const std::vector<unsigned long>& uids)
{
    std::string out;
    for (size_t i = 0; i < uids.size();) {
        size_t j = i;
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        if (!out.empty())
            out += ',';
        out += std::to_string(uids[i]);
        if (j > i)
            out += ':' + std::to_string(uids[j]);
        i = j + 1;
    }
    return out;
}

std::string quoted(const QString& text)
{
    std::string out = "\"";
    for (const char c : text.toStdString()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// The items of "* n FETCH (...)" as name/value pairs.
std::vector<std::pair<std::string, Node>> fetchItems(const std::string& line)
{
    std::vector<std::pair<std::string, Node>> items;
    const size_t at = upper(line.substr(0, std::min<size_t>(line.size(), 40))).find(" FETCH ");
    if (at == std::string::npos)
        return items;
    size_t pos = at + 7;
    const Node list = parseNode(line, pos);
    for (size_t i = 0; i + 1 < list.items.size(); i += 2)
        items.emplace_back(upper(list.items[i].value), list.items[i + 1]);
    return items;
}

bool parseKey(const QString& key, unsigned long& validity, unsigned long& uid)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    bool ok1 = false, ok2 = false;
    validity = key.left(slash).toULong(&ok1);
    uid = key.mid(slash + 1).toULong(&ok2);
    return slash > 0 && ok1 && ok2;
}

} // namespace

ImapStore::ImapStore(std::shared_ptr<MailContext> context)
    : m_context(std::move(context))
    , m_timeouts(std::make_shared<MailTimeouts>(m_context->abandoned))
{
    mailmime::InitVmime();
}

ImapStore::~ImapStore()
{
    try {
        disconnect();
    } catch (...) {
    }
}

void ImapStore::disconnect()
{
    if (m_socket) {
        auto s = std::move(m_socket);
        s->disconnect();
    }
    m_in.clear();
    m_capabilities.clear();
}

void ImapStore::fill()
{
    std::string chunk;
    for (;;) {
        m_socket->receive(chunk);
        // A server that never stops sending is never silent; the deadline still holds.
        if (m_timeouts->DeadlinePassed())
            throw vmime::exceptions::operation_timed_out();
        if (!chunk.empty()) {
            m_in += chunk;
            return;
        }
        // An empty read means nothing yet; the timeout handler ends the wait.
    }
}

void ImapStore::overBudget() const
{
    throw MailError(QStringLiteral("The mail server %1 sent more than this program accepts for one reply (over %2 MB).")
                        .arg(m_server.host)
                        .arg(qulonglong(m_replyBudget >> 20)),
                    MailError::Limit);
}

std::string ImapStore::readLine()
{
    for (;;) {
        const size_t end = m_in.find("\r\n");
        if (end != std::string::npos) {
            if (end + 2 > m_replyLeft)
                overBudget();
            m_replyLeft -= end + 2;
            std::string line = m_in.substr(0, end + 2);
            m_in.erase(0, end + 2);
            return line;
        }
        if (m_in.size() > m_replyLeft)
            overBudget();
        fill();
    }
}

std::string ImapStore::readResponse()
{
    std::string out = readLine();
    for (;;) {
        // A line ending in {n} is followed by n bytes of literal, then the rest of the response.
        if (out.size() < 5 || out[out.size() - 3] != '}')
            return out;
        const size_t open = out.rfind('{');
        if (open == std::string::npos)
            return out;
        const std::string digits = out.substr(open + 1, out.size() - 3 - open - 1);
        if (digits.empty() || digits.find_first_not_of("0123456789+") != std::string::npos)
            return out;
        const unsigned long long len = std::strtoull(digits.c_str(), nullptr, 10);
        // No message we list or open is this large; a server claiming more is not believed.
        const MailLimits limits = CurrentMailLimits();
        if (len > limits.messageBytes)
            throw MailError(
                QStringLiteral("The mail server %1 sent a message larger than this program can open (over %2 MB).")
                    .arg(m_server.host)
                    .arg(qulonglong(limits.messageBytes >> 20)),
                MailError::Limit);
        // The whole literal must fit before a byte of it is waited for.
        if (len > m_replyLeft)
            overBudget();
        while (m_in.size() < len)
            fill();
        m_replyLeft -= size_t(len);
        out.append(m_in, 0, size_t(len));
        m_in.erase(0, size_t(len));
        out += readLine();
    }
}

ImapStore::Reply ImapStore::command(const std::string& text, const std::string& continuation, size_t budget)
{
    return pipeline({text}, continuation, budget);
}

ImapStore::Reply ImapStore::pipeline(const std::vector<std::string>& texts, const std::string& continuation,
                                     size_t budget)
{
    // Everything the replies hold, untagged lines and literals together, counts against one
    // budget: what the command can need, never what the server cares to send.
    m_replyBudget = budget ? budget : CurrentMailLimits().replyBytes;
    m_replyLeft = m_replyBudget;
    // Every command goes out at once; the replies come back in order, so this costs one round trip.
    std::string out;
    std::string tag;
    for (const std::string& text : texts) {
        tag = "Q" + std::to_string(++m_tag);
        out += tag + " " + text + "\r\n";
    }
    const std::string& text = texts.back();
    m_socket->send(out);
    ++m_roundTrips;
    Reply reply;
    for (;;) {
        std::string line = readResponse();
        if (line.compare(0, 2, "+ ") == 0 || line == "+\r\n") {
            // Only authentication waits for more; anything else would be a protocol error.
            m_socket->send(continuation.empty() ? std::string("*\r\n") : continuation + "\r\n");
            continue;
        }
        if (line.compare(0, tag.size() + 1, tag + " ") == 0) {
            size_t pos = tag.size() + 1;
            const size_t sp = line.find(' ', pos);
            reply.status = upper(line.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos));
            reply.text = sp == std::string::npos ? std::string() : line.substr(sp + 1);
            while (!reply.text.empty() && (reply.text.back() == '\n' || reply.text.back() == '\r'))
                reply.text.pop_back();
            return reply;
        }
        if (line.compare(0, 6, "* BYE ") == 0 && upper(text).rfind("LOGOUT", 0) != 0)
            throw MailError(QStringLiteral("The mail server %1 closed the connection: %2")
                                .arg(m_server.host, QString::fromUtf8(line.substr(6).c_str()).trimmed()));
        if (line.compare(0, 1, "Q") == 0)
            continue; // the reply to an earlier command of the pipeline
        reply.untagged.push_back(std::move(line));
    }
}

void ImapStore::startTls()
{
    m_socket = SecureSocket(m_socket, m_verifier);
}

void ImapStore::connect()
{
    disconnect();
    {
        std::lock_guard<std::mutex> lock(m_context->mutex);
        m_server = m_context->account.imap;
    }
    if (m_server.host.trimmed().isEmpty())
        throw MailError(QStringLiteral("No IMAP server was given in the logon dialog."));
    if (m_server.security == MailSecurity::None && !IsLocalHost(m_server.host))
        throw MailError(QStringLiteral("Security \"None\" connects only to this computer; choose TLS or STARTTLS "
                                       "for the mail server %1.")
                            .arg(m_server.host));
    m_verifier = std::make_shared<MailCertificateVerifier>(m_context, m_server.host, m_server.port, m_timeouts);
    const MailLimits limits = CurrentMailLimits();
    m_socket.reset();
    m_socket = ConnectMailSocket(m_server.host, m_server.port, *m_timeouts, limits.connectMs);
    if (m_server.security == MailSecurity::Tls)
        startTls();
    m_replyBudget = m_replyLeft = limits.replyBytes;
    const std::string greeting = readLine();
    m_timeouts->SetLimit(limits.silenceMs);
    if (greeting.compare(0, 4, "* OK") != 0 && greeting.compare(0, 9, "* PREAUTH") != 0)
        throw MailError(QStringLiteral("The mail server %1 refused the connection: %2")
                            .arg(m_server.host, QString::fromUtf8(greeting.c_str()).trimmed()));
    auto capabilities = [this] {
        Reply r = command("CAPABILITY");
        m_capabilities.clear();
        for (const std::string& line : r.untagged) {
            if (upper(line).rfind("* CAPABILITY ", 0) != 0)
                continue;
            size_t pos = 13;
            while (pos < line.size()) {
                Node n = parseNode(line, pos);
                if (n.value.empty())
                    break;
                m_capabilities.push_back(upper(n.value));
            }
        }
    };
    capabilities();
    if (m_server.security == MailSecurity::StartTls) {
        if (std::find(m_capabilities.begin(), m_capabilities.end(), "STARTTLS") == m_capabilities.end())
            throw MailError(QStringLiteral("The mail server %1 does not offer STARTTLS, so no connection was made "
                                           "(your password would travel unprotected).")
                                .arg(m_server.host));
        Reply r = command("STARTTLS");
        if (r.status != "OK")
            throw MailError(QStringLiteral("The mail server %1 refused STARTTLS, so no connection was made "
                                           "(your password would travel unprotected).")
                                .arg(m_server.host));
        if (!m_in.empty()) // bytes sent before the handshake could be an attacker's
            throw MailError(
                QStringLiteral("The mail server %1 sent data before the secure connection began.").arg(m_server.host));
        startTls();
        capabilities();
    }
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
    auto has = [this](const char* cap) {
        return std::find(m_capabilities.begin(), m_capabilities.end(), cap) != m_capabilities.end();
    };
    Reply r;
    if (has("AUTH=PLAIN")) {
        const QByteArray plain =
            QByteArray(1, '\0') + m_server.userName.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
        const std::string b64 = plain.toBase64().toStdString();
        if (has("SASL-IR"))
            r = command("AUTHENTICATE PLAIN " + b64);
        else
            r = command("AUTHENTICATE PLAIN", b64);
    } else if (has("LOGINDISABLED")) {
        throw MailError(QStringLiteral("The mail server %1 does not allow signing on over this connection; choose "
                                       "TLS or STARTTLS.")
                            .arg(m_server.host));
    } else {
        for (const QString& s : {m_server.userName, password})
            if (s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0)))
                throw MailError(QStringLiteral("The user name or password contains a line break."));
        r = command("LOGIN " + quoted(m_server.userName) + " " + quoted(password));
    }
    if (r.status != "OK" && upper(r.text).find("[UNAVAILABLE]") != std::string::npos)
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
    Reply r = command("SELECT INBOX");
    if (r.status != "OK")
        throw MailError(QStringLiteral("The mail server %1 has no INBOX folder.").arg(m_server.host),
                        MailError::FolderMissing);
    unsigned long validity = 0;
    for (const std::string& line : r.untagged) {
        const size_t at = upper(line).find("[UIDVALIDITY ");
        if (at != std::string::npos)
            validity = std::strtoul(line.c_str() + at + 13, nullptr, 10);
    }
    if (validity != m_uidValidity)
        m_cache.clear();
    m_uidValidity = validity;
}

template <typename Fn> MailStatus ImapStore::guarded(Fn&& fn, bool retry, bool transfer)
{
    const MailLimits limits = CurrentMailLimits();
    // One deadline for the whole operation: a retry spends what the first attempt left.
    m_timeouts->StartOperation(transfer ? limits.transferMs : limits.operationMs);
    const auto failure = [this](const std::exception& e) {
        return DescribeMailFailure(e, m_server.host, m_verifier.get(), m_context->abandoned->load(), m_timeouts.get());
    };
    for (int attempt = 0;; ++attempt) {
        const bool wasConnected = bool(m_socket);
        try {
            if (!m_socket)
                connect();
            fn();
            return MailStatus::Ok();
        } catch (const MailError& e) {
            if (e.kind == MailError::Protocol && wasConnected && retry && attempt == 0 &&
                !m_timeouts->DeadlinePassed()) {
                disconnect();
                continue;
            }
            disconnect();
            return MailStatus::Failed(e.message);
        } catch (const MalformedReply&) {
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
    return guarded([] {}, false);
}

MailStatus ImapStore::FetchUnread(QVector<MailMessage>& messages)
{
    return guarded(
        [&] {
            // NOOP lets the server notice mail delivered since the last command. A server may
            // answer the search before it has taken in what NOOP found; then it reports the
            // change (EXISTS, EXPUNGE, FETCH) and the search is asked again. A check that finds
            // nothing changed stays one round trip.
            Reply r = pipeline({"NOOP", "UID SEARCH UNSEEN"});
            const auto changed = [](const Reply& reply) {
                for (const std::string& line : reply.untagged) {
                    const std::string u = upper(line);
                    if (u.rfind("* ", 0) == 0 && u.size() > 2 && std::isdigit(static_cast<unsigned char>(u[2])) &&
                        (u.find(" EXISTS") != std::string::npos || u.find(" EXPUNGE") != std::string::npos ||
                         u.find(" FETCH") != std::string::npos))
                        return true;
                }
                return false;
            };
            if (r.status == "OK" && changed(r))
                r = command("UID SEARCH UNSEEN");
            if (r.status != "OK")
                throw MailError(QStringLiteral("The mail server %1 could not list the unread messages: %2")
                                    .arg(m_server.host, QString::fromStdString(r.text)));
            std::vector<unsigned long> unread;
            for (const std::string& line : r.untagged) {
                if (upper(line).rfind("* SEARCH", 0) != 0)
                    continue;
                const char* p = line.c_str() + 8;
                char* end = nullptr;
                for (;;) {
                    const unsigned long uid = std::strtoul(p, &end, 10);
                    if (end == p)
                        break;
                    unread.push_back(uid);
                    p = end;
                }
            }
            std::sort(unread.begin(), unread.end());
            unread.erase(std::unique(unread.begin(), unread.end()), unread.end());
            std::vector<unsigned long> missing;
            for (unsigned long uid : unread)
                if (!m_cache.count(uid))
                    missing.push_back(uid);
            if (!missing.empty()) {
                // The server cuts each header to what a list line can use, so the reply's size
                // follows from the number of messages asked for.
                const MailLimits limits = CurrentMailLimits();
                const size_t perMessage = limits.headerBytes + 1024;
                const size_t budget =
                    std::min(limits.listBytes,
                             limits.replyBytes + std::min(missing.size(), limits.listBytes / perMessage) * perMessage);
                Reply f = command("UID FETCH " + uidSet(missing) +
                                      " (UID FLAGS INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT)]<0." +
                                      std::to_string(limits.headerBytes) + ">)",
                                  std::string(), budget);
                if (f.status != "OK")
                    throw MailError(QStringLiteral("The mail server %1 could not send the unread messages: %2")
                                        .arg(m_server.host, QString::fromStdString(f.text)));
                for (const std::string& line : f.untagged) {
                    unsigned long uid = 0;
                    Cached c;
                    bool seen = false;
                    for (const auto& [name, value] : fetchItems(line)) {
                        if (name == "UID")
                            uid = std::strtoul(value.value.c_str(), nullptr, 10);
                        else if (name == "INTERNALDATE")
                            c.received = parseInternalDate(value.value);
                        else if (name == "FLAGS")
                            for (const Node& flag : value.items)
                                seen = seen || upper(flag.value) == "\\SEEN";
                        else if (name.rfind("BODY[", 0) == 0) {
                            const mailmime::HeaderSummary h =
                                mailmime::SummariseHeader(value.value.substr(0, limits.headerBytes));
                            c.sender = h.sender;
                            c.subject = h.subject;
                        }
                    }
                    // Only what was asked for is kept.
                    if (uid && !seen && std::binary_search(missing.begin(), missing.end(), uid))
                        m_cache[uid] = c;
                }
            }
            // Forget what was read meanwhile, so the cache stays the size of the unread set.
            size_t kept = 0;
            for (auto it = m_cache.begin(); it != m_cache.end();) {
                if (!std::binary_search(unread.begin(), unread.end(), it->first)) {
                    it = m_cache.erase(it);
                    continue;
                }
                kept += sizeof(Cached) + size_t(it->second.sender.size() + it->second.subject.size()) * sizeof(QChar);
                ++it;
            }
            if (const size_t cap = CurrentMailLimits().listBytes; kept > cap) {
                m_cache.clear();
                throw MailError(QStringLiteral("The mail server %1 lists more unread messages than this program can "
                                               "keep (over %2 MB of headers).")
                                    .arg(m_server.host)
                                    .arg(qulonglong(cap >> 20)),
                                MailError::Limit);
            }
            std::vector<std::pair<unsigned long, const Cached*>> order;
            for (unsigned long uid : unread)
                if (auto it = m_cache.find(uid); it != m_cache.end())
                    order.emplace_back(uid, &it->second);
            std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
                return a.second->received != b.second->received ? a.second->received < b.second->received
                                                                : a.first < b.first;
            });
            QVector<MailMessage> out;
            out.reserve(int(order.size()));
            for (const auto& [uid, c] : order) {
                MailMessage m;
                m.key = QString::number(m_uidValidity) + QLatin1Char('/') + QString::number(uid);
                m.dateReceived = mailmime::FormatReceived(c->received);
                m.origDisplayName = c->sender;
                m.subject = c->subject;
                out.append(std::move(m));
            }
            messages = std::move(out);
        },
        true);
}

MailStatus ImapStore::ReadMessage(const QString& key, std::string& raw)
{
    return guarded(
        [&] {
            unsigned long validity = 0, uid = 0;
            if (!parseKey(key, validity, uid) || validity != m_uidValidity)
                throw MailError(QStringLiteral("The message is no longer on the mail server %1.").arg(m_server.host));
            const MailLimits limits = CurrentMailLimits();
            Reply r = command("UID FETCH " + std::to_string(uid) + " (UID BODY.PEEK[])", std::string(),
                              limits.messageBytes + limits.replyBytes);
            bool found = false;
            for (const std::string& line : r.untagged)
                for (const auto& [name, value] : fetchItems(line))
                    if (name == "BODY[]") {
                        raw = value.value;
                        found = true;
                    }
            if (r.status != "OK" || !found)
                throw MailError(QStringLiteral("The message is no longer on the mail server %1.").arg(m_server.host));
        },
        true, true);
}

MailStatus ImapStore::MarkRead(const QString& key)
{
    return guarded(
        [&] {
            unsigned long validity = 0, uid = 0;
            if (!parseKey(key, validity, uid) || validity != m_uidValidity)
                return;
            Reply r = command("UID STORE " + std::to_string(uid) + " +FLAGS.SILENT (\\Seen)");
            if (r.status != "OK")
                throw MailError(QStringLiteral("The mail server %1 could not mark the message as read: %2")
                                    .arg(m_server.host, QString::fromStdString(r.text)));
            m_cache.erase(uid);
        },
        true);
}

} // namespace quillet
