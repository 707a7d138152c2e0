// The main window as a user first meets it: start-up, layout, menus, shut-down.
#include "TestSupport.h"

#include "app/FileCommands.h"
#include "app/Quillet.h"
#include "app/Welcome.h"
#include "compose/Composition.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Twips.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

class tst_MainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test, so the home exists before any editor is
    // built. It is not renewed between tests or rows, so files written by one remain for the next.
    void initTestCase() { m_home = std::make_unique<TempHome>(); }

    // The editor is built but hidden until the welcome window is dismissed, so the first half
    // checks state that is set before the main window is ever shown. The second half dismisses the
    // welcome window and expects the two to change places.
    void startsBehindTheWelcomeWindow()
    {
        // Must exist before MakeEditor, because a box can be raised while the editor is being
        // built, as resolutionWarning shows. The check on boxes.asked below then proves that
        // typical facts raise none.
        ScriptedMsgBoxes boxes;
        const auto editor = MakeEditor(typicalFacts());
        Quillet& window = *editor;
        QVERIFY(!window.isVisible());
        QVERIFY(window.welcome()->isVisible());
        // windowState() keeps the maximised flag even while the window is hidden, so this can be
        // checked before the first show. It is a bit test, so other state flags do not matter.
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        QCOMPARE(window.Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QCOMPARE(window.CMDialog1->FileName, QStringLiteral("Untitled.Qlt"));
        QCOMPARE(window.MousePointer(), Quillet::PointerDefault);
        QVERIFY(!window.Modified());
        QCOMPARE(window.SSPanel4->Caption(), QStringLiteral("0"));
        QCOMPARE(window.Panel->Caption(), QStringLiteral("Welcome to Quillet '97"));
        QCOMPARE(window.Label6->text(), QStringLiteral("Times New Roman"));
        QCOMPARE(window.Text1->FontName(), QStringLiteral("Times New Roman"));
        QCOMPARE(window.Text1->FontSize(), 12.0);
        // The expected text is built with the system locale, so day and month names follow the
        // machine that runs the test. The four spaces after the weekday and the missing space
        // after the comma are part of the format and must match exactly.
        QCOMPARE(window.SSPanel3->Caption(),
                 QLocale::system().toString(QDate::currentDate(), QStringLiteral("dddd    MMMM d,yyyy")));
        QVERIFY(boxes.asked.isEmpty());

        // Emitting the signal runs the connected handlers directly, with no mouse event, so the
        // result does not depend on focus or pointer position.
        Q_EMIT window.welcome()->SSCommand1->Click();
        QVERIFY(!window.welcome()->isVisible());
        QVERIFY(window.isVisible());
    }

    // Closing the welcome window by its title bar must have the same effect as its button.
    // Otherwise the editor would stay hidden with no window left to bring it up.
    void welcomeCloseBoxLeadsToTheEditor()
    {
        const auto editor = MakeEditor(typicalFacts());
        Quillet& window = *editor;
        window.welcome()->close();
        QVERIFY(window.isVisible());
        QVERIFY(!window.welcome()->isVisible());
    }

    // The low byte of version is the major number and the next byte the minor one: 0x3303 gives 3
    // and 0x33 = 51, hence 3.51, and 0x0A04 gives 4 and 10, hence 4.10. Only 4.00 is reported as
    // Windows '95; the 4.10 row shows that a major number of 4 is not enough. The last row sets
    // bits in the high word and still expects '95, so those bits must be masked off before
    // comparing.
    void welcomeSystemLines_data()
    {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<quint32>("processor");
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("cpu");
        const QString w95 = QStringLiteral("O/S detected as Microsoft Windows '95");
        const QString nt = QStringLiteral("O/S detected as Microsoft Windows NT");
        QTest::newRow("4.00") << 0x0004u << 586u << w95 << QStringLiteral("CPU detected as 586");
        QTest::newRow("3.51") << 0x3303u << 486u << nt << QStringLiteral("CPU detected as 486");
        QTest::newRow("4.10") << 0x0A04u << 586u << nt << QStringLiteral("CPU detected as 586");
        QTest::newRow("5.00") << 0x0005u << 8664u << nt << QStringLiteral("CPU detected as 8664");
        QTest::newRow("high word ignored") << 0xC0000004u << 386u << w95 << QStringLiteral("CPU detected as 386");
    }
    // Starts from typical facts and replaces just the two under test. QTEST compares with the
    // named column of the current row, so the expected texts need no QFETCH.
    void welcomeSystemLines()
    {
        QFETCH(quint32, version);
        QFETCH(quint32, processor);
        SystemFacts facts = typicalFacts();
        facts.version = version;
        facts.processorType = processor;
        const auto editor = MakeEditor(facts);
        Quillet& window = *editor;
        QTEST(window.welcome()->Label3->text(), "os");
        QTEST(window.welcome()->Label4->text(), "cpu");
    }

    // The welcome window's lines are designed as single lines of fixed width.
    void welcomeLinesFitTheirWidth_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Label1", "Label2", "Label6", "Label8", "Label5", "Label3", "Label4", "Label7"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void welcomeLinesFitTheirWidth()
    {
        QFETCH(QString, name);
        const auto editor = MakeEditor(typicalFacts());
        Quillet& window = *editor;
        auto* label = window.welcome()->findChild<QLabel*>(name);
        QVERIFY(label);
        // An empty text has no width and would pass the measurement below without proving
        // anything.
        QVERIFY(!label->text().isEmpty());
        // Measures the text in the label's own font, in pixels, against the label's width. The
        // outcome therefore depends on the fonts present on the machine; on failure the offending
        // text is printed.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
    }

    // The warning belongs to 640x480 alone and is not a "smaller than 800x600" test: 640x400 is
    // smaller still and expects no box. That row also shows that the height has to be compared as
    // well as the width.
    void resolutionWarning_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("warned");
        QTest::newRow("640x480") << 640 << 480 << true;
        QTest::newRow("800x600") << 800 << 600 << false;
        QTest::newRow("1024x768") << 1024 << 768 << false;
        QTest::newRow("640x400") << 640 << 400 << false;
    }
    // Checks both the resolution shown in the welcome window and the warning box, including the
    // moment at which the box appears.
    void resolutionWarning()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, warned);
        SystemFacts facts = typicalFacts();
        // The facts carry the screen size in twips, at 15 to the pixel: 640 x 480 becomes 9600 x
        // 7200. The welcome window must turn this back into pixels for its "640 x 480" text.
        facts.screenWidthTwips = width * 15;
        facts.screenHeightTwips = height * 15;
        // Starts as true so that the order check at the end can pass only if the responder ran and
        // found no visible welcome window.
        bool welcomeShownAtBox = true;
        ScriptedMsgBoxes boxes;
        // Set after boxes is constructed so that this responder is the one in force. It has to
        // append each request itself, since the checks below read boxes.asked. It captures locals
        // by reference, which works because they are declared before the editor and so outlive it.
        SetMsgBoxResponder([&](const MsgBoxRequest& r) {
            boxes.asked.append(r);
            // One list: iterators of two separate calls' lists would not belong together.
            const QWidgetList windows = QApplication::topLevelWidgets();
            // Looks for the welcome window by object name among all top-level widgets, because the
            // box is raised inside MakeEditor, before the test holds any pointer to the editor.
            welcomeShownAtBox = std::any_of(windows.cbegin(), windows.cend(), [](QWidget* w) {
                return w->objectName() == QLatin1String("Welcome") && w->isVisible();
            });
            return MsgResult::OK;
        });
        const auto editor = MakeEditor(facts);
        Quillet& window = *editor;
        QCOMPARE(window.welcome()->Res->text(), QStringLiteral("%1 x %2").arg(width).arg(height));
        // The box has already been answered by the time MakeEditor returns, so the count can be
        // checked at once. It also guards the asked[0] accesses below, as a failed QCOMPARE leaves
        // the function.
        QCOMPARE(boxes.asked.size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(boxes.asked[0].text,
                     QStringLiteral("Screen resolution is currently 640x480 but Quillet '97 was designed to run "
                                    "at 800x600. Please adjust these settings from Windows."));
            QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Screen warning"));
            QCOMPARE(boxes.asked[0].style, 32);
            QVERIFY2(!welcomeShownAtBox, "the warning comes before the welcome window");
        }
    }

    // No label of any window reads its text as markup: they show paths, font names,
    // settings and system facts.
    void everyLabelIsPlainText()
    {
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        // Opens the further windows first, so that labels created only when a window is first used
        // are also examined. A newly added window needs its action in this list, or its labels may
        // be missed.
        for (QAction* a :
             {w->mnuHelpDiagnose, w->mnuHelpAbout, w->mnuHelpHelp, w->mnuHelpCopy, w->mnuNetAbout, w->mnuInternetAbout,
              w->mnuInternetHelp, w->mnuInternetHead, w->mnuInternetHyper, w->mnuInternetTarget, w->mnuInternetImg,
              w->mnuInternetBack, w->mnuOptionsAdvanced, w->mnuEditInschr})
            a->trigger();
        Q_EMIT w->SSCommand13->Click();
        QStringList rich;
        int labels = 0;
        // The list covers hidden top-level widgets as well as visible ones, and findChildren
        // searches each of them to any depth.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QLabel* label : top->findChildren<QLabel*>()) {
                if (!label->pixmap().isNull())
                    continue; // a picture
                ++labels;
                if (label->textFormat() != Qt::PlainText)
                    rich << top->objectName() + QLatin1Char('.') + label->objectName();
            }
        }
        // Guards against an empty pass: if the windows failed to open, few labels would be found
        // and none would be wrong.
        QVERIFY(labels > 50);
        QVERIFY2(rich.isEmpty(), qPrintable(rich.join(QLatin1String(", "))));
    }

    // The fixed tool windows ask the window manager for their own title-bar buttons: no
    // minimise, no maximise (Customise alone has a minimise button).
    void fixedToolWindowsOfferNoMinimiseOrMaximise()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        for (QAction* a :
             {w->mnuHelpDiagnose, w->mnuHelpAbout, w->mnuHelpHelp, w->mnuHelpCopy, w->mnuNetAbout, w->mnuInternetAbout,
              w->mnuInternetHelp, w->mnuInternetHead, w->mnuInternetHyper, w->mnuInternetTarget, w->mnuInternetImg,
              w->mnuInternetBack, w->mnuOptionsAdvanced, w->mnuEditInschr})
            a->trigger();
        Q_EMIT w->SSCommand13->Click();
        QStringList checked;
        QStringList wrong;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Only windows that are really open are judged. The main window and the welcome window
            // are left out, as the rule is for the tool windows alone.
            if (!top->isVisible() || top == w.get() || top->objectName() == QLatin1String("Welcome"))
                continue;
            checked << top->objectName();
            const Qt::WindowFlags flags = top->windowFlags();
            if (!(flags & Qt::CustomizeWindowHint) ||
                (flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)))
                wrong << top->objectName();
        }
        // These two names prove that windows were opened and examined. Without them an empty list
        // would also have nothing wrong in it. On failure the names that were found are printed.
        QVERIFY2(checked.contains(QStringLiteral("Diagnose")), qPrintable(checked.join(QLatin1Char(' '))));
        QVERIFY2(checked.contains(QStringLiteral("Printme")), qPrintable(checked.join(QLatin1Char(' '))));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    }

    // Rebuilds the expected list from the font database and compares it with the menu entry by
    // entry, so order counts as well as content. None of the entries may be checked at start-up.
    void fontNameMenuListsEveryScreenFont()
    {
        auto window = startEditor();
        // Once each, by family name: Qt names a family of several foundries once per foundry.
        QStringList fonts;
        for (QString family : QFontDatabase::families()) {
            // Strips a foundry suffix at the end of the name: "Courier [Adobe]" becomes "Courier".
            // A second foundry's entry then gives the same name and is dropped, while the order of
            // first appearance is kept.
            family.remove(QRegularExpression(QStringLiteral(" \\[[^\\]]*\\]$")));
            if (!fonts.contains(family))
                fonts << family;
        }
        // The menu holds at least one entry even when there are no fonts, hence the lower limit of
        // 1. In that case the loop below runs no times and the text of the lone entry is not
        // checked.
        QCOMPARE(window->mnuFontName.size(), std::max<qsizetype>(1, fonts.size()));
        QCOMPARE(window->mnuFontsName->actions().size(), window->mnuFontName.size());
        for (qsizetype i = 0; i < fonts.size(); ++i) {
            QCOMPARE(window->mnuFontName[i]->text(), fonts[i]);
            // The index property must equal the entry's position in mnuFontName, so the two have
            // to stay in step if the list is ever sorted or filtered differently.
            QCOMPARE(window->mnuFontName[i]->property("index").toInt(), int(i));
            QVERIFY(!window->mnuFontName[i]->isChecked());
        }
    }

    // Each row names a menu by object name and lists its items in order. "-" stands for a
    // separator, and the ampersands are part of the expected text because QAction::text() keeps
    // the mnemonic marks.
    void menuItems_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("File") << "mnuFile"
                              << QStringList{"&New",
                                             "&Open",
                                             "&Close",
                                             "-",
                                             "&Save",
                                             "S&ave As",
                                             "&Export...",
                                             "-",
                                             "&Print",
                                             "-",
                                             "E&xit",
                                             "-",
                                             "Recently opened file"};
        QTest::newRow("Edit")
            << "mnuEdit"
            << QStringList{
                   "&Undo",  "&Cut", "C&opy", "&Paste", "Select &all", "-", "&Insert time/date", "Insert c&haracter...",
                   "&Delete"};
        QTest::newRow("Search") << "mnuSearch" << QStringList{"&Check spelling..."};
        QTest::newRow("View") << "mnuView"
                              << QStringList{"Text colour &blue",
                                             "Text colour &red",
                                             "Text colour &green",
                                             "-",
                                             "Background colour b&lue",
                                             "Background colour r&ed",
                                             "Background colour g&reen",
                                             "-",
                                             "Reset &all"};
        QTest::newRow("Fonts") << "mnuFonts" << QStringList{"&Type", "&Size", "&Name"};
        QTest::newRow("Type") << "mnuFontsType" << QStringList{"&Bold", "&Italic", "&Underline", "&Refresh"};
        QTest::newRow("Size") << "mnuFontsSize"
                              << QStringList{"10", "12", "14", "20", "30", "40", "72", "&Toolbar selected"};
        QTest::newRow("Options") << "mnuOptions"
                                 << QStringList{"&Show toolbar", "&Hide toolbar", "&Advanced toolbar..."};
        QTest::newRow("Networking") << "mnuNet" << QStringList{"&QuilletMail system", "&About QuilletMail..."};
        QTest::newRow("Internet") << "mnuInternet"
                                  << QStringList{"&New HTML document",
                                                 "&Open HTML document",
                                                 "Sa&ve HTML document",
                                                 "-",
                                                 "Change &background...",
                                                 "Insert &image...",
                                                 "Insert &paragraph",
                                                 "Insert &heading...",
                                                 "Insert h&ypertext link...",
                                                 "Insert hypertext &target...",
                                                 "Insert &line",
                                                 "-",
                                                 "&About QuilletWeb...",
                                                 "H&elp"};
        QTest::newRow("Help") << "mnuHelp"
                              << QStringList{"&About...", "&Help", "-", "&System diagnostics", "&Copyright notice"};
    }
    // findChild searches to any depth, so the submenus such as mnuFontsType are found in the same
    // way as the menus on the bar. Separators are turned into "-" to keep their places in the
    // comparison.
    void menuItems()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        auto window = startEditor();
        auto* m = window->findChild<QMenu*>(menu);
        QVERIFY(m);
        QStringList captions;
        for (QAction* a : m->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, items);
    }

    void menuBarOrder()
    {
        auto window = startEditor();
        QStringList captions;
        for (QAction* a : window->menuBar()->actions())
            captions << a->text();
        QCOMPARE(captions, (QStringList{"&File", "&Edit", "&Search", "&View", "Fon&ts", "&Options", "&Networking",
                                        "&Internet", "&Help"}));
    }

    // The checked entries agree with the other start-up values: size 12 matches the 12.0 font size
    // of Text1, and Refresh matches the text of Combo4. An empty shortcut column means that the
    // action must have none.
    void menuStates_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("cut") << "mnuEditCut"
                             << "Ctrl+X" << false << true;
        QTest::newRow("copy") << "mnuEditCopy"
                              << "Ctrl+C" << false << true;
        QTest::newRow("paste") << "mnuEditPaste"
                               << "Ctrl+V" << false << true;
        QTest::newRow("bold") << "mnuFontsTypeBold"
                              << "Ctrl+B" << false << true;
        QTest::newRow("italic") << "mnuFontsTypeItalic"
                                << "Ctrl+I" << false << true;
        QTest::newRow("underline") << "mnuFontsTypeUnder"
                                   << "Ctrl+U" << false << true;
        QTest::newRow("refresh") << "mnuFontsTypeRefresh"
                                 << "Ctrl+R" << true << true;
        QTest::newRow("size 12") << "mnuFontsSize12"
                                 << "" << true << true;
        QTest::newRow("size 10") << "mnuFontsSize10"
                                 << "" << false << true;
        QTest::newRow("toolbar selected") << "mnuFontsSizeToolbar"
                                          << "" << false << true;
        QTest::newRow("recent") << "mnuFileRecent"
                                << "" << false << false;
        QTest::newRow("undo") << "mnuEditUndo"
                              << "" << false << true;
    }
    void menuStates()
    {
        QFETCH(QString, item);
        auto window = startEditor();
        auto* a = window->findChild<QAction*>(item);
        QVERIFY(a);
        // toString() gives the portable form by default, so "Ctrl+X" is expected on every
        // platform, and an action without a shortcut gives an empty string.
        QTEST(a->shortcut().toString(), "shortcut");
        QTEST(a->isChecked(), "checked");
        QTEST(a->isEnabled(), "enabled");
    }

    // Rows run from left to right on screen, while the number is part of the control's name and
    // follows no such order. Buttons are 615 twips wide but mostly 600 apart, so neighbours
    // overlap by 15; a step of 720, as from 3360 to 4080, opens a gap between groups. The trailing
    // spaces in "Save " and "Adv " are part of the captions, and the first also keeps its row name
    // distinct from "Save".
    void toolbarButtons_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("caption");
        const struct {
            int n, left;
            const char* caption;
        } rows[] = {{12, 360, "New"},     {1, 960, "Open"},    {2, 1560, "Close"}, {3, 2160, "Save "},
                    {4, 2760, "Save"},    {13, 3360, "Print"}, {5, 4080, "Cut"},   {6, 4680, "Copy"},
                    {7, 5280, "Paste"},   {11, 5880, "Undo"},  {9, 6600, "Diag"},  {10, 7200, "Date"},
                    {8, 7800, "Help"},    {15, 8400, "Adv "},  {16, 9120, "Bold"}, {17, 9720, "Italic"},
                    {18, 10440, "Spell"}, {19, 11040, "Mail"}};
        for (const auto& r : rows)
            QTest::newRow(r.caption) << r.n << r.left << QString::fromLatin1(r.caption);
    }
    void toolbarButtons()
    {
        QFETCH(int, number);
        QFETCH(int, left);
        auto window = startEditor();
        auto* button = window->findChild<SSCommand*>(QStringLiteral("SSCommand%1").arg(number));
        QVERIFY(button);
        // ToolbarButton must return the very control that carries the number in its object name,
        // so its lookup goes by number and not by position on the bar.
        QCOMPARE(button, window->ToolbarButton(number));
        QTEST(button->Caption(), "caption");
        QCOMPARE(button->geometry(), TwipsRect(left, 0, 615, 615));
        QVERIFY(!button->Picture().isNull());
        // isVisible() is true only if the parents are showing too, so this also relies on
        // startEditor having brought the main window up.
        QVERIFY(button->isVisible());
    }

    // The text column is the selection at start-up, and it has to agree with the state elsewhere:
    // 12 is the initial font size, and "Refresh" is the style checked in the menu.
    void comboRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("size") << "Combo1" << TwipsRect(120, 720, 1215, 315) << "12"
                              << QStringList{"8",  "10", "12", "14", "18", "20", "24", "28", "30", "34", "38",
                                             "40", "44", "48", "50", "54", "58", "60", "64", "68", "70", "72"};
        QTest::newRow("toolbar") << "Combo2" << TwipsRect(1440, 720, 1695, 315) << "Toolbar shown"
                                 << QStringList{"Toolbar shown", "Toolbar hidden"};
        QTest::newRow("format") << "Combo3" << TwipsRect(3240, 720, 1935, 315) << "Working"
                                << QStringList{"Working", "Save file type as .Qlt", "Export..."};
        QTest::newRow("style") << "Combo4" << TwipsRect(5280, 720, 1215, 315) << "Refresh"
                               << QStringList{"Bold", "Italic", "Underline", "Refresh"};
        QTest::newRow("background") << "Combo5" << TwipsRect(6600, 720, 1815, 315) << "Reset all"
                                    << QStringList{"Background colour blue", "Background colour red",
                                                   "Background colour green", "Reset all"};
        QTest::newRow("text colour") << "Combo6" << TwipsRect(8520, 720, 1575, 315) << "Reset all"
                                     << QStringList{"Text colour blue", "Text colour red", "Text colour green",
                                                    "Reset all"};
    }
    // Compares the whole item list, so an added, missing or reordered entry fails even if the
    // current text is still right.
    void comboRow()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        auto window = startEditor();
        auto* combo = window->findChild<QComboBox*>(name);
        QVERIFY(combo);
        QTEST(combo->geometry(), "place");
        QTEST(combo->currentText(), "text");
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        QCOMPARE(list, items);
    }

    // The last four controls exist but must stay hidden. Their rows still fix a position, so
    // hiding a control does not free it from the layout.
    void placesOfTheOtherControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Text1") << "Text1" << TwipsRect(120, 1080, 11775, 5775) << true;
        QTest::newRow("Label6") << "Label6" << TwipsRect(10080, 720, 1935, 255) << true;
        QTest::newRow("SSPanel1") << "SSPanel1" << TwipsRect(120, 6960, 11775, 615) << true;
        QTest::newRow("SSPanel2") << "SSPanel2" << TwipsRect(240, 120, 3615, 375) << true;
        QTest::newRow("SSPanel3") << "SSPanel3" << TwipsRect(3960, 120, 3855, 375) << true;
        QTest::newRow("SSPanel4") << "SSPanel4" << TwipsRect(7920, 120, 3615, 375) << true;
        QTest::newRow("Panel") << "Panel" << TwipsRect(120, 7650, 11775, 285) << true;
        QTest::newRow("SSCommand14") << "SSCommand14" << TwipsRect(11400, 1200, 30, 30) << true;
        QTest::newRow("Text2") << "Text2" << TwipsRect(0, 2520, 495, 495) << false;
        QTest::newRow("Label1") << "Label1" << TwipsRect(0, 1200, 255, 255) << false;
        QTest::newRow("Label666") << "Label666" << TwipsRect(0, 1800, 135, 375) << false;
        QTest::newRow("Label999") << "Label999" << TwipsRect(0, 120, 255, 375) << false;
    }
    void placesOfTheOtherControls()
    {
        QFETCH(QString, name);
        auto window = startEditor();
        auto* w = window->findChild<QWidget*>(name);
        QVERIFY(w);
        QTEST(w->geometry(), "place");
        QTEST(w->isVisible(), "shown");
    }

    // The controls have fixed places and no layout may move or shrink them. At 15 twips to the
    // pixel Text1 is 785 pixels wide, more than the 500 given to the window, so a layout that
    // followed the window would show up here.
    void resizingMovesNothing()
    {
        auto window = startEditor();
        const QRect before = window->Text1->geometry();
        // The window starts maximised, so it is returned to its normal state before a size is set.
        window->showNormal();
        window->resize(500, 400);
        QCOMPARE(window->Text1->geometry(), before);
        QCOMPARE(window->SSPanel1->geometry(), TwipsRect(120, 6960, 11775, 615));
    }

    void exitWithoutChangesAsksNothing()
    {
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->mnuFileExit->trigger();
        QVERIFY(!window->isVisible());
        QVERIFY(boxes.asked.isEmpty());
    }

    // Covers the three answers to the save question: Cancel keeps the window and writes nothing,
    // No closes without writing, and Yes writes and then closes. The answers travel as int and are
    // cast back to MsgResult in the test.
    void exitWithChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("Cancel") << int(MsgResult::Cancel) << false << false;
        QTest::newRow("No") << int(MsgResult::No) << true << false;
        QTest::newRow("Yes") << int(MsgResult::Yes) << true << true;
    }
    void exitWithChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        // The answer is part of the file name because the home is shared by all rows. With one
        // common name, a file left by the Yes row could make another row's exists() check
        // misleading.
        const QString target = m_home->path(QStringLiteral("exit-%1.Qlt").arg(answer));
        ScriptedMsgBoxes boxes;
        boxes.answer(MsgResult(answer));
        ScriptedFileDialogs dialogs;
        // A path is scripted for every row, including those that should not save. If Cancel or No
        // did lead to a save, the file would appear and the written check would fail.
        dialogs.answer(target);
        auto window = startEditor();
        dialogs.installIn(*window);
        window->Text1->SetText(QStringLiteral("draft"));
        window->close();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 51);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 - Untitled"));
        QCOMPARE(!window->isVisible(), closed);
        QCOMPARE(QFile::exists(target), written);
        // The saved bytes end in a carriage return and line feed that the text itself does not
        // have, so saving adds a line end after the last line.
        if (written)
            QCOMPARE(readBytes(target), QByteArray("draft\r\n"));
        // After Cancel the text must be intact and still count as modified, so that the next
        // attempt to close asks again.
        if (!closed) {
            QCOMPARE(window->Text1->Text(), QStringLiteral("draft"));
            QVERIFY(window->Modified());
        }
    }

    // Answering Yes is not enough to close: if the save dialog is then cancelled, nothing has been
    // saved, and closing would lose the draft. The nullopt answer plays the cancelled dialog, and
    // the last check makes sure that it was a save dialog and was asked once.
    void exitYesThenCancelledSaveDialogKeepsRunning()
    {
        ScriptedMsgBoxes boxes;
        boxes.answer(MsgResult::Yes);
        ScriptedFileDialogs dialogs;
        dialogs.answer(std::nullopt);
        auto window = startEditor();
        dialogs.installIn(*window);
        window->Text1->SetText(QStringLiteral("draft"));
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY(dialogs.asked[0].save);
    }

private:
    // Empty until initTestCase fills it, and released with the test object after the last test.
    std::unique_ptr<TempHome> m_home;
};

// Supplies main(), which creates the QApplication before the test object, so widgets and fonts can
// be used from initTestCase onwards. The .moc include after it is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
