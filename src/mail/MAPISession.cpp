/*
 * Passes a sign-on request to the mail backend and returns its status; the session number is not
 * kept here but asked of the backend each time.
 */
#include "mail/MAPISession.h"

#include "mail/system/MailBackend.h"

#include <QWidget>

namespace quillet {

MAPISession::MAPISession(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
}

MailStatus MAPISession::SetAction(int action)
{
    if (action != 1)
        return MailStatus::Failed(QStringLiteral("The mail session does not know action %1.").arg(action));
    if (NewSession)
        return TheMailBackend().SignOnAgain(LogonUI, m_owner);
    return TheMailBackend().SignOn(LogonUI, m_owner);
}

qint64 MAPISession::SessionID() const
{
    return TheMailBackend().SessionID();
}

} // namespace quillet
