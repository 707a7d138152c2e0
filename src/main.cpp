#include "app/Quillet.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));
    quillet::Quillet window;
    // The desktop's menu entry and file manager hand over the file to open.
    window.SetStartupFile(quillet::StartupFilePath(QApplication::arguments()));
    return app.exec();
}
