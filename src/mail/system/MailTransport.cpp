/*
 * Sends one finished message, either by piping it to a local sendmail program or through an SMTP
 * session over VMime's sockets. MakeMailTransport picks the way from the account; Check tells
 * without sending whether the settings allow it, and Send blocks until the message is handed over
 * or has failed. In a session connect() settles greeting, TLS and sign-on before the first MAIL
 * FROM, and its steps throw, which the session's Send turns into a status. The session's limits,
 * and for both ways the flag that the program is ending, come from the shared MailContext.
 */
#include "mail/system/MailTransport.h"

#include "mail/system/MailErrors.h"
#include "mail/system/MailLimits.h"
#include "mail/system/MailMime.h"
#include "mail/system/MailTls.h"

#include <vmime/vmime.hpp>

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace quillet {

namespace {

MailStatus checkSendmail(const QString& program)
{
    if (!QFileInfo(program).isExecutable())
        return MailStatus::NoWayToSend(
            QStringLiteral("This computer has no sendmail program (%1); choose an SMTP server in the logon dialog.")
                .arg(program));
    return MailStatus::Ok();
}

} // namespace

MailStatus CheckSendmail(const QStringList& command)
{
    // value(0) gives an empty text for an empty list, which then fails the test as not executable.
    return checkSendmail(command.value(0));
}

// Writes the message to the program's standard input and waits, for about a minute at most, until
// it ends; exit code 0 is success. The command is taken by value because its first entry is cut
// off, leaving the arguments.
MailStatus SendWithSendmail(QStringList command, const std::string& message,
                            const std::shared_ptr<std::atomic<bool>>& abandoned)
{
    const QString program = command.isEmpty() ? QString() : command.takeFirst();
    if (MailStatus s = checkSendmail(program); !s)
        return s;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A group of its own, so that a hung sendmail goes together with what it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, command);
    if (!process.waitForStarted(10000))
        return MailStatus::Failed(QStringLiteral("The sendmail program %1 could not be started.").arg(program));
    // The local program expects this computer's line ends.
    std::string lf;
    lf.reserve(message.size());
    // A CR goes only when an LF follows: "a\r\nb\rc" becomes "a\nb\rc".
    for (size_t i = 0; i < message.size(); ++i)
        if (!(message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n'))
            lf += message[i];
    process.write(lf.data(), qint64(lf.size()));
    // The end of input ends the message; without it sendmail would go on waiting for more.
    process.closeWriteChannel();
    // Waits in short steps, so that the program's ending is noticed within about a tenth of a
    // second.
    for (int waited = 0; !process.waitForFinished(100); waited += 100) {
        if (abandoned->load() || waited > 60000) {
            // A negative number signals the whole group, whose id is the child's pid because of
            // setpgid above. 0 would mean our own group, hence the test.
            if (const qint64 pid = process.processId(); pid > 0)
                ::kill(-pid_t(pid), SIGKILL);
            process.kill();
            process.waitForFinished(1000);
            return MailStatus::Failed(QStringLiteral("The sendmail program %1 did not finish.").arg(program));
        }
    }
    // What sendmail wrote to its error output is the reason shown, cut to 500 characters; when it
    // wrote nothing, the exit code is shown.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return MailStatus::Failed(QStringLiteral("The sendmail program refused the message%1")
                                      .arg(why.isEmpty() ? QStringLiteral(" (exit code %1).").arg(process.exitCode())
                                                         : QStringLiteral(": ") + why.left(500)));
    }
    return MailStatus::Ok();
}

namespace {

// One SMTP session of our own over VMime's sockets: EHLO, STARTTLS with EHLO again inside
// it, AUTH PLAIN or LOGIN, then one message. Nothing the server sent before TLS is believed
// after it.
class SmtpSession {
public:
    // m_context has to be set first, since limits, timeouts and verifier are built from it; the
    // order is that of the member declarations. The verifier shares m_timeouts so that the time a
    // user takes over a certificate is given back to this session.
    SmtpSession(std::shared_ptr<MailContext> context, MailServer server, QString password)
        : m_context(std::move(context))
        , m_server(std::move(server))
        , m_password(std::move(password))
        , m_limits(m_context->Limits())
        , m_timeouts(std::make_shared<MailTimeouts>(m_context->abandoned))
        , m_verifier(std::make_shared<MailCertificateVerifier>(m_context, m_server.host, m_server.port, m_timeouts))
    {
    }
    ~SmtpSession()
    {
        if (m_socket) {
            // An exception must not leave a destructor, and a failed disconnect changes nothing
            // any more.
            try {
                m_socket->disconnect();
            } catch (...) {
            }
        }
    }

    // Runs the whole session, connecting included, under one transferMs deadline and reports a
    // failure as a status.
    MailStatus Send(const QString& from, const QStringList& recipients, const std::string& message)
    {
        m_timeouts->StartOperation(m_limits.transferMs);
        qsizetype sent = 0; // recipients whose transaction the server accepted
        try {
            connect();
            // A server that takes only so many recipients a transaction says 452 (or, an old
            // one, 552) to the next: those it took get the message, the rest a further one.
            while (sent < recipients.size()) {
                mailFrom(from);
                qsizetype taken = 0;
                // With 150 recipients and a server that takes 100, the first pass takes 100 and
                // the second 50. The first recipient of a pass goes out with taken at 0, where a
                // refusal throws, so a pass that gets to data() has at least one and the outer
                // loop moves on.
                while (sent + taken < recipients.size() && rcptTo(recipients[sent + taken], taken > 0))
                    ++taken;
                data(message);
                // Counted once data() has its 250, so the recipients of a failed transaction are
                // not reported as reached.
                sent += taken;
            }
            // The message is accepted; a slow answer to QUIT must not hold the user up.
            try {
                m_socket->send("QUIT\r\n");
            } catch (const std::exception&) {
            }
        } catch (const std::exception& e) {
            MailStatus status =
                DescribeMailFailure(e, m_server.host, m_verifier.get(), m_context->abandoned->load(), m_timeouts.get());
            if (sent > 0)
                status.error += QStringLiteral(" The message has gone to %1 of the %2 recipients.")
                                    .arg(sent)
                                    .arg(recipients.size());
            return status;
        }
        return MailStatus::Ok();
    }

private:
    struct Reply {
        int code = 0;
        std::vector<std::string> lines; // the text of each line, after the code
        QString text() const
        {
            QStringList parts;
            for (const std::string& l : lines)
                parts << QString::fromUtf8(l.c_str()).trimmed();
            return QString::number(code) + QLatin1Char(' ') + parts.join(QLatin1Char(' ')).left(500);
        }
    };

    QString host() const { return m_server.host; }

    void fill() { ReceiveMailBytes(*m_socket, *m_timeouts, m_in); }

    // Returns one line without its line end and keeps the rest in m_in: from "250-A\r\n250 B\r\n"
    // it returns "250-A" and leaves "250 B\r\n". A lone LF ends a line too.
    std::string readLine()
    {
        for (;;) {
            const size_t end = m_in.find('\n');
            if (end != std::string::npos) {
                std::string line = m_in.substr(0, end);
                m_in.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            // Tested before reading more, so a server that sends no line end cannot make the
            // buffer grow without bound.
            if (m_in.size() > kLineLimit)
                throw MailError(QStringLiteral("The mail server %1 sent a line that is too long.").arg(host()));
            fill();
        }
    }

    // Collects the lines of one reply: "250-SIZE" goes on, "250 HELP" or a bare "250" ends it. The
    // lines must share one code, and their total length is held to replyBytes.
    Reply read()
    {
        Reply reply;
        size_t bytes = 0;
        for (;;) {
            const std::string line = readLine();
            bytes += line.size();
            if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
                !std::isdigit(static_cast<unsigned char>(line[1])) ||
                !std::isdigit(static_cast<unsigned char>(line[2])) ||
                (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
                throw MailError(QStringLiteral("The mail server %1 sent a reply that is not valid SMTP.").arg(host()));
            const int code = std::atoi(line.substr(0, 3).c_str());
            if (reply.code && code != reply.code)
                throw MailError(QStringLiteral("The mail server %1 sent a reply that is not valid SMTP.").arg(host()));
            reply.code = code;
            reply.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
            if (bytes > m_limits.replyBytes)
                throw MailError(QStringLiteral("The mail server %1 sent more than this program accepts for one reply.")
                                    .arg(host()));
            if (line.size() == 3 || line[3] == ' ')
                return reply;
        }
    }

    // Sends one line and waits for its reply before the next. The text must hold no line end of
    // its own; address() and base64 see to that for addresses, user name and password.
    Reply command(const std::string& text)
    {
        m_socket->send(text + "\r\n");
        return read();
    }

    // Leaves a session ready for MAIL FROM, or throws. The order protects the password: the rule
    // for security None is tested before a socket is opened, and login() runs last, after the TLS
    // handshake where there is one.
    void connect()
    {
        if (m_server.host.trimmed().isEmpty())
            throw MailError(QStringLiteral("No SMTP server was given in the logon dialog."));
        if (m_server.security == MailSecurity::None && !IsLocalHost(m_server.host))
            throw MailError(QStringLiteral("Security \"None\" connects only to this computer; choose TLS or "
                                           "STARTTLS for the mail server %1.")
                                .arg(m_server.host));
        m_socket.reset();
        m_socket = ConnectMailSocket(m_server.host, m_server.port, *m_timeouts, m_limits.connectMs);
        if (m_server.security == MailSecurity::Tls)
            m_socket = SecureSocket(m_socket, m_verifier);
        const Reply greeting = read();
        // The greeting was still read under connectMs; from here the limit for silence within a
        // command applies.
        m_timeouts->SetLimit(m_limits.silenceMs);
        if (greeting.code != 220)
            throw MailError(
                QStringLiteral("The mail server %1 refused the connection: %2").arg(host(), greeting.text()));
        ehlo();
        if (m_server.security == MailSecurity::StartTls) {
            if (!m_extensions.count("STARTTLS"))
                throw MailError(QStringLiteral("The mail server %1 does not offer STARTTLS, so no connection was "
                                               "made (your password would travel unprotected).")
                                    .arg(host()));
            const Reply r = command("STARTTLS");
            if (r.code != 220)
                throw MailError(QStringLiteral("The mail server %1 refused STARTTLS, so no connection was made "
                                               "(your password would travel unprotected).")
                                    .arg(host()));
            if (!m_in.empty()) // bytes sent before the handshake could be an attacker's
                throw MailError(
                    QStringLiteral("The mail server %1 sent data before the secure connection began.").arg(host()));
            m_socket = SecureSocket(m_socket, m_verifier);
            // What the server offered before TLS may have been forged; only its answer inside counts.
            ehlo();
        }
        if (!m_server.userName.isEmpty())
            login();
    }

    // Fills m_extensions from the reply to EHLO. A server that accepts only HELO leaves the map
    // empty, so STARTTLS and login() then find nothing on offer.
    void ehlo()
    {
        m_extensions.clear();
        const Reply r = command("EHLO " + vmime::platform::getHandler()->getHostName());
        if (r.code != 250) {
            const Reply helo = command("HELO " + vmime::platform::getHandler()->getHostName());
            if (helo.code != 250)
                throw MailError(
                    QStringLiteral("The mail server %1 refused the connection: %2").arg(host(), helo.text()));
            return;
        }
        for (size_t i = 1; i < r.lines.size(); ++i) {
            std::string line = r.lines[i];
            std::transform(line.begin(), line.end(), line.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            // Some servers still write the mechanisms the old way, "AUTH=PLAIN LOGIN".
            if (line.rfind("AUTH=", 0) == 0)
                line[4] = ' ';
            // "AUTH PLAIN LOGIN" becomes the key AUTH with the value "PLAIN LOGIN"; "STARTTLS" has
            // no blank and becomes a key with an empty value. A second AUTH line is added after a
            // blank instead of replacing the first.
            const size_t sp = line.find(' ');
            std::string& value = m_extensions[line.substr(0, sp)];
            if (sp != std::string::npos)
                value += (value.empty() ? "" : " ") + line.substr(sp + 1);
        }
    }

    void login()
    {
        const auto auth = m_extensions.find("AUTH");
        // The blanks at both ends make the searches match whole words: " PLAIN " is found in "
        // LOGIN PLAIN " but not in " XPLAIN ".
        const std::string mechanisms = auth == m_extensions.end() ? std::string() : " " + auth->second + " ";
        const auto b64 = [](const QByteArray& bytes) { return bytes.toBase64().toStdString(); };
        Reply r;
        if (mechanisms.find(" PLAIN ") != std::string::npos) {
            // PLAIN carries NUL, user name, NUL, password; the empty part before the first NUL
            // means no other identity to act as.
            r = command("AUTH PLAIN " + b64(QByteArray(1, '\0') + m_server.userName.toUtf8() + QByteArray(1, '\0') +
                                            m_password.toUtf8()));
        } else if (mechanisms.find(" LOGIN ") != std::string::npos) {
            r = command("AUTH LOGIN");
            // Each further step needs a 334; another code skips the rest and is judged below.
            if (r.code == 334)
                r = command(b64(m_server.userName.toUtf8()));
            if (r.code == 334)
                r = command(b64(m_password.toUtf8()));
        } else {
            throw MailError(QStringLiteral("The mail server %1 offers no way of signing on with a password that this "
                                           "program knows (PLAIN or LOGIN).")
                                .arg(host()));
        }
        if (r.code == 235)
            return;
        // A temporary failure says nothing about the password, so it is not WrongPassword and does
        // not ask for a new logon.
        if (r.code == 454)
            throw MailError(QStringLiteral("The mail server %1 could not check the password just now; try again later.")
                                .arg(host()));
        throw MailError(
            QStringLiteral("The mail server %1 did not accept the user name or password (%2).").arg(host(), r.text()),
            MailError::WrongPassword);
    }

    // Puts an address in angle brackets for MAIL FROM and RCPT TO. A CR or LF in it would end the
    // command and begin another, and a bracket would end the address early, so these throw.
    static std::string address(const QString& text)
    {
        for (const QChar c : text)
            if (c.unicode() < 0x20 || c == QLatin1Char('<') || c == QLatin1Char('>') || c.unicode() == 0x7f)
                throw MailError(QStringLiteral("%1 is not a mail address.").arg(text));
        return "<" + text.toStdString() + ">";
    }

    void mailFrom(const QString& from)
    {
        const Reply r = command("MAIL FROM:" + address(from));
        if (r.code != 250)
            throw MailError(QStringLiteral("The mail server %1 refused the message: %2").arg(host(), r.text()));
    }

    // False when the server takes no more recipients in this transaction, which has some.
    bool rcptTo(const QString& to, bool someTaken)
    {
        const Reply r = command("RCPT TO:" + address(to));
        if (r.code == 250 || r.code == 251)
            return true;
        // With no recipient taken yet a 452 has to throw; returning false would let Send go on to
        // DATA without a recipient.
        if (someTaken && (r.code == 452 || r.code == 552))
            return false;
        throw MailError(QStringLiteral("The mail server %1 refused the recipient %2: %3").arg(host(), to, r.text()));
    }

    void data(const std::string& message)
    {
        Reply r = command("DATA");
        if (r.code != 354)
            throw MailError(QStringLiteral("The mail server %1 refused the message: %2").arg(host(), r.text()));
        // Every line ends in CR LF and a leading dot is doubled, so nothing in the message can
        // end the data early, whatever line ends it holds.
        std::string out;
        out.reserve(message.size() + message.size() / 64 + 8);
        // True at the start as well, since a dot as the very first character has to be doubled
        // too.
        bool lineStart = true;
        for (size_t i = 0; i < message.size(); ++i) {
            const char c = message[i];
            if (c == '\r' || c == '\n') {
                // CR LF counts as one line end, while a lone CR or LF is made into CR LF: "a\nb"
                // goes out as "a\r\nb".
                if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
                    ++i;
                out += "\r\n";
                lineStart = true;
                continue;
            }
            if (lineStart && c == '.')
                out += '.';
            out += c;
            lineStart = false;
            // lineStart outlives the cleared buffer, so a dot that comes first in a new chunk is
            // still doubled when it begins a line.
            if (out.size() >= kChunk) {
                m_socket->send(out);
                out.clear();
            }
        }
        // The closing dot needs a line of its own. After a final line end it already has one; "hi"
        // goes out as "hi\r\n.\r\n".
        out += lineStart ? ".\r\n" : "\r\n.\r\n";
        m_socket->send(out);
        r = read();
        if (r.code != 250)
            throw MailError(QStringLiteral("The mail server %1 refused the message: %2").arg(host(), r.text()));
    }

    static constexpr size_t kLineLimit = 64 * 1024;
    static constexpr size_t kChunk = 64 * 1024;

    std::shared_ptr<MailContext> m_context;
    MailServer m_server;
    QString m_password;
    MailLimits m_limits;
    std::shared_ptr<MailTimeouts> m_timeouts;
    std::shared_ptr<MailCertificateVerifier> m_verifier;
    std::shared_ptr<vmime::net::socket> m_socket;
    // Bytes received but not yet returned as lines; must be empty when TLS begins.
    std::string m_in;
    std::map<std::string, std::string> m_extensions;
};

} // namespace

MailStatus SendWithSmtp(const std::shared_ptr<MailContext>& context, const QString& fromAddress,
                        const QStringList& recipients, const std::string& message)
{
    // Comes first because connecting and EHLO ask VMime for its platform handler.
    mailmime::InitVmime();
    MailServer server;
    QString password;
    {
        // Released before the session is built, because its constructor calls Limits(), which
        // takes the same mutex.
        std::lock_guard<std::mutex> lock(context->mutex);
        server = context->account.smtp;
        password = context->smtpPassword;
    }
    SmtpSession session(context, server, password);
    return session.Send(fromAddress, recipients, message);
}

namespace {

// Sends through the local program. The command is read from the context at each call, so a change
// made with SetSendmailCommand holds for the next mail.
class SendmailTransport final : public MailTransport {
public:
    explicit SendmailTransport(std::shared_ptr<MailContext> context)
        : m_context(std::move(context))
    {
    }
    MailStatus Check() const override { return CheckSendmail(m_context->SendmailCommand()); }
    MailStatus Send(const mailmime::Outgoing& mail, const QStringList& bcc) override
    {
        // sendmail -t reads the recipients from the header and drops the Bcc line itself.
        std::string message = mailmime::BuildMessage(mail);
        // Put at the very front so that the line lies inside the header.
        if (!bcc.isEmpty())
            message.insert(0, "Bcc: " + bcc.join(QStringLiteral(", ")).toStdString() + "\r\n");
        return SendWithSendmail(m_context->SendmailCommand(), message, m_context->abandoned);
    }

private:
    std::shared_ptr<MailContext> m_context;
};

// Sends through the account's SMTP server. Check looks at the account copied when the transport
// was made, while Send takes server and password from the context.
class SmtpTransport final : public MailTransport {
public:
    SmtpTransport(const MailAccount& account, std::shared_ptr<MailContext> context)
        : m_account(account)
        , m_context(std::move(context))
    {
    }
    MailStatus Check() const override
    {
        if (m_account.smtp.host.trimmed().isEmpty())
            return MailStatus::NoWayToSend(QStringLiteral("No SMTP server was given in the logon dialog."));
        if (m_account.yourAddress.isEmpty())
            return MailStatus::NoWayToSend(
                QStringLiteral("Enter your own mail address in the logon dialog to send through an SMTP server."));
        return MailStatus::Ok();
    }
    MailStatus Send(const mailmime::Outgoing& mail, const QStringList& bcc) override
    {
        // The bcc addresses join the list for RCPT TO and are not handed to BuildMessage.
        return SendWithSmtp(m_context, mail.fromAddress, mail.to + mail.cc + bcc, mailmime::BuildMessage(mail));
    }

private:
    MailAccount m_account;
    std::shared_ptr<MailContext> m_context;
};

} // namespace

std::unique_ptr<MailTransport> MakeMailTransport(const MailAccount& account, std::shared_ptr<MailContext> context)
{
    if (account.useSmtp)
        return std::make_unique<SmtpTransport>(account, std::move(context));
    return std::make_unique<SendmailTransport>(std::move(context));
}

} // namespace quillet
