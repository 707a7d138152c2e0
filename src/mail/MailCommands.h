#pragma once

#include "mail/Form1.h"
#include "mail/system/MailBackend.h"
#include "ui/ToolWindow.h"

#include <QObject>

namespace quillet {

class Quillet;

// Networking > QuilletMail system (and the Mail button): the mail window, owned by the main
// window. It has no close box, so once loaded it lives for the run with its session.
class MailCommands : public QObject {
    Q_OBJECT
public:
    explicit MailCommands(Quillet& window);

    // Shows the mail window modeless; its first showing runs its loading sequence.
    Form1& ShowForm1();
    Form1* LoadedForm1() const { return m_form1.Loaded(); }

    // The mail system the mail windows use, asking through the logon and send dialogs.
    MailSystem& Mail() { return m_mail; }

private:
    Quillet& w;
    MailSystem m_mail;
    ToolWindow<Form1> m_form1;
};

} // namespace quillet
