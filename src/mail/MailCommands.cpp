#include "mail/MailCommands.h"

#include "app/Quillet.h"

#include <QAction>

namespace quillet {

MailCommands::MailCommands(Quillet& window)
    : QObject(&window)
    , w(window)
    , m_form1(&window, [this](QWidget* owner) { return new Form1(w, owner); })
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
    // A window left in sleep mode shows again minimised, as it was.
    form.show();
    if (!form.isMinimized()) {
        form.raise();
        form.activateWindow();
    }
    return form;
}

} // namespace quillet
