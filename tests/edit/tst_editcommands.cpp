// The Edit menu's clipboard and text commands on the document's text box, and the
// shortcut keys that reach them while the text box has the focus.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "edit/EditCommands.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace quillet;
using namespace quillet::test;

namespace {

// What the clipboard holds before a command runs.
enum class Held { Text, Nothing, Picture, HtmlOnly, TextAndHtml, CopiedFiles };

// Clears the clipboard first, so each row starts from a known state, then offers exactly the
// formats the case names. The text serves as plain text, as the inside of a bold tag or as a local
// file path, depending on the case; Picture and Nothing ignore it.
void fillClipboard(Held held, const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    switch (held) {
    case Held::Text:
        data->setText(text);
        break;
    case Held::Nothing:
        // Ownership passes to the clipboard only at setMimeData below, so this early return has to
        // free the object itself. The clipboard stays as clear() left it.
        delete data;
        return;
    case Held::Picture:
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        break;
    case Held::HtmlOnly:
        data->setHtml(QStringLiteral("<b>") + text + QStringLiteral("</b>"));
        break;
    case Held::CopiedFiles:
        // Only URLs are set here, but QMimeData::text() falls back to them when there is no plain
        // text. A paste that relied on text() alone would therefore insert the file's address,
        // which the CopiedFiles rows would catch.
        data->setUrls({QUrl::fromLocalFile(text)});
        break;
    case Held::TextAndHtml:
        data->setText(text);
        data->setHtml(QStringLiteral("<b>") + text + QStringLiteral("</b>"));
        break;
    }
    // The clipboard owns the data from here on; it must not be deleted or kept by the caller.
    clipboard->setMimeData(data);
}

// Names the formats on offer, not their contents. An empty list stands both for a clipboard
// without data and for a null mimeData().
QStringList clipboardFormats()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->formats() : QStringList();
}

// Finds a menu action by its object name, so that data rows can name their command as a string.
// The name must match an existing action, because callers use the result without a null check.
QAction* command(const Quillet& w, const QString& name)
{
    return w.findChild<QAction*>(name);
}

// The clipboard's contents as a drag from another program would carry them.
QMimeData* copyOfClipboard()
{
    // The clipboard keeps ownership of its own data, so a drop needs a separate object. The caller
    // owns the copy and must delete it.
    auto* copy = new QMimeData;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
        for (const QString& format : data->formats())
            copy->setData(format, data->data(format));
    }
    return copy;
}

// Pastes the clipboard into the focused text box at its caret by one of the ways a user has;
// a drop lands at the caret's place.
void pasteBy(Quillet& w, const QString& path)
{
    TextBox* box = w.Text1;
    if (path == QLatin1String("Ctrl+V")) {
        // Key events go to the box itself, so the window must be active and the box focused before
        // this call; both callers see to that.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (path == QLatin1String("Edit > Paste")) {
        w.mnuEditPaste->trigger();
    } else if (path == QLatin1String("Paste button")) {
        // Emits the button's signal directly, so the path does not depend on the button's position
        // and the mouse never takes part.
        Q_EMIT w.SSCommand7->Click();
    } else if (path == QLatin1String("Shift+Ins")) {
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (path == QLatin1String("context menu")) {
        // The menu is requested over the caret. The event needs the same point twice, in viewport
        // coordinates and in global ones.
        const QPoint at = box->PositionRect(box->SelStart()).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(box->viewport(), &event);
        // sendEvent returns only when the handler has finished, so the handler must show its menu
        // without blocking for the menu to be found here as the active popup.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failing check in this helper returns from the helper only. The test is marked as
        // failed, but the calling function still runs its own checks.
        QVERIFY(menu);
        // "edit-paste" is the object name Qt gives the Paste action in its standard text menu, so
        // the lookup does not depend on the translated label.
        auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        QVERIFY(paste);
        // A disabled Paste is a valid result when the clipboard holds no plain text. The caller
        // then checks that the document did not change.
        if (paste->isEnabled())
            paste->trigger();
        // Triggering the action from code does not close the popup; left open, it would still be
        // the active popup afterwards.
        menu->close();
    } else if (path == QLatin1String("drop")) {
        const QRect caret = box->PositionRect(box->SelStart());
        // Aims at the caret's left edge, half-way down its line: a caret rectangle 16 high gives a
        // point 8 below its top. The middle of the line keeps the hit test away from neighbouring
        // lines.
        const QPointF at = caret.topLeft() + QPointF(0, caret.height() / 2.0);
        std::unique_ptr<QMimeData> data(copyOfClipboard());
        // Plays a drag by hand, entering first and then dropping, as a real one would. Both events
        // hold a plain pointer to the data, so the unique_ptr has to outlive them.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->viewport(), &drop);
        // The box must answer both events alike: taking the drag and refusing the drop, or the
        // reverse, fails. Which answer is right for the contents is left to the caller's check of
        // the text.
        QCOMPARE(enter.isAccepted(), drop.isAccepted());
    } else {
        QFAIL("no such way of pasting");
    }
}

// Each string must match a branch of pasteBy exactly, or the row ends in its QFAIL. Both
// everyPaste tests build their rows from this list, so a new way of pasting added here is covered
// by both.
const char* const kPastePaths[] = {"Ctrl+V", "Edit > Paste", "Paste button", "Shift+Ins", "context menu", "drop"};

} // namespace

// Lets Held be a test data column. The macro must stand at global scope, outside the unnamed
// namespace, and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Held)

class tst_EditCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Positions and lengths count a CR LF pair as two. The expected caret is compared only in rows
    // whose text changes; in the others commands() expects the original selection to remain.
    void commands_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<Held>("held");
        QTest::addColumn<QString>("clipboardText");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedCaret");

        const QString hw = QStringLiteral("Hello world");
        QTest::newRow("cut a selection") << "mnuEditCut" << hw << 0 << 5 << Held::TextAndHtml << "old"
                                         << " world" << 0;
        QTest::newRow("cut nothing selected") << "mnuEditCut" << hw << 3 << 0 << Held::Text << "old" << hw << 3;
        // In "ab\r\ncd" the selection starts at 1 and covers b, CR, LF and c, which leaves "ad".
        // Counting the pair as one would take the d as well.
        QTest::newRow("cut across a CR LF counts it as two") << "mnuEditCut"
                                                             << "ab\r\ncd" << 1 << 4 << Held::Nothing << ""
                                                             << "ad" << 1;
        QTest::newRow("copy a selection") << "mnuEditCopy" << hw << 6 << 5 << Held::TextAndHtml << "old" << hw << 6;
        QTest::newRow("copy nothing selected") << "mnuEditCopy" << hw << 2 << 0 << Held::Picture << "" << hw << 2;
        QTest::newRow("paste replaces the selection") << "mnuEditPaste" << hw << 0 << 5 << Held::Text << "Bye"
                                                      << "Bye world" << 3;
        QTest::newRow("paste at the caret") << "mnuEditPaste"
                                            << "ab" << 1 << 0 << Held::Text << "XY"
                                            << "aXYb" << 3;
        // The caret ends after all the pasted characters: 1 before them plus 4 for a, CR, LF and b
        // gives 5.
        QTest::newRow("paste keeps the clipboard's line breaks") << "mnuEditPaste"
                                                                 << "x" << 1 << 0 << Held::Text << "a\r\nb"
                                                                 << "xa\r\nb" << 5;
        // Pasting replaces the selection even when there is no text to put in its place: the six
        // characters of "Hello " go and "world" stays.
        QTest::newRow("paste from an empty clipboard deletes the selection")
            << "mnuEditPaste" << hw << 0 << 6 << Held::Nothing << ""
            << "world" << 0;
        QTest::newRow("paste a picture deletes the selection") << "mnuEditPaste" << hw << 5 << 6 << Held::Picture << ""
                                                               << "Hello" << 5;
        QTest::newRow("paste takes plain text only") << "mnuEditPaste" << hw << 0 << 6 << Held::HtmlOnly << "bold"
                                                     << "world" << 0;
        QTest::newRow("paste of copied files deletes the selection")
            << "mnuEditPaste" << hw << 0 << 6 << Held::CopiedFiles << "/tmp/a.txt"
            << "world" << 0;
        QTest::newRow("paste nothing at the caret changes nothing")
            << "mnuEditPaste" << hw << 4 << 0 << Held::Nothing << "" << hw << 4;
        QTest::newRow("delete the selection") << "mnuEditDelete" << hw << 5 << 6 << Held::Text << "kept"
                                              << "Hello" << 5;
        QTest::newRow("delete at the caret changes nothing")
            << "mnuEditDelete" << hw << 5 << 0 << Held::Text << "kept" << hw << 5;
    }

    void commands()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(Held, held);
        QFETCH(QString, clipboardText);
        QFETCH(QString, expectedText);
        QFETCH(int, expectedCaret);

        auto w = startEditor();
        w->Text1->SetText(text);
        // Clears the flag after the text is set up, so that its later value reflects the command
        // alone.
        w->SetModified(false);
        const QString wordCount = w->SSPanel4->Caption();
        w->Text1->SetSelStart(selStart);
        w->Text1->SetSelLength(selLength);
        // Read before the command runs, because Cut removes the selection that the clipboard is
        // later compared with.
        const QString selected = w->Text1->SelText();
        fillClipboard(held, clipboardText);
        // Recorded after filling and compared with itself later, so the check does not depend on
        // which formats the platform lists for the same contents.
        const QStringList formatsBefore = clipboardFormats();

        command(*w, item)->trigger();

        QCOMPARE(w->Text1->Text(), expectedText);
        // Derived from the row, so the modified flag is checked both ways: set when the text
        // changes, and still clear after Copy or a command that had nothing to do.
        const bool changed = expectedText != text;
        QCOMPARE(w->Modified(), changed);
        if (changed) {
            QCOMPARE(w->Text1->SelStart(), qsizetype(expectedCaret));
            QCOMPARE(w->Text1->SelLength(), qsizetype(0));
        } else {
            // With no change expected, the caption and the selection must be as they were. This
            // also covers Copy, which must not disturb the selection.
            QCOMPARE(w->SSPanel4->Caption(), wordCount);
            QCOMPARE(w->Text1->SelStart(), qsizetype(selStart));
            QCOMPARE(w->Text1->SelLength(), qsizetype(selLength));
        }
        if (item == QLatin1String("mnuEditCut") || item == QLatin1String("mnuEditCopy")) {
            // Cleared first: nothing of what the clipboard held survives, an empty selection included.
            QCOMPARE(clipboardFormats(), QStringList{QStringLiteral("text/plain")});
            QCOMPARE(QGuiApplication::clipboard()->text(), selected);
        } else {
            // Paste and Delete must leave the clipboard alone. Only the list of formats is
            // compared here, not the data behind it.
            QCOMPARE(clipboardFormats(), formatsBefore);
        }
    }

    // Lengths count characters, not line breaks: "a\r\nb\r\n" is 1 + 2 + 1 + 2 = 6, while
    // "a\nb\rc" is 5.
    void selectAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty document selects nothing") << "" << 0;
        QTest::newRow("one line") << "abc" << 3;
        QTest::newRow("CR LF counts two") << "a\r\nb\r\n" << 6;
        QTest::newRow("lone LF and CR count one") << "a\nb\rc" << 5;
    }

    void selectAll()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        auto w = startEditor();
        w->Text1->SetText(text);
        w->SetModified(false);
        // Moves the caret off the start, so the 0 expected below has to come from the command. In
        // the empty document this asks for a position past the end.
        w->Text1->SetSelStart(1);
        w->mnuEditSelect->trigger();
        QCOMPARE(w->Text1->SelStart(), qsizetype(0));
        QCOMPARE(w->Text1->SelLength(), qsizetype(length));
        QCOMPARE(w->Text1->SelText(), text);
        QVERIFY(!w->Modified());
    }

    // The locale is a column, so the expected strings do not depend on the machine's settings. The
    // rows show a short date followed by the time with seconds, the time being dropped at
    // midnight.
    void generalDate_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        const QDate day(1997, 6, 8);
        QTest::newRow("afternoon") << us << QDateTime(day, QTime(15, 4, 5)) << "6/8/97 3:04:05 PM";
        // QLocale's long time format can include a time zone; a UTC time would show one if it
        // slipped into the result.
        QTest::newRow("no time zone in the time")
            << us << QDateTime(day, QTime(9, 30, 0), Qt::UTC) << "6/8/97 9:30:00 AM";
        QTest::newRow("midnight is the date alone") << us << QDateTime(day, QTime(0, 0, 0)) << "6/8/97";
        // Midnight is judged by hours, minutes and seconds: 0:00:00.999 still gives the date
        // alone, while 0:00:01 in the next row brings the time back.
        QTest::newRow("milliseconds after midnight still midnight")
            << us << QDateTime(day, QTime(0, 0, 0, 999)) << "6/8/97";
        QTest::newRow("one second after midnight") << us << QDateTime(day, QTime(0, 0, 1)) << "6/8/97 12:00:01 AM";
        QTest::newRow("German order") << de << QDateTime(day, QTime(15, 4, 5)) << "08.06.97 15:04:05";
        QTest::newRow("German midnight") << de << QDateTime(day, QTime(0, 0)) << "08.06.97";
    }

    void generalDate()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(EditCommands::GeneralDate(when, locale), expected);
    }

    void insertTimeDate_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("questionMode");
        QTest::newRow("menu") << "menu" << false;
        // Only the toolbar's Date button explains itself; the menu item still inserts.
        QTest::newRow("menu in Question mode") << "menu" << true;
        QTest::newRow("Date button") << "button" << false;
    }

    void insertTimeDate()
    {
        QFETCH(QString, entry);
        QFETCH(bool, questionMode);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        auto* edit = w->findChild<EditCommands*>();
        QVERIFY(edit);
        const QDateTime midnight(QDate(1997, 6, 8), QTime(0, 0, 0));
        // Replaces the clock with a fixed time, copied into the lambda. Midnight keeps the time
        // part out of the inserted text, so the expected string is only a date.
        edit->Clock = [midnight] { return midnight; };
        w->Text1->SetText(QStringLiteral("Dated: XX."));
        w->SetModified(false);
        // Selects the XX in "Dated: XX.", positions 7 and 8. The full stop after it shows that
        // only the selection is replaced.
        w->Text1->SetSelStart(7);
        w->Text1->SetSelLength(2);
        if (questionMode)
            w->SetMousePointer(Quillet::PointerQuestion);

        if (entry == QLatin1String("menu"))
            w->mnuEdit4thDimension->trigger();
        else
            Q_EMIT w->SSCommand10->Click();

        // Built from the system locale, so the test holds under any regional setting. A date such
        // as 6/8/97 has six characters and would put the caret at 7 + 6 = 13.
        const QString date = QLocale::system().toString(midnight.date(), QLocale::ShortFormat);
        QCOMPARE(w->Text1->Text(), QStringLiteral("Dated: ") + date + QStringLiteral("."));
        QCOMPARE(w->Text1->SelStart(), qsizetype(7 + date.size()));
        QCOMPARE(w->Text1->SelLength(), qsizetype(0));
        QVERIFY(w->Modified());
        // No message box may appear in any row, Question mode included.
        QVERIFY(boxes.asked.isEmpty());
    }

    // Every way of pasting gives the pasted lines the document's line end.
    void everyPasteTakesTheDocumentsLineEnd_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("file"); // empty: a new document
        QTest::addColumn<QString>("expected");
        for (const char* path : kPastePaths) {
            // The clipboard text used below has one LF, one CR LF and one lone CR. Each row
            // expects all three turned into a single kind: CR LF for a new document, otherwise the
            // kind found in the opened file.
            QTest::addRow("%s, new document", path) << path << QByteArray() << "x<a\r\nb\r\nc\r\nd>";
            QTest::addRow("%s, LF file", path) << path << QByteArray("x\ny") << "x<a\nb\nc\nd>\ny";
            QTest::addRow("%s, CR file", path) << path << QByteArray("x\ry") << "x<a\rb\rc\rd>\ry";
        }
    }
    void everyPasteTakesTheDocumentsLineEnd()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        // These helpers are declared before the editor, so they are destroyed after it and stay
        // valid for as long as it can use them.
        TempHome home;
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        if (file.isEmpty()) {
            w->mnuFileNew->trigger();
            w->Text1->SetText(QStringLiteral("x"));
        } else {
            const QString name = home.path(QStringLiteral("doc.Txt"));
            writeBytes(name, file);
            // The answer has to be in place before Open is triggered, because the dialog is asked
            // for during the trigger.
            dialogs.answer(name);
            w->mnuFileOpen->trigger();
        }
        w->activateWindow();
        // Keyboard focus and shortcuts work only in the active window, so the test waits for
        // activation before it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Text1->setFocus();
        w->Text1->SetSelStart(1);
        fillClipboard(Held::Text, QStringLiteral("<a\nb\r\nc\rd>"));
        pasteBy(*w, path);
        QCOMPARE(w->Text1->Text(), expected);
        // The caret must stand just after the last pasted character. With CR LF the > is at index
        // 12 and the caret at 13; with single line ends they are 9 and 10.
        QCOMPARE(w->Text1->SelStart(), 1 + expected.indexOf(u'>'));
    }

    // Every way of pasting takes the clipboard's plain text and nothing else: a file copied
    // in a file manager, a picture or HTML alone insert nothing.
    void everyPasteTakesPlainTextOnly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Held>("held");
        for (const char* path : kPastePaths) {
            QTest::addRow("%s, copied file", path) << path << Held::CopiedFiles;
            QTest::addRow("%s, HTML alone", path) << path << Held::HtmlOnly;
            QTest::addRow("%s, picture", path) << path << Held::Picture;
        }
    }
    void everyPasteTakesPlainTextOnly()
    {
        QFETCH(QString, path);
        QFETCH(Held, held);
        auto w = startEditor();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Text1->setFocus();
        w->Text1->SetText(QStringLiteral("Hello world"));
        w->SetModified(false);
        // Sets a caret without a selection. Pasting would delete a selection even with no text to
        // insert, so only this way must the document stay exactly as it was.
        w->Text1->SetSelStart(5);
        fillClipboard(held, QStringLiteral("/home/u/notes.txt"));
        pasteBy(*w, path);
        QCOMPARE(w->Text1->Text(), QStringLiteral("Hello world"));
        QVERIFY(!w->Modified());
    }

    // A file dragged from a file manager inserts nothing, though it offers its name as text.
    void droppedFileInsertsNothing()
    {
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("Hello world"));
        w->Text1->SetSelStart(5);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/notes.txt"))});
        data.setText(QStringLiteral("/home/u/notes.txt"));
        // Position 5 lies between "Hello" and the space, so text inserted by mistake would show up
        // inside the line.
        const QPointF at = w->Text1->PositionRect(5).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->Text1->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        // The drop is sent although the drag was refused, so the box's handling of the drop is
        // checked on its own and not merely shielded by the earlier refusal.
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->Text1->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(w->Text1->Text(), QStringLiteral("Hello world"));
    }

    // Ctrl+X, Ctrl+C and Ctrl+V typed into the focused text box run the menu items, whose
    // steps differ from the text box's own (Copy of nothing empties the clipboard, Paste
    // takes plain text only).
    void shortcutsRunTheMenuItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("key");
        QTest::addColumn<Held>("held");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedClipboard");
        // With "Hello world" and the first three characters selected, Cut leaves "lo world" and
        // puts "Hel" on the clipboard. Pasting "old" over the same selection gives "oldlo world".
        QTest::newRow("Ctrl+X") << "mnuEditCut" << int(Qt::Key_X) << Held::Text << 3 << "lo world"
                                << "Hel";
        QTest::newRow("Ctrl+C with nothing selected")
            << "mnuEditCopy" << int(Qt::Key_C) << Held::Text << 0 << "Hello world"
            << "";
        QTest::newRow("Ctrl+V") << "mnuEditPaste" << int(Qt::Key_V) << Held::Text << 3 << "oldlo world"
                                << "old";
        QTest::newRow("Ctrl+V of HTML only") << "mnuEditPaste" << int(Qt::Key_V) << Held::HtmlOnly << 3 << "lo world"
                                             << "";
    }

    void shortcutsRunTheMenuItems()
    {
        QFETCH(QString, item);
        QFETCH(int, key);
        QFETCH(Held, held);
        QFETCH(int, selLength);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedClipboard);

        auto w = startEditor();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Text1->setFocus();
        QVERIFY(w->Text1->hasFocus());
        w->Text1->SetText(QStringLiteral("Hello world"));
        w->Text1->SetSelStart(0);
        w->Text1->SetSelLength(selLength);
        fillClipboard(held, QStringLiteral("old"));
        // The spy must exist before the key is pressed. Exactly one signal shows that the key
        // reached the menu item and ran it once, which the resulting text alone could not always
        // tell.
        QSignalSpy triggered(command(*w, item), &QAction::triggered);

        QTest::keyClick(w->Text1, Qt::Key(key), Qt::ControlModifier);

        QCOMPARE(triggered.count(), 1);
        QCOMPARE(w->Text1->Text(), expectedText);
        QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs each test slot once for
// every row of its matching _data slot.
QTEST_MAIN(tst_EditCommands)
#include "tst_editcommands.moc"
