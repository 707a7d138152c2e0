// The About, Help and copyright windows opened from their menu items.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "info/InfoWindow.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Twips.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Triggers the menu action, then looks among the editor's children for an InfoWindow with the
// given object name. Null stands for both a missing and a hidden window. The action name must
// exist, because the found pointer is used at once.
InfoWindow* shown(Quillet& w, const QString& item, const QString& window)
{
    w.findChild<QAction*>(item)->trigger();
    auto* win = w.findChild<InfoWindow*>(window);
    return win && win->isVisible() ? win : nullptr;
}

// Collects label texts in child order. SSPanel objects are passed over, so panel captions cannot
// turn up as the first line that window() compares.
QStringList labelTexts(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* l : window.findChildren<QLabel*>())
        if (!qobject_cast<const SSPanel*>(l) && !l->text().isEmpty())
            texts << l->text();
    return texts;
}

} // namespace

// QtTest calls each slot by itself, and window() once for each row of window_data(). Each run
// starts its own editor, so no window is carried over from an earlier row.
class tst_InfoWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The item and window columns hold object names for findChild, not visible texts. Help has two
    // rows because two menu items open it. An empty firstLine, as for Copy, switches off the
    // first-line check.
    void window_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("twips");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("firstLine");

        QTest::newRow("About") << "mnuHelpAbout"
                               << "About"
                               << "Quillet '97 - About..." << QSize(4755, 4365) << true << "Quillet '97";
        QTest::newRow("AboutQM") << "mnuNetAbout"
                                 << "AboutQM"
                                 << "Quillet '97 - About QuilletMail" << QSize(4635, 4335) << true << "QuilletMail";
        QTest::newRow("AboutQW") << "mnuInternetAbout"
                                 << "AboutQW"
                                 << "Quillet '97 - About QuilletWeb..." << QSize(4260, 2505) << true
                                 << "QuilletWeb 1.6";
        QTest::newRow("Help from the Help menu")
            << "mnuHelpHelp"
            << "Help"
            << "Quillet '97 - Help" << QSize(4035, 4035) << true << "Please refer to Help.Doc for online help.";
        QTest::newRow("Help from the Internet menu")
            << "mnuInternetHelp"
            << "Help"
            << "Quillet '97 - Help" << QSize(4035, 4035) << true << "Please refer to Help.Doc for online help.";
        QTest::newRow("Copy") << "mnuHelpCopy"
                              << "Copy"
                              << "Quillet '97 - Copyright notice" << QSize(3645, 4365) << false << "";
    }

    void window()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QSize, twips);
        QFETCH(bool, panel);
        QFETCH(QString, firstLine);

        auto w = startEditor();
        // The QPointer turns null if closing deletes the window, so the reopening check below
        // never compares with a stale address.
        QPointer<InfoWindow> win = shown(*w, item, window);
        QVERIFY(win);
        QCOMPARE(win->windowTitle(), caption);
        QCOMPARE(win->size(), TwipsRect(0, 0, twips.width(), twips.height()).size());
        QVERIFY(!(win->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(win->SSPanel1 != nullptr, panel);
        // value(0) yields an empty string when the window has no labels, so that case fails the
        // comparison instead of reading past the list.
        if (!firstLine.isEmpty())
            QCOMPARE(labelTexts(*win).value(0), firstLine);
        // Every label fits inside the window.
        for (const QLabel* l : win->findChildren<QLabel*>())
            QVERIFY2(win->rect().contains(QRect(l->mapTo(win.data(), QPoint()), l->size())),
                     qPrintable(l->objectName()));

        QCOMPARE(win->SSCommand1->Caption(), QStringLiteral("OK"));
        QTest::mouseClick(win->SSCommand1, Qt::LeftButton);
        QVERIFY(!win->isVisible());
        QCOMPARE(shown(*w, item, window), win.data());
        // After two openings there must still be one child of this name: OK hides the window, and
        // the menu item shows that same object again.
        QCOMPARE(w->findChildren<InfoWindow*>(window).size(), 1);
    }

    void helpFromBothMenusIsOneWindow()
    {
        auto w = startEditor();
        InfoWindow* fromHelp = shown(*w, QStringLiteral("mnuHelpHelp"), QStringLiteral("Help"));
        QVERIFY(fromHelp);
        // The window is closed first, so that the second menu item has to show it again. Left
        // open, it would pass even if that item did nothing.
        QTest::mouseClick(fromHelp->SSCommand1, Qt::LeftButton);
        QCOMPARE(shown(*w, QStringLiteral("mnuInternetHelp"), QStringLiteral("Help")), fromHelp);
    }

    void copyrightNoticeSaysWhatTheProgramIs()
    {
        auto w = startEditor();
        InfoWindow* win = shown(*w, QStringLiteral("mnuHelpCopy"), QStringLiteral("Copy"));
        // The line break between labels keeps a phrase from matching across two of them: each text
        // searched for must stand within one label.
        const QString all = labelTexts(*win).join(u'\n');
        QVERIFY(all.contains(QStringLiteral("copyright law and international treaties")));
        QVERIFY(all.contains(QStringLiteral("GNU General Public License, version 3 or any later version")));
        QVERIFY(all.contains(QStringLiteral("trademark")));
        QVERIFY(all.contains(QStringLiteral("Quillet '97 - Copyright \u00A9 Quillet developers")));
        QVERIFY(all.contains(QStringLiteral("QuilletMail - Copyright \u00A9 Quillet developers")));
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(tst_InfoWindows)
#include "tst_infowindows.moc"
