#pragma once

#include "mail/system/MailTypes.h"

#include <QObject>

class QWidget;

namespace quillet {

class MailSystem;

// The session control: signs on to the machine's mail system.
class MAPISession : public QObject {
    Q_OBJECT
public:
    MAPISession(MailSystem& mail, QWidget* owner);

    bool LogonUI = false;
    bool DownloadMail = true;
    // Sign on afresh even when a session is open, with the logon dialog again when LogonUI.
    bool NewSession = false;

    // Action 1 signs on; a failure is returned to the caller as the control would raise it.
    MailStatus SetAction(int action);
    qint64 SessionID() const;

private:
    MailSystem& m_mail;
    QWidget* m_owner;
};

} // namespace quillet
