/*
 * Passes sign-on requests to the mail backend. Action 1 signs on, afresh when NewSession is set;
 * other actions fail without reaching the backend. The session number is asked of the backend each
 * time.
 */
#include "mail/MAPISession.h"

#include "mail/system/MailBackend.h"

#include <QWidget>

namespace quillet {

MAPISession::MAPISession(MailSystem& mail, QWidget* owner)
    : QObject(owner)
    , m_mail(mail)
    , m_owner(owner)
{
}

MailStatus MAPISession::SetAction(int action)
{
    if (action != 1)
        return MailStatus::Failed(QStringLiteral("The mail session does not know action %1.").arg(action));
    if (NewSession)
        return m_mail.Backend().SignOnAgain(LogonUI, m_owner);
    return m_mail.Backend().SignOn(LogonUI, m_owner);
}

qint64 MAPISession::SessionID() const
{
    return m_mail.Backend().SessionID();
}

} // namespace quillet
