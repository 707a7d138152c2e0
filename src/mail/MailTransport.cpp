/*
 * Delivers a finished message in one of two ways: by piping it to a local sendmail program, or
 * through an SMTP session run by VMime. Both calls block until delivery has succeeded or failed
 * and report the outcome as a MailStatus. The sendmail path is given no recipient list, because
 * its default command reads them from the message header, while the SMTP path takes them as a
 * separate list. Both use the shared abandoned flag, so the end of the program cuts the wait
 * short. The sendmail command line is process-wide state behind a mutex.
 */
#include "mail/MailTransport.h"

#include "mail/MailErrors.h"
#include "mail/MailMime.h"
#include "mail/MailTls.h"

#include <vmime/vmime.hpp>

#include <QFileInfo>
#include <QProcess>

#include <mutex>

namespace quillet {

namespace {

std::mutex& seamMutex()
{
    static std::mutex m;
    return m;
}

// Returns a reference to shared state, so hold seamMutex() while using it. In the default command,
// -oi stops a line holding a single dot from ending the message early.
QStringList& sendmailCommand()
{
    static QStringList command{QStringLiteral("/usr/sbin/sendmail"), QStringLiteral("-t"), QStringLiteral("-oi")};
    return command;
}

} // namespace

void SetSendmailCommand(const QStringList& command)
{
    std::lock_guard<std::mutex> lock(seamMutex());
    // An empty list restores the default, so the stored command always has a program name for
    // SendWithSendmail to take.
    sendmailCommand() = command.isEmpty() ? QStringList{QStringLiteral("/usr/sbin/sendmail"), QStringLiteral("-t"),
                                                        QStringLiteral("-oi")}
                                          : command;
}

MailStatus SendWithSendmail(const std::string& message, const std::shared_ptr<std::atomic<bool>>& abandoned)
{
    QStringList command;
    {
        // Copied under the lock and used after it, so a slow sendmail run never blocks
        // SetSendmailCommand.
        std::lock_guard<std::mutex> lock(seamMutex());
        command = sendmailCommand();
    }
    const QString program = command.takeFirst();
    if (!QFileInfo(program).isExecutable())
        return MailStatus::Failed(
            QStringLiteral("This computer has no sendmail program (%1); choose an SMTP server in the logon dialog.")
                .arg(program));
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, command);
    if (!process.waitForStarted(10000))
        return MailStatus::Failed(QStringLiteral("The sendmail program %1 could not be started.").arg(program));
    // The local program expects this computer's line ends.
    std::string lf;
    lf.reserve(message.size());
    // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR stays.
    for (size_t i = 0; i < message.size(); ++i)
        if (!(message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n'))
            lf += message[i];
    process.write(lf.data(), qint64(lf.size()));
    // End of input is what tells sendmail that the message is complete; without it the program
    // would keep reading until the loop below gives up.
    process.closeWriteChannel();
    // Waits in slices of 100 ms so that the abandoned flag is noticed quickly; after about 60
    // seconds the process is killed.
    for (int waited = 0; !process.waitForFinished(100); waited += 100) {
        if (abandoned->load() || waited > 60000) {
            process.kill();
            process.waitForFinished(1000);
            return MailStatus::Failed(QStringLiteral("The sendmail program %1 did not finish.").arg(program));
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return MailStatus::Failed(QStringLiteral("The sendmail program refused the message%1")
                                      .arg(why.isEmpty() ? QStringLiteral(" (exit code %1).").arg(process.exitCode())
                                                         : QStringLiteral(": ") + why.left(500)));
    }
    return MailStatus::Ok();
}

MailStatus SendWithSmtp(const std::shared_ptr<MailContext>& context, const QString& fromAddress,
                        const QStringList& recipients, const std::string& message)
{
    mailmime::InitVmime();
    MailServer server;
    QString password;
    {
        // Takes one consistent copy of server and password, so the lock is not held during the
        // network work.
        std::lock_guard<std::mutex> lock(context->mutex);
        server = context->account.smtp;
        password = context->smtpPassword;
    }
    if (server.host.trimmed().isEmpty())
        return MailStatus::Failed(QStringLiteral("No SMTP server was given in the logon dialog."));
    // Without TLS the password and the message would cross the network readable, so this mode is
    // limited to the local machine.
    if (server.security == MailSecurity::None && !IsLocalHost(server.host))
        return MailStatus::Failed(QStringLiteral("Security \"None\" connects only to this computer; choose TLS or "
                                                 "STARTTLS for the mail server %1.")
                                      .arg(server.host));
    auto verifier = std::make_shared<MailCertificateVerifier>(context, server.host, server.port);
    auto timeouts = std::make_shared<MailTimeouts>(context->abandoned);
    try {
        auto session = vmime::net::session::create();
        // "smtps" speaks TLS from the first byte. STARTTLS begins as plain "smtp" and is upgraded;
        // the "required" property below makes the connection fail if the upgrade is not possible,
        // instead of going on unencrypted.
        const vmime::utility::url url(server.security == MailSecurity::Tls ? "smtps" : "smtp",
                                      server.host.toStdString(), vmime::port_t(server.port));
        auto transport = session->getTransport(url);
        const bool startTls = server.security == MailSecurity::StartTls;
        transport->setProperty("connection.tls", startTls);
        transport->setProperty("connection.tls.required", startTls);
        const bool auth = !server.userName.isEmpty();
        transport->setProperty("options.need-authentication", auth);
        if (auth) {
            transport->setProperty("auth.username", server.userName.toStdString());
            transport->setProperty("auth.password", password.toStdString());
        }
        transport->setCertificateVerifier(verifier);
        transport->setTimeoutHandlerFactory(timeouts);
        // Must be set before connect(); the longer command limit replaces it once the connection
        // stands.
        timeouts->SetLimit(MailTimeouts::kConnectMs);
        transport->connect();
        timeouts->SetLimit(MailTimeouts::kCommandMs);
        vmime::mailboxList to;
        for (const QString& r : recipients)
            to.appendMailbox(std::make_shared<vmime::mailbox>(vmime::emailAddress(r.toStdString())));
        // VMime ends the data with CR LF "." CR LF itself; a final line end of ours would add a blank line.
        std::string data = message;
        if (data.size() >= 2 && data.compare(data.size() - 2, 2, "\r\n") == 0)
            data.resize(data.size() - 2);
        vmime::utility::inputStreamStringAdapter in(data);
        transport->send(vmime::mailbox(vmime::emailAddress(fromAddress.toStdString())), to, in, data.size());
        // The server has already accepted the message here, so an error while saying goodbye must
        // not be reported as a failed send, or the user might send it twice.
        try {
            transport->disconnect();
        } catch (const std::exception&) {
        }
    } catch (const std::exception& e) {
        MailStatus s = DescribeMailFailure(e, server.host, verifier.get(), context->abandoned->load());
        // A command_error carries the server's own reply, which replaces only the error text; the
        // rest of the described status is kept.
        if (const auto* cmd = dynamic_cast<const vmime::exceptions::command_error*>(&e))
            s.error = QStringLiteral("The mail server %1 refused the message: %2")
                          .arg(server.host, QString::fromStdString(cmd->response()).trimmed());
        return s;
    }
    return MailStatus::Ok();
}

} // namespace quillet
