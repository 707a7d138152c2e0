// On a scaled screen the welcome check and the diagnostics window report the screen's
// device pixels, not Qt's scaled size. The offscreen screen is scaled by 2 for this test.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "app/Welcome.h"
#include "diagnostics/Diagnose.h"
#include "diagnostics/Diagnostics.h"
#include "platform/SystemFacts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

class tst_HighDpi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsDevicePixels()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->devicePixelRatio(), 2.0);
        const QSize device = screen->size() * 2;
        const QString resolution = QStringLiteral("%1 x %2").arg(device.width()).arg(device.height());

        TempHome home;
        ScriptedMsgBoxes boxes;
        const SystemFacts facts = SystemFacts::Collect();
        QCOMPARE(ScreenResolutionText(facts), resolution);
        auto w = startEditor(facts);
        QCOMPARE(w->welcome()->Res->text(), resolution);
        w->mnuHelpDiagnose->trigger();
        Diagnose* diagnose = w->findChild<Diagnostics*>()->LoadedDiagnose();
        QVERIFY(diagnose);
        QCOMPARE(diagnose->Label5->text(), QStringLiteral("Resolution: ") + resolution);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_HighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
