// The diagnostics window's swap button on a real X server: what it does to the display's
// button mapping, read back with xmodmap as any other program sees it.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "diagnostics/Diagnostics.h"
#include "threed/SSCommand.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

bool xmodmap(const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("xmodmap"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return true;
}

// The logical buttons of physical buttons 1, 2 and 3, as "1 2 3".
QString firstThreeButtons()
{
    QString table;
    if (!xmodmap({QStringLiteral("-pp")}, &table))
        return QStringLiteral("xmodmap failed");
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s*$"),
                                        QRegularExpression::MultilineOption);
    QStringList logical(3);
    for (auto it = row.globalMatch(table); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int physical = m.captured(1).toInt();
        if (physical >= 1 && physical <= 3)
            logical[physical - 1] = m.captured(2);
    }
    return logical.join(u' ');
}

} // namespace

class tst_MouseSwap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == u"xcb", "needs an X display: run in the end-to-end phase");
        QVERIFY2(firstThreeButtons() != u"xmodmap failed", "xmodmap (x11-xserver-utils) is needed");
    }

    void init() { m_home = std::make_unique<TempHome>(); }

    // Whatever a test leaves, the display goes back to its usual mapping.
    void cleanup()
    {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
        xmodmap({QStringLiteral("-e"), QStringLiteral("pointer = default")});
    }

    // The design's call sets the buttons outright: a first press leaves them swapped even if
    // the system had already swapped them, and the second puts them in their usual places.
    void pressTwice_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("usual mapping") << "1 2 3";
        QTest::newRow("already swapped by the system") << "3 2 1";
        QTest::newRow("middle and right exchanged by the system") << "1 3 2";
    }

    void pressTwice()
    {
        QFETCH(QString, before);
        QVERIFY(xmodmap({QStringLiteral("-e"), QStringLiteral("pointer = ") + before}));
        QCOMPARE(firstThreeButtons(), before);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->mnuHelpDiagnose->trigger();
        Diagnose* window = w->findChild<Diagnostics*>()->LoadedDiagnose();
        QVERIFY(window);
        QCOMPARE(window->SSCommand2->Caption(), QStringLiteral("Swap mouse buttons"));
        QCOMPARE(window->Swb->text(), QStringLiteral("Mouse state normal"));

        QTest::mouseClick(window->SSCommand2, Qt::LeftButton);
        QCOMPARE(firstThreeButtons(), QStringLiteral("3 2 1"));
        QCOMPARE(window->SSCommand2->Caption(), QStringLiteral("Reset mouse buttons"));
        QCOMPARE(window->Swb->text(), QStringLiteral("Mouse state flipped"));

        QTest::mouseClick(window->SSCommand2, Qt::LeftButton);
        QCOMPARE(firstThreeButtons(), QStringLiteral("1 2 3"));
        QCOMPARE(window->SSCommand2->Caption(), QStringLiteral("Swap mouse buttons"));
        QCOMPARE(window->Swb->text(), QStringLiteral("Mouse state normal"));
        QVERIFY(boxes.asked.isEmpty());
    }

    // The swap outlives the window; a fresh window knows nothing of it.
    void swapOutlivesTheWindow()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Diagnose* window = &w->findChild<Diagnostics*>()->ShowDiagnose();
        QTest::mouseClick(window->SSCommand2, Qt::LeftButton);
        QCOMPARE(firstThreeButtons(), QStringLiteral("3 2 1"));
        QPointer<Diagnose> closed = window;
        window->close();
        QTRY_VERIFY(closed.isNull());
        QCOMPARE(firstThreeButtons(), QStringLiteral("3 2 1"));

        w->mnuHelpDiagnose->trigger();
        window = w->findChild<Diagnostics*>()->LoadedDiagnose();
        QCOMPARE(window->SSCommand2->Caption(), QStringLiteral("Swap mouse buttons"));
        QCOMPARE(window->Swb->text(), QStringLiteral("Mouse state normal"));
        QCOMPARE(firstThreeButtons(), QStringLiteral("3 2 1"));
    }

    // The display refuses a new mapping while a button is held down; the window must not
    // claim a swap it did not make.
    void refusedSwapChangesNothing()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Diagnose& window = w->findChild<Diagnostics*>()->ShowDiagnose();
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}), 0);
        Q_EMIT window.SSCommand2->Click();
        QCOMPARE(firstThreeButtons(), QStringLiteral("1 2 3"));
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(window.SSCommand2->Caption(), QStringLiteral("Swap mouse buttons"));
        QCOMPARE(window.Swb->text(), QStringLiteral("Mouse state normal"));
    }

    void questionModeSwapsNothing()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Diagnose& window = w->findChild<Diagnostics*>()->ShowDiagnose();
        w->SetMousePointer(Quillet::PointerQuestion);
        QTest::mouseClick(window.SSCommand2, Qt::LeftButton);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(firstThreeButtons(), QStringLiteral("1 2 3"));
        QCOMPARE(window.SSCommand2->Caption(), QStringLiteral("Swap mouse buttons"));
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_MouseSwap)
#include "tst_mouseswap.moc"
