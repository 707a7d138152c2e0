#include "mail/system/ImapConnection.h"

#include "mail/system/ImapParser.h"
#include "mail/system/MailErrors.h"
#include "mail/system/MailLimits.h"
#include "mail/system/MailTls.h"

#include <vmime/vmime.hpp>

namespace quillet {

ImapConnection::ImapConnection(std::shared_ptr<MailContext> context, std::shared_ptr<MailTimeouts> timeouts)
    : m_context(std::move(context))
    , m_timeouts(std::move(timeouts))
{
}

ImapConnection::~ImapConnection()
{
    try {
        Close();
    } catch (...) {
    }
}

void ImapConnection::Close()
{
    if (m_socket) {
        auto s = std::move(m_socket);
        s->disconnect();
    }
    m_in.clear();
}

std::string ImapConnection::Open(const MailServer& server)
{
    Close();
    m_server = server;
    m_verifier = std::make_shared<MailCertificateVerifier>(m_context, m_server.host, m_server.port, m_timeouts);
    const MailLimits limits = m_context->Limits();
    m_socket.reset();
    m_socket = ConnectMailSocket(m_server.host, m_server.port, *m_timeouts, limits.connectMs);
    if (m_server.security == MailSecurity::Tls)
        StartTls();
    m_replyBudget = m_replyLeft = limits.replyBytes;
    std::string greeting = readLine();
    m_timeouts->SetLimit(limits.silenceMs);
    return greeting;
}

void ImapConnection::StartTls()
{
    m_socket = SecureSocket(m_socket, m_verifier);
}

void ImapConnection::fill()
{
    ReceiveMailBytes(*m_socket, *m_timeouts, m_in);
}

void ImapConnection::overBudget() const
{
    throw MailError(QStringLiteral("The mail server %1 sent more than this program accepts for one reply (over %2 MB).")
                        .arg(m_server.host)
                        .arg(qulonglong(m_replyBudget >> 20)),
                    MailError::Limit);
}

std::string ImapConnection::readLine()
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

std::string ImapConnection::readResponse()
{
    std::string out = readLine();
    // A line ending in {n} is followed by n bytes of literal, then the rest of the response.
    while (const std::optional<unsigned long long> len = imap::LiteralLength(out)) {
        // No message we list or open is this large; a server claiming more is not believed.
        const MailLimits limits = m_context->Limits();
        if (*len > limits.messageBytes)
            throw MailError(
                QStringLiteral("The mail server %1 sent a message larger than this program can open (over %2 MB).")
                    .arg(m_server.host)
                    .arg(qulonglong(limits.messageBytes >> 20)),
                MailError::Limit);
        // The whole literal must fit before a byte of it is waited for.
        if (*len > m_replyLeft)
            overBudget();
        while (m_in.size() < *len)
            fill();
        m_replyLeft -= size_t(*len);
        out.append(m_in, 0, size_t(*len));
        m_in.erase(0, size_t(*len));
        out += readLine();
    }
    return out;
}

ImapConnection::Reply ImapConnection::Command(const std::string& text, const std::string& continuation, size_t budget)
{
    return Pipeline({text}, continuation, budget);
}

ImapConnection::Reply ImapConnection::Pipeline(const std::vector<std::string>& texts, const std::string& continuation,
                                               size_t budget)
{
    // Everything the replies hold, untagged lines and literals together, counts against one
    // budget: what the command can need, never what the server cares to send.
    m_replyBudget = budget ? budget : m_context->Limits().replyBytes;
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
            reply.status = imap::Upper(line.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos));
            reply.text = sp == std::string::npos ? std::string() : line.substr(sp + 1);
            while (!reply.text.empty() && (reply.text.back() == '\n' || reply.text.back() == '\r'))
                reply.text.pop_back();
            return reply;
        }
        if (line.compare(0, 6, "* BYE ") == 0 && imap::Upper(text).rfind("LOGOUT", 0) != 0)
            throw MailError(QStringLiteral("The mail server %1 closed the connection: %2")
                                .arg(m_server.host, QString::fromUtf8(line.substr(6).c_str()).trimmed()));
        if (line.compare(0, 1, "Q") == 0)
            continue; // the reply to an earlier command of the pipeline
        reply.untagged.push_back(std::move(line));
    }
}

} // namespace quillet
