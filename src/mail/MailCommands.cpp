#include "mail/MailCommands.h"

#include "app/Quillet.h"
#include "mail/MailDialogs.h"

#include <QAction>

namespace quillet {

MailCommands::MailCommands(Quillet& window)
    : QObject(&window)
    , w(window)
    , m_mail(MailDialogQuestions())
    , m_form1(&window, [this](QWidget* owner) { return new Form1(w, m_mail, owner); })
{
    setObjectName(QStringLiteral("MailCommands"));
    connect(w.mnuNetQMail, &QAction::triggered, this, [this] { ShowForm1(); });
}

Form1& MailCommands::ShowForm1()
{
    const bool loading = !m_form1.Loaded();
    Form1& form = m_form1.Load();
    if (loading)
        form.LoadSequence();
    if (loading) {
        // The loading minimises a window without mail; it first shows so.
        form.show();
        if (!form.isMinimized()) {
            form.raise();
            form.activateWindow();
        }
        return form;
    }
    // Asked for again, the window comes back normal and in front, from sleep mode as well
    // (restoring it runs the resize handling, as a restore in the taskbar does).
    form.ShowInFront();
    return form;
}

} // namespace quillet
