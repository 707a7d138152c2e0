// Character formatting from every entry point: the Fonts menu, its shortcut keys, the
// style and size boxes, the toolbar's Bold and Italic buttons, the font-name menu and label.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// The CR LF in the middle means a comparison of the whole text also notices a formatting command
// that alters line ends.
const QString kText = QStringLiteral("Some words of a document\r\nover two lines");

// Starts an editor in a state where real key events work: the window is active, the text box has
// the focus and holds kText. It returns null when the window does not become active in time, so
// callers check the result with QVERIFY before they use it.
std::unique_ptr<Quillet> startShown()
{
    auto w = startEditor();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    w->Text1->SetText(kText);
    // Setting the text marks the document as modified. Clearing the marker here lets Untouched
    // notice a formatting command that sets it again.
    w->SetModified(false);
    w->Text1->setFocus();
    return w;
}

// Chooses an entry from a box's open list with the keyboard, as a user does.
void chooseFromList(QComboBox* combo, const QString& entry)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // Only the highlight moves here. The Return key that follows is what makes the box close its
    // list and report the choice, and it does so even when the entry is the one already shown,
    // which the "twice" rows rely on. The entry must be in the box, since findText() gives -1 for
    // others and no row is highlighted.
    view->setCurrentIndex(combo->model()->index(combo->findText(entry), 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// Finds a Fonts menu action by its object name, not by its visible text. A caption outside the
// table is taken as a size, so "40" looks up mnuFontsSize40. The result is null when no action has
// that name, and run() uses it at once, so a step may only name an item that exists.
QAction* menuItem(const Quillet& w, const QString& caption)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("Bold"), QStringLiteral("mnuFontsTypeBold")},
        {QStringLiteral("Italic"), QStringLiteral("mnuFontsTypeItalic")},
        {QStringLiteral("Underline"), QStringLiteral("mnuFontsTypeUnder")},
        {QStringLiteral("Refresh"), QStringLiteral("mnuFontsTypeRefresh")},
        {QStringLiteral("Toolbar"), QStringLiteral("mnuFontsSizeToolbar")},
    };
    return w.findChild<QAction*>(names.value(caption, QStringLiteral("mnuFontsSize") + caption));
}

// Runs one step "entry:what": menu (a Fonts menu item), key (its Ctrl shortcut typed into
// the focused text box), box (an entry of the style or size box), button (a toolbar button).
void run(Quillet& w, const QString& step)
{
    const QString entry = step.section(QLatin1Char(':'), 0, 0);
    // This takes everything after the first colon, so "menu:Bold" splits into "menu" and "Bold".
    const QString what = step.section(QLatin1Char(':'), 1);
    if (entry == QLatin1String("menu")) {
        menuItem(w, what)->trigger();
    } else if (entry == QLatin1String("key")) {
        static const QHash<QString, Qt::Key> keys{{QStringLiteral("Bold"), Qt::Key_B},
                                                  {QStringLiteral("Italic"), Qt::Key_I},
                                                  {QStringLiteral("Underline"), Qt::Key_U},
                                                  {QStringLiteral("Refresh"), Qt::Key_R}};
        // An earlier step may have left the focus elsewhere, as "box:Italic" before
        // "key:Underline" can, and the shortcut is meant to be typed in the text box.
        w.Text1->setFocus();
        QTest::keyClick(w.Text1, keys.value(what), Qt::ControlModifier);
    } else if (entry == QLatin1String("box")) {
        // The style box is searched first and the size box takes whatever it lacks: "Italic" is
        // found in Combo4, while "12" is not and goes to Combo1. This works as long as the two
        // lists share no entry.
        chooseFromList(w.Combo4->findText(what) >= 0 ? w.Combo4 : w.Combo1, what);
    } else if (entry == QLatin1String("button")) {
        // The button's signal is emitted directly, so this covers what the window does on a click
        // and not the mouse handling of the button. Any name other than Bold means SSCommand17.
        Q_EMIT(what == QLatin1String("Bold") ? w.SSCommand16 : w.SSCommand17)->Click();
    } else {
        // QFAIL records the failure and returns from run() only. The calling test goes on with its
        // next step but is still reported as failed.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// Gives the styles that are on as letters in the fixed order B, I, U, whatever order they were
// applied in. Italic followed by Bold reads "BI", and plain text gives an empty string.
QString styles(const TextBox& box)
{
    QString s;
    if (box.FontBold())
        s += QLatin1Char('B');
    if (box.FontItalic())
        s += QLatin1Char('I');
    if (box.FontUnderline())
        s += QLatin1Char('U');
    return s;
}

// Lists the checked items in menu order, without the ampersands that mark their access keys.
// Returning the whole list lets one comparison catch a missing check mark as well as a second one
// left behind.
QStringList checked(const QMenu* menu)
{
    QStringList names;
    for (const QAction* a : menu->actions())
        if (a->isChecked())
            names << a->text().remove(QLatin1Char('&'));
    return names;
}

// What formatting must never change.
struct Untouched {
    // Takes the snapshot, so it must be created after the test has set its text and cleared the
    // marker, and before the first step under test.
    explicit Untouched(const Quillet& w)
        : text(w.Text1->Text())
        , wordCount(w.SSPanel4->Caption())
        , modified(w.Modified())
    {
    }
    // The comparisons return from verify() on a mismatch, not from the test that called it. Tests
    // therefore call it last, where nothing depends on its outcome.
    void verify(const Quillet& w) const
    {
        QCOMPARE(w.Text1->Text(), text);
        QCOMPARE(w.SSPanel4->Caption(), wordCount);
        QCOMPARE(w.Modified(), modified);
    }
    QString text;
    QString wordCount;
    bool modified;
};

// Records the window's pointer each time the text box's font changes.
class PointerWatch : public QObject {
public:
    // Watches from construction on, so the pointer a test starts with must be set before. It keeps
    // a reference to the window and must not outlive it; declared after the window in the same
    // scope, it is destroyed first.
    PointerWatch(Quillet& w)
        : m_w(w)
    {
        w.Text1->installEventFilter(this);
    }
    QList<int> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt delivers this event while the font is being set, so the pointer read here is the one
        // in force during the change and not the one restored afterwards. Setting a font equal to
        // the present one sends no such event.
        if (event->type() == QEvent::FontChange)
            seen << m_w.MousePointer();
        // Returning false passes every event on, so the text box behaves as it would without the
        // watch.
        return false;
    }

private:
    Quillet& m_w;
};

// The events a real double click brings: the second press comes before the double click.
void doubleClick(QWidget* widget)
{
    QTest::mousePress(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
    QTest::mousePress(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

// Finds a Name submenu entry that will really change the font. Texts with an ampersand are passed
// over because an action's text uses that character for access keys, so it need not equal the
// family name the tests compare it with. Null means there is no such entry.
QAction* otherFont(const Quillet& w)
{
    for (QAction* a : w.mnuFontName)
        if (a->text() != w.Text1->FontName() && !a->text().contains(QLatin1Char('&')))
            return a;
    return nullptr;
}

QStringList captions(const QList<QAction*>& items)
{
    QStringList names;
    for (const QAction* a : items)
        names << a->text();
    return names;
}

// Qt's name of a family that several foundries provide: one per foundry, "Family [Foundry]".
const QRegularExpression kFoundry(QStringLiteral(" \\[[^\\]]*\\]$"));

// The family names fontconfig gives, as fc-list prints them (a font may have several).
QStringList fontconfigFamilies()
{
    QProcess fc;
    fc.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")});
    // A program that does not start, runs longer than 30 seconds or reports an error gives an
    // empty list. The caller treats that as a failure, because otherwise every name in the menu
    // would look unknown.
    if (!fc.waitForFinished(30000) || fc.exitCode() != 0)
        return {};
    QStringList names;
    for (const QString& line :
         QString::fromUtf8(fc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << line.split(QLatin1Char(','));
    return names;
}

} // namespace

// Drives each formatting command through the window and checks that the text box, the menu check
// marks, the style and size boxes, the font label and the mouse pointer agree afterwards.
// Sequences are written as "entry:what" steps that run() carries out, so rows can mix entry points
// and show that they share one state. Qt Test calls a test once for each row of the function of
// the same name ending in _data, and every test starts an editor of its own. Tests that type or
// move the focus use startShown(), since they need an active window.
class tst_Formatting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected check marks are given in menu order, while the expected box text is the style
    // chosen last. The row "Ctrl+U then Ctrl+I" shows the difference: Italic comes first in the
    // checked list, and the box shows Italic because it was pressed second.
    void styleSequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expectedStyles");
        QTest::addColumn<QStringList>("expectedChecked");
        QTest::addColumn<QString>("expectedBox");

        QTest::newRow("Bold then Italic")
            << QStringList{"menu:Bold", "menu:Italic"} << "BI" << QStringList{"Bold", "Italic"} << "Italic";
        // Choosing a style only ever turns it on. The repeated rows for the menu, the shortcut and
        // the box would end with no style if one of them toggled instead.
        QTest::newRow("Bold twice does not toggle off")
            << QStringList{"menu:Bold", "menu:Bold"} << "B" << QStringList{"Bold"} << "Bold";
        QTest::newRow("Ctrl+B twice") << QStringList{"key:Bold", "key:Bold"} << "B" << QStringList{"Bold"} << "Bold";
        QTest::newRow("Ctrl+U then Ctrl+I")
            << QStringList{"key:Underline", "key:Italic"} << "IU" << QStringList{"Italic", "Underline"} << "Italic";
        QTest::newRow("style box Underline")
            << QStringList{"box:Underline"} << "U" << QStringList{"Underline"} << "Underline";
        QTest::newRow("style box Bold twice")
            << QStringList{"box:Bold", "box:Bold"} << "B" << QStringList{"Bold"} << "Bold";
        QTest::newRow("toolbar buttons") << QStringList{"button:Italic", "button:Bold"} << "BI"
                                         << QStringList{"Bold", "Italic"} << "Bold";
        // Three styles set through three entry points are all cleared by one Refresh, which also
        // takes over the check mark from them.
        QTest::newRow("all three, then Refresh")
            << QStringList{"menu:Bold", "box:Italic", "key:Underline", "menu:Refresh"} << "" << QStringList{"Refresh"}
            << "Refresh";
        QTest::newRow("Refresh with no style on")
            << QStringList{"menu:Refresh"} << "" << QStringList{"Refresh"} << "Refresh";
        // A checkable action flips its mark each time it is triggered, so a second Refresh could
        // leave nothing checked. The mark has to be there after both.
        QTest::newRow("Ctrl+R twice keeps Refresh checked")
            << QStringList{"key:Refresh", "key:Refresh"} << "" << QStringList{"Refresh"} << "Refresh";
        QTest::newRow("style box Refresh after Bold")
            << QStringList{"menu:Bold", "box:Refresh"} << "" << QStringList{"Refresh"} << "Refresh";
        // Refresh is checked only while no style is on: Bold takes the mark away from it, and the
        // Italic cleared earlier does not come back.
        QTest::newRow("a style after Refresh")
            << QStringList{"menu:Italic", "menu:Refresh", "menu:Bold"} << "B" << QStringList{"Bold"} << "Bold";
    }

    void styleSequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expectedStyles);
        QFETCH(QStringList, expectedChecked);
        QFETCH(QString, expectedBox);
        auto w = startShown();
        QVERIFY(w);
        // The editor starts at size 12, so a style command that reset the size would go unnoticed
        // there. At 30 it shows. The snapshot is taken after this, as the size is part of the
        // setup.
        w->mnuFontsSize30->trigger();
        const Untouched untouched(*w);
        for (const QString& step : steps)
            run(*w, step);
        QCOMPARE(styles(*w->Text1), expectedStyles);
        QCOMPARE(checked(w->mnuFontsType), expectedChecked);
        QCOMPARE(w->Combo4->currentText(), expectedBox);
        // Styles leave the name and size alone.
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Times New Roman"));
        QCOMPARE(w->Text1->FontSize(), 30.0);
        QCOMPARE(w->MousePointer(), int(Quillet::PointerDefault));
        untouched.verify(*w);
    }

    // The Size menu shows where the size came from as well as its value. A size from the menu
    // checks its own item, and a size from the box checks "Toolbar selected".
    void sizeSequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<double>("expectedSize");
        QTest::addColumn<QStringList>("expectedChecked");
        QTest::addColumn<QString>("expectedBox");

        // The sizes are written as 40.0 and not 40 because Qt Test requires a value of exactly the
        // column's type, here double.
        QTest::newRow("menu 40") << QStringList{"menu:40"} << 40.0 << QStringList{"40"} << "40";
        QTest::newRow("menu 40 then box 12")
            << QStringList{"menu:40", "box:12"} << 12.0 << QStringList{"Toolbar selected"} << "12";
        // The menu has an item for 12 and the size is 12 already, yet choosing it in the box still
        // moves the check mark.
        QTest::newRow("box 12 checks Toolbar selected, not 12")
            << QStringList{"box:12"} << 12.0 << QStringList{"Toolbar selected"} << "12";
        QTest::newRow("box 18, a size the menu lacks")
            << QStringList{"box:18"} << 18.0 << QStringList{"Toolbar selected"} << "18";
        QTest::newRow("box 70 then menu 10") << QStringList{"box:70", "menu:10"} << 10.0 << QStringList{"10"} << "10";
        QTest::newRow("menu 12 twice stays checked")
            << QStringList{"menu:12", "menu:12"} << 12.0 << QStringList{"12"} << "12";
        // This item applies no size of its own. After menu size 30 the text and the box both stay
        // at 30, and only the mark moves.
        QTest::newRow("Toolbar selected moves only the check")
            << QStringList{"menu:30", "menu:Toolbar"} << 30.0 << QStringList{"Toolbar selected"} << "30";
        QTest::newRow("Toolbar selected twice stays checked")
            << QStringList{"menu:Toolbar", "menu:Toolbar"} << 12.0 << QStringList{"Toolbar selected"} << "12";
        QTest::newRow("menu 72 after Toolbar selected")
            << QStringList{"box:44", "menu:72"} << 72.0 << QStringList{"72"} << "72";
        // Refresh clears styles only. Size 14 and its check mark both survive it.
        QTest::newRow("Refresh keeps the size")
            << QStringList{"menu:14", "menu:Bold", "menu:Refresh"} << 14.0 << QStringList{"14"} << "14";
    }

    void sizeSequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(double, expectedSize);
        QFETCH(QStringList, expectedChecked);
        QFETCH(QString, expectedBox);
        auto w = startShown();
        QVERIFY(w);
        const Untouched untouched(*w);
        for (const QString& step : steps)
            run(*w, step);
        QCOMPARE(w->Text1->FontSize(), expectedSize);
        // A list of exactly one name also proves that the item checked before has lost its mark.
        QCOMPARE(checked(w->mnuFontsSize), expectedChecked);
        QCOMPARE(w->Combo1->currentText(), expectedBox);
        QCOMPARE(w->MousePointer(), int(Quillet::PointerDefault));
        untouched.verify(*w);
    }

    void sizeBoxSetsEveryListedSize_data()
    {
        QTest::addColumn<QString>("entry");
        for (const char* size : {"8",  "10", "12", "14", "18", "20", "24", "28", "30", "34", "38",
                                 "40", "44", "48", "50", "54", "58", "60", "64", "68", "70", "72"})
            QTest::newRow(size) << QString::fromLatin1(size);
    }

    void sizeBoxSetsEveryListedSize()
    {
        QFETCH(QString, entry);
        auto w = startEditor();
        // No entry of the box is 9, so every row has to change the size. Without this the row "12"
        // would pass even if the box did nothing, because the editor starts at 12.
        w->Text1->SetFontSize(9);
        const int index = w->Combo1->findText(entry);
        QVERIFY(index >= 0);
        w->Combo1->setCurrentIndex(index);
        // Setting the index from code does not emit activated(), which Qt keeps for choices made
        // by the user. The test emits it itself and so needs neither an open list nor an active
        // window.
        Q_EMIT w->Combo1->activated(index);
        QCOMPARE(w->Text1->FontSize(), entry.toDouble());
        QCOMPARE(checked(w->mnuFontsSize), QStringList{QStringLiteral("Toolbar selected")});
    }

    // The arrow keys on the closed box choose the next entry; after a menu size they go on
    // from the size shown.
    void arrowKeysInTheSizeBoxChoose()
    {
        auto w = startShown();
        QVERIFY(w);
        w->mnuFontsSize40->trigger();
        w->Combo1->setFocus();
        // The list runs 38, 40, 44 here. Down from 40 gives 44, and the two Up keys below go back
        // over 40 to 38. This works only if the menu command moved the box's current entry and not
        // just the text it shows.
        QTest::keyClick(w->Combo1, Qt::Key_Down);
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("44"));
        QCOMPARE(w->Text1->FontSize(), 44.0);
        QCOMPARE(checked(w->mnuFontsSize), QStringList{QStringLiteral("Toolbar selected")});
        QTest::keyClick(w->Combo1, Qt::Key_Up);
        QTest::keyClick(w->Combo1, Qt::Key_Up);
        QCOMPARE(w->Text1->FontSize(), 38.0);
    }

    // A row with enter set presses Return before the focus moves away; the others only leave the
    // box. Size 13 is not in the list, so that row covers text that matches no entry.
    void typingIntoABoxDoesNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::newRow("size box, a listed size, Enter") << "Combo1"
                                                        << "40" << true;
        QTest::newRow("size box, a listed size, leaving the box") << "Combo1"
                                                                  << "40" << false;
        QTest::newRow("size box, an unlisted size") << "Combo1"
                                                    << "13" << true;
        QTest::newRow("style box, Enter") << "Combo4"
                                          << "Italic" << true;
        QTest::newRow("style box, leaving the box") << "Combo4"
                                                    << "Underline" << false;
    }

    void typingIntoABoxDoesNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        auto w = startShown();
        QVERIFY(w);
        auto* combo = w->findChild<QComboBox*>(box);
        combo->setFocus();
        // With the old text selected, the typed characters replace it and are not added to it.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, typed);
        if (enter)
            QTest::keyClick(combo, Qt::Key_Return);
        w->Text1->setFocus();
        // The rows about leaving the box mean something only if the focus really moved.
        QVERIFY(!combo->hasFocus());
        // The typed text stays in the box although nothing was applied, so after typing the box
        // may show something other than the font in use.
        QCOMPARE(combo->currentText(), typed);
        QCOMPARE(w->Text1->FontSize(), 12.0);
        QCOMPARE(styles(*w->Text1), QString());
        QCOMPARE(checked(w->mnuFontsSize), QStringList{QStringLiteral("12")});
        QCOMPARE(checked(w->mnuFontsType), QStringList{QStringLiteral("Refresh")});
    }

    // The three numbers are the pointer set beforehand, the one seen while the font changes and
    // the one left at the end. A font name ends Question mode, whereas a menu size leaves the
    // pointer alone throughout.
    void pointerWhileTheFontChanges_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("during");
        QTest::addColumn<int>("after");
        // Copying the enumerators into int variables gives the rows the type their columns were
        // declared with.
        const int normal = Quillet::PointerDefault;
        const int hourglass = Quillet::PointerHourglass;
        const int question = Quillet::PointerQuestion;
        QTest::newRow("size box shows the hourglass") << "box" << normal << hourglass << normal;
        QTest::newRow("menu size leaves the pointer") << "menu" << normal << normal << normal;
        QTest::newRow("menu size in Question mode") << "menu" << question << question << question;
        QTest::newRow("font name shows the hourglass") << "name" << normal << hourglass << normal;
        QTest::newRow("font name ends Question mode") << "name" << question << hourglass << normal;
    }

    void pointerWhileTheFontChanges()
    {
        QFETCH(QString, entry);
        QFETCH(int, before);
        QFETCH(int, during);
        QFETCH(int, after);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        // This is looked up for every row, so the size rows too need a second font to be
        // installed.
        QAction* font = otherFont(*w);
        if (!font)
            QUILLET_SKIP_OR_FAIL("only one screen font");
        w->SetMousePointer(before);
        PointerWatch watch(*w);
        if (entry == QLatin1String("box")) {
            chooseFromList(w->Combo1, QStringLiteral("20"));
        } else if (entry == QLatin1String("menu")) {
            w->mnuFontsSize20->trigger();
        } else {
            font->trigger();
        }
        // Without this check an entry that changed no font would pass, because the loop below
        // would have nothing to compare.
        QVERIFY(!watch.seen.isEmpty());
        for (int seen : watch.seen)
            QCOMPARE(seen, during);
        QCOMPARE(w->MousePointer(), after);
        // Even in Question mode, a menu size or a font name is carried out and not explained.
        QVERIFY(boxes.asked.isEmpty());
    }

    void fontNameSetsTheFontAndTheLabel()
    {
        auto w = startEditor();
        QAction* font = otherFont(*w);
        if (!font)
            QUILLET_SKIP_OR_FAIL("only one screen font");
        // Start-up filled the Name submenu: every element is reached, not only element 0.
        QVERIFY(w->mnuFontName.size() > 1);
        // Size and styles are moved off their starting values, so the checks below can tell that a
        // new font name keeps them and does not reset them.
        w->mnuFontsSize30->trigger();
        w->mnuFontsTypeBold->trigger();
        w->mnuFontsTypeUnder->trigger();
        w->Text1->SetText(kText);
        w->SetModified(false);
        const Untouched untouched(*w);
        font->trigger();
        QCOMPARE(w->Text1->FontName(), font->text());
        QCOMPARE(w->Label6->text(), font->text());
        QCOMPARE(w->Text1->FontSize(), 30.0);
        QCOMPARE(styles(*w->Text1), QStringLiteral("BU"));
        // The Name submenu never marks the font in use; the label is what shows it.
        for (const QAction* element : w->mnuFontName)
            QVERIFY(!element->isChecked());
        untouched.verify(*w);

        // Element 0 is tried as well, because otherFont() passes over it when it names the font
        // already in use.
        QAction* first = w->mnuFontName.first();
        first->trigger();
        QCOMPARE(w->Label6->text(), first->text());
        QCOMPARE(w->Text1->FontName(), first->text());
    }

    // The Name submenu lists each screen font once, by the family name the system gives it.
    void nameMenuListsEachFamilyOnce()
    {
        auto w = startEditor();
        const QStringList names = captions(w->mnuFontName);
        // The system's own list is the reference, so a name that Qt has altered, such as one with
        // a foundry added, is caught.
        const QStringList fontconfig = fontconfigFamilies();
        QVERIFY(!fontconfig.isEmpty());
        // Qt's generic names, which fontconfig resolves, are fonts of the list too.
        const QStringList generic{QStringLiteral("Monospace"), QStringLiteral("Sans Serif"), QStringLiteral("Serif")};
        QStringList seen;
        for (const QString& name : names) {
            QVERIFY2(!seen.contains(name), qPrintable(name + QStringLiteral(" is listed twice")));
            QVERIFY2(fontconfig.contains(name) || generic.contains(name),
                     qPrintable(name + QStringLiteral(" is no family the system gives")));
            seen << name;
        }
    }

    void aFamilyOfSeveralFoundriesApplies()
    {
        QString family;
        for (const QString& name : QFontDatabase::families()) {
            if (name.contains(kFoundry)) {
                // A name of the form "Family [Foundry]" becomes "Family", which is the form the
                // submenu has to show. The first such family found is enough for the test.
                family = QString(name).remove(kFoundry);
                break;
            }
        }
        if (family.isEmpty())
            QSKIP("no family of several foundries is installed here");
        auto w = startEditor();
        QAction* element = nullptr;
        for (QAction* a : w->mnuFontName)
            if (a->text() == family)
                element = a;
        QVERIFY2(element, qPrintable(family + QStringLiteral(" is not in the Name submenu")));
        element->trigger();
        QCOMPARE(w->Label6->text(), family);
        QCOMPARE(w->Text1->FontName(), family);
        // The face found is of that family, from whichever foundry.
        QCOMPARE(QFontInfo(w->Text1->font()).family().remove(kFoundry), family);
    }

    void questionModeExplains_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("size box") << "Combo1"
                                  << "Use this feature to change the size of the text.";
        QTest::newRow("style box") << "Combo4"
                                   << "Use this feature to change the type of text available.";
        QTest::newRow("font-name label") << "Label6"
                                         << "Present font name.";
    }

    // Each control is used in the ordinary way while Question mode is on. One explanation must
    // appear, and the formatting must stay exactly as it was at the start.
    void questionModeExplains()
    {
        QFETCH(QString, control);
        QFETCH(QString, explanation);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->Text1->SetText(kText);
        w->SetModified(false);
        const Untouched untouched(*w);
        w->SetMousePointer(Quillet::PointerQuestion);

        if (control == QLatin1String("Combo1"))
            chooseFromList(w->Combo1, QStringLiteral("40"));
        else if (control == QLatin1String("Combo4"))
            chooseFromList(w->Combo4, QStringLiteral("Bold"));
        else
            QTest::mouseClick(w->Label6, Qt::LeftButton);

        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, explanation);
        QCOMPARE(boxes.asked[0].style, 40);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Question mode"));
        // The box keeps showing the chosen entry, and nothing is applied.
        if (control == QLatin1String("Combo1"))
            QCOMPARE(w->Combo1->currentText(), QStringLiteral("40"));
        // The box may now disagree with the text: it shows the entry chosen, while the checks
        // below find the starting size and no style.
        if (control == QLatin1String("Combo4"))
            QCOMPARE(w->Combo4->currentText(), QStringLiteral("Bold"));
        QCOMPARE(w->Text1->FontSize(), 12.0);
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Times New Roman"));
        QCOMPARE(styles(*w->Text1), QString());
        QCOMPARE(checked(w->mnuFontsSize), QStringList{QStringLiteral("12")});
        QCOMPARE(checked(w->mnuFontsType), QStringList{QStringLiteral("Refresh")});
        QCOMPARE(w->Label6->text(), QStringLiteral("Times New Roman"));
        // An explanation does not end Question mode, unlike choosing a font name from the menu.
        QCOMPARE(w->MousePointer(), int(Quillet::PointerQuestion));
        untouched.verify(*w);
    }

    void fontLabelClickOutsideQuestionModeDoesNothing()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        // A single and a double click are both tried, since they reach the label as different
        // events.
        QTest::mouseClick(w->Label6, Qt::LeftButton);
        doubleClick(w->Label6);
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(w->Label6->text(), QStringLiteral("Times New Roman"));
        QCOMPARE(w->MousePointer(), int(Quillet::PointerDefault));
    }

    // A double click is one Click: one explanation, not two.
    void fontLabelDoubleClickExplainsOnce()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->SetMousePointer(Quillet::PointerQuestion);
        doubleClick(w->Label6);
        // The label receives two presses and a double-click event here, so a handler that answered
        // each of them would ask more than once.
        QCOMPARE(boxes.asked.size(), 1);
    }
};

// The macro supplies main() with a QApplication, which widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_Formatting)
#include "tst_formatting.moc"
