#include "app/Quillet.h"
#include "compose/Composition.h"
#include "mail/MailCommands.h"
#include "platform/FileNames.h"
#include "platform/TerminationSignal.h"
#include "recovery/Recovery.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));
    const std::unique_ptr<quillet::Quillet> editor = quillet::MakeEditor();
    quillet::Quillet& window = *editor;
    // The desktop's menu entry and file manager hand over the file to open.
    // Taken from the bytes the system gave (after Qt removed its own options), so that a name
    // that is not UTF-8 reaches the file it names.
    window.SetStartupFile(quillet::StartupFilePath(quillet::FileNameArguments(argc, argv)));
    // Told to end (a shutdown, kill): no question can be answered now, so the program ends at
    // once, as if killed, leaving the journal of unsaved changes for the next start. Only the
    // saved mail attachments go first: they would stay in the cache folder until some later
    // run saves attachments of its own.
    quillet::TerminationSignal termination;
    QObject::connect(&termination, &quillet::TerminationSignal::Received, &window, [&window] {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        quillet::JournalOf(window).Flush();
        if (auto* mail = window.findChild<quillet::MailCommands*>())
            mail->Mail().EndAtOnce();
        quillet::TerminationSignal::EndByTheSignal();
    });
    return app.exec();
}
