#include "app/Quillet.h"
#include "platform/FileNames.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));
    quillet::Quillet window;
    // The desktop's menu entry and file manager hand over the file to open.
    // Taken from the bytes the system gave (after Qt removed its own options), so that a name
    // that is not UTF-8 reaches the file it names.
    window.SetStartupFile(quillet::StartupFilePath(quillet::FileNameArguments(argc, argv)));
    return app.exec();
}
