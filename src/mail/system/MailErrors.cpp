/*
 * Turns an exception caught during mail work into one status a user can read, testing the causes
 * in order; the first that fits wins. What the caller knows (the program is ending, our own
 * MailError, a passed deadline, a refused certificate) is tested before the VMime types, because
 * such a cause can arrive as a plain timeout or TLS error. A rejected password is the one cause
 * that sets logonAgain.
 */
#include "mail/system/MailErrors.h"

#include "mail/system/MailTls.h"

#include <vmime/vmime.hpp>

namespace quillet {

MailStatus DescribeMailFailure(const std::exception& e, const QString& host, const MailCertificateVerifier* verifier,
                               bool programEnding, const MailTimeouts* timeouts)
{
    if (programEnding)
        return MailStatus::Failed(QStringLiteral("The mail work was stopped because the program is ending."));
    // Already worded for the user, so the text passes unchanged and ahead of the deadline test;
    // only the kind WrongPassword asks for a new logon.
    if (const auto* mine = dynamic_cast<const MailError*>(&e)) {
        MailStatus status = MailStatus::Failed(mine->message);
        status.logonAgain = mine->kind == MailError::WrongPassword;
        return status;
    }
    // ReceiveMailBytes throws the same operation_timed_out for a passed deadline as VMime does for
    // silence, so the clock, not the type, tells the two apart.
    if (timeouts && timeouts->DeadlinePassed())
        return MailStatus::Failed(QStringLiteral("The mail server %1 did not finish within %2 seconds.")
                                      .arg(host)
                                      .arg(timeouts->OperationSeconds()));
    // The exception the verifier throws is built without a reason; the reason is kept in the
    // verifier.
    if (verifier && verifier->Refused())
        return MailStatus::Failed(QStringLiteral("The certificate of the mail server %1 was refused: %2.")
                                      .arg(host, verifier->RefusedReason()));
    if (dynamic_cast<const vmime::exceptions::operation_timed_out*>(&e))
        return MailStatus::Failed(QStringLiteral("The mail server %1 did not answer in time.").arg(host));
    if (dynamic_cast<const vmime::exceptions::authentication_error*>(&e)) {
        MailStatus status = MailStatus::Failed(
            QStringLiteral("The mail server %1 did not accept the user name or password.").arg(host));
        status.logonAgain = true;
        return status;
    }
    if (dynamic_cast<const vmime::exceptions::connection_error*>(&e))
        return MailStatus::Failed(QStringLiteral("The mail server %1 could not be reached.").arg(host));
    if (dynamic_cast<const vmime::exceptions::tls_exception*>(&e) ||
        dynamic_cast<const vmime::security::cert::certificateException*>(&e))
        return MailStatus::Failed(QStringLiteral("No secure connection to the mail server %1 could be made: %2")
                                      .arg(host, QString::fromUtf8(e.what())));
    if (dynamic_cast<const vmime::exceptions::socket_exception*>(&e) ||
        dynamic_cast<const vmime::exceptions::not_connected*>(&e))
        return MailStatus::Failed(QStringLiteral("The connection to the mail server %1 was lost.").arg(host));
    if (const auto* cmd = dynamic_cast<const vmime::exceptions::command_error*>(&e))
        return MailStatus::Failed(QStringLiteral("The mail server %1 refused: %2")
                                      .arg(host, QString::fromStdString(cmd->response()).trimmed()));
    return MailStatus::Failed(
        QStringLiteral("The mail server %1 reported an error: %2").arg(host, QString::fromUtf8(e.what())));
}

} // namespace quillet
