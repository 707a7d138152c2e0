/*
 * Runs the editor through kills and restarts and checks what it asks, what text it shows and which
 * journals remain. The usual path is to type in a window, leave its journal behind with
 * killAndLeaveJournal, queue the answers and start the editor again; other tests write the journal
 * by hand. Questions come up while the editor starts, so answers have to be queued before
 * startEditor. Files on disk are looked at after Flush. Each test has its own home folder, message
 * boxes and file dialogs, set up in init and taken down in cleanup.
 */
#include "app/FileCommands.h"
#include "app/Quillet.h"
#include "platform/CommonDialog.h"
#include "recovery/JournalFormat.h"
#include "recovery/JournalWriter.h"
#include "recovery/Recovery.h"
#include "textbox/TextBox.h"
#include "threed/SSPanel.h"

#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include <unistd.h>

using namespace quillet;
using namespace quillet::recovery;

namespace {

QStringList journals()
{
    // A folder that does not exist gives an empty list, so this can be called before any journal
    // was made.
    return QDir(RecoveryFolder()).entryList({QStringLiteral("*.journal")}, QDir::Files);
}

// What a kill leaves: the journal as it is on disk, with no program holding it. The window
// is closed afterwards (which deletes its journal) and the copy put back.
void killAndLeaveJournal(std::unique_ptr<Quillet>& window)
{
    // Brings the typed edits to disk before the file is copied.
    window->recovery()->Flush();
    const QString path = window->recovery()->JournalPath();
    // A failed check returns from this helper but not from the test that called it, so the test
    // goes on with the window as it was.
    QVERIFY(!path.isEmpty());
    // Read before the window goes, because closing it deletes the file.
    const QByteArray bytes = test::readBytes(path);
    window->SetModified(false);
    window.reset();
    // Shows that the close did delete the journal, so the one the next start finds is the copy
    // written below.
    QVERIFY(journals().isEmpty());
    test::writeBytes(path, bytes);
}

} // namespace

class TstRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void recoverUntitled();
    void recoverFileKeepsItsBytes();
    void laterKeepsDiscardDeletes_data();
    void laterKeepsDiscardDeletes();
    void cleanDocumentLeavesNoJournal();
    void saveRestartsFailedSaveKeeps();
    void twoCopiesLeaveEachOthersJournals();
    void badJournalIsReportedOnceAndKeptAside_data();
    void badJournalIsReportedOnceAndKeptAside();
    void changedBaseIsNotReplayed();
    void unwritableStateFolderTurnsJournalingOff_data();
    void unwritableStateFolderTurnsJournalingOff();

private:
    // The home is declared first and so destroyed last, the same order cleanup follows.
    std::optional<test::TempHome> home;
    std::optional<test::ScriptedMsgBoxes> boxes;
    std::optional<test::ScriptedFileDialogs> dialogs;
};

void TstRecovery::init()
{
    home.emplace();
    boxes.emplace();
    dialogs.emplace();
}

void TstRecovery::cleanup()
{
    // QtTest calls this after every test function and data row, also when a check failed. The
    // tests' windows are local variables and so are gone by then.
    dialogs.reset();
    boxes.reset();
    home.reset();
}

void TstRecovery::recoverUntitled()
{
    auto window = test::startEditor();
    TextBox& box = *window->Text1;
    // Five edits follow: this insertion, the comma, its undo, its redo, and the J put over the H.
    // Undo and redo count as changes of their own, which gives the "5 changes" the question names.
    box.SetSelText(QStringLiteral("Hello\r\nworld"));
    box.Select(5, 5);
    box.Replace(5, 0, QStringLiteral(","), textbox::TextView::EditKind::Typing);
    box.Undo();
    box.Undo(); // redo
    box.SetSelStart(0);
    box.SetSelLength(1);
    box.SetSelText(QStringLiteral("J"));
    const QString typed = box.Text();
    QCOMPARE(typed, QStringLiteral("Jello,\r\nworld"));
    killAndLeaveJournal(window);
    QCOMPARE(journals().size(), 1);
    const QString old = journals().first();

    // The buttons answer as Yes, No and Cancel in the order shown, so Yes is Recover.
    boxes->answer(MsgResult::Yes);
    window = test::startEditor();
    QCOMPARE(boxes->asked.size(), 1);
    // A reference into the list, so it is used before the next start can add another question.
    const MsgBoxRequest& asked = boxes->asked.first();
    QCOMPARE(asked.title, QStringLiteral("Quillet '97 Recovery"));
    QCOMPARE(asked.style, 35);
    QCOMPARE(asked.buttons,
             QStringList({QStringLiteral("&Recover"), QStringLiteral("&Discard"), QStringLiteral("&Later")}));
    QVERIFY2(asked.text.startsWith(QStringLiteral("Changes to Untitled were not saved when Quillet '97 last ended.")),
             qPrintable(asked.text));
    QVERIFY2(asked.text.contains(QStringLiteral("Kept for recovery: 5 changes")), qPrintable(asked.text));
    QCOMPARE(window->Text1->Text(), typed);
    QCOMPARE(window->Caption(), kUntitledCaption);
    QVERIFY(window->Modified());
    // The recovered text is this run's journal now; the old one is gone.
    window->recovery()->Flush();
    // Nothing was typed after the recovery, yet a journal exists: recovered text counts as unsaved
    // and is covered from the start.
    QCOMPARE(journals().size(), 1);
    QVERIFY(journals().first() != old);
    // And a second kill gives it back again.
    killAndLeaveJournal(window);
    // No edit was made in between, so the text can come back only if the second run's journal
    // carries the recovered text itself.
    boxes->answer(MsgResult::Yes);
    window = test::startEditor();
    QCOMPARE(window->Text1->Text(), typed);
}

void TstRecovery::recoverFileKeepsItsBytes()
{
    const QString file = home->path(QStringLiteral("old.txt"));
    // The bytes are Windows-1252, where 0xE9 and 0xE8 are one-byte accented letters. They would
    // not be valid UTF-8, so a save in another encoding would show in the comparison below.
    const QByteArray bytes("Caf\xe9 cr\xe8me\r\nsecond\r\n");
    test::writeBytes(file, bytes);
    auto window = test::startEditor();
    dialogs->answer(file);
    window->mnuFileOpen->trigger();
    QCOMPARE(window->Caption(), kCaptionPrefix + file);
    QVERIFY(journals().isEmpty()); // nothing typed yet
    // Puts the insertion point at the end, so the bytes already in the file should come out
    // unchanged ahead of the new ones.
    window->Text1->SetSelStart(window->Text1->Length());
    window->Text1->SetSelText(QStringLiteral("\u00e9t\u00e9\r\n"));
    killAndLeaveJournal(window);

    boxes->answer(MsgResult::Yes);
    window = test::startEditor();
    // value(0) gives an empty request when nothing was asked, so the check fails with a message
    // where first() would assert.
    QVERIFY2(boxes->asked.value(0).text.startsWith(QStringLiteral("Changes to ") + file),
             qPrintable(boxes->asked.value(0).text));
    QCOMPARE(window->Caption(), kCaptionPrefix + file);
    QCOMPARE(window->SavePath, file);
    QVERIFY(window->Modified());
    // Never written until the user saves; then in the file's own encoding and line ends.
    QCOMPARE(test::readBytes(file), bytes);
    window->mnuFileSave->trigger();
    // The typed line accounts for the first CR LF; the second is the line end the save appends.
    QCOMPARE(test::readBytes(file), bytes + QByteArray("\xe9t\xe9\r\n\r\n"));
    QVERIFY(!window->Modified());
    window->recovery()->Flush();
    QVERIFY(journals().isEmpty());
}

void TstRecovery::laterKeepsDiscardDeletes_data()
{
    // The answers are used in order. Discard asks a second question, and a No there leaves the
    // journal as Later does.
    QTest::addColumn<QList<MsgResult>>("answers");
    QTest::addColumn<bool>("kept");
    QTest::addRow("later") << QList<MsgResult>{MsgResult::Cancel} << true;
    QTest::addRow("discard, then no") << QList<MsgResult>{MsgResult::No, MsgResult::No} << true;
    QTest::addRow("discard, then yes") << QList<MsgResult>{MsgResult::No, MsgResult::Yes} << false;
}

void TstRecovery::laterKeepsDiscardDeletes()
{
    QFETCH(QList<MsgResult>, answers);
    QFETCH(bool, kept);
    auto window = test::startEditor();
    window->Text1->SetSelText(QStringLiteral("typed"));
    killAndLeaveJournal(window);
    boxes->answers = answers;
    window = test::startEditor();
    // One question is expected for each answer, so neither an extra question nor a missing
    // confirmation goes unnoticed.
    QCOMPARE(boxes->asked.size(), answers.size());
    if (answers.size() == 2) {
        QCOMPARE(boxes->asked.at(1).style, 52);
        QCOMPARE(boxes->asked.at(1).text,
                 QStringLiteral("The unsaved changes to Untitled will be lost for good. Do you want to discard them?"));
    }
    QCOMPARE(window->Text1->Text(), QString());
    QVERIFY(!window->Modified());
    // Closing a window deletes the journal of that window; the one left over from the earlier run
    // has to survive it.
    window.reset();
    QCOMPARE(journals().size(), kept ? 1 : 0);
    // What is kept is asked again at the next start.
    boxes->asked.clear();
    // The list was cleared first, so the count below covers this start alone.
    window = test::startEditor();
    QCOMPARE(boxes->asked.size(), kept ? 1 : 0);
}

void TstRecovery::cleanDocumentLeavesNoJournal()
{
    auto window = test::startEditor();
    window->Text1->SetSelText(QStringLiteral("typed"));
    window->recovery()->Flush();
    QCOMPARE(journals().size(), 1);
    // New, with the save-changes prompt answered No.
    boxes->answer(MsgResult::No);
    window->mnuFileNew->trigger();
    // The journal's end is carried out by the time Flush returns, so the folder is checked after
    // it.
    window->recovery()->Flush();
    QVERIFY(journals().isEmpty());
    // A clean exit with changes let go leaves none either.
    window->Text1->SetSelText(QStringLiteral("again"));
    window->recovery()->Flush();
    QCOMPARE(journals().size(), 1);
    // The window still holds unsaved text. Destroying it deletes the journal even so, which is why
    // a kill has to be staged by copying the file.
    window.reset();
    QVERIFY(journals().isEmpty());
}

void TstRecovery::saveRestartsFailedSaveKeeps()
{
    auto window = test::startEditor();
    window->Text1->SetSelText(QStringLiteral("typed"));
    window->recovery()->Flush();
    const QString first = window->recovery()->JournalPath();
    QVERIFY(QFile::exists(first));
    // A save that fails leaves the journal as it is.
    dialogs->answer(home->path(QStringLiteral("no/such/folder/x.Qlt")));
    // The document is untitled, so Save asks for a name and gets one in a folder that does not
    // exist.
    window->mnuFileSave->trigger();
    window->recovery()->Flush();
    QCOMPARE(window->recovery()->JournalPath(), first);
    QVERIFY(QFile::exists(first));
    // One that works ends it; the next edit begins one for the saved file.
    dialogs->answer(home->path(QStringLiteral("x.Qlt")));
    window->mnuFileSaveAs->trigger();
    window->recovery()->Flush();
    QVERIFY(!QFile::exists(first));
    // Saved text needs no journal, so none is begun until something is typed again.
    QVERIFY(journals().isEmpty());
    window->Text1->SetSelText(QStringLiteral("!"));
    window->recovery()->Flush();
    QCOMPARE(journals().size(), 1);
    // The new journal names the saved file, so a later recovery would bring the text back under
    // that name and not as Untitled.
    const ParsedJournal parsed = ParseJournal(test::readBytes(window->recovery()->JournalPath()), true);
    QCOMPARE(parsed.header.facts.path, home->path(QStringLiteral("x.Qlt")));
}

void TstRecovery::twoCopiesLeaveEachOthersJournals()
{
    // The copies are windows within this one process, so a journal has to count as held even when
    // its holder is in the same process.
    auto first = test::startEditor();
    first->Text1->SetSelText(QStringLiteral("the first copy's"));
    first->recovery()->Flush();
    // A second copy starting meanwhile neither offers nor deletes it.
    auto second = test::startEditor();
    QCOMPARE(boxes->asked.size(), 0);
    second->Text1->SetSelText(QStringLiteral("the second copy's"));
    second->recovery()->Flush();
    QCOMPARE(journals().size(), 2);
    // A third sees both held.
    auto third = test::startEditor();
    QCOMPARE(boxes->asked.size(), 0);
    // This window had no edits and so no journal; closing it must not touch the other two.
    third.reset();
    second.reset();
    QCOMPARE(journals().size(), 1);
    // Of the two journals it is the second copy's that went with its window.
    QVERIFY(QFile::exists(first->recovery()->JournalPath()));
}

void TstRecovery::badJournalIsReportedOnceAndKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::addRow("not a journal") << QByteArray("some text\n") << QStringLiteral("it is damaged");
    QTest::addRow("empty") << QByteArray() << QStringLiteral("it is damaged");
    // Four bytes of mark, version 7, three NULs and "rest" make 12; the length is given because of
    // the NULs. This is no whole header, so the version has to be judged before the rest. The row
    // needs a number above kFormatVersion and must be raised should the format get that far.
    QTest::addRow("newer") << QByteArray("QLJ1\x07\0\0\0rest", 12)
                           << QStringLiteral("it was written by a newer version of Quillet '97");
    // Thirty bytes keep the mark and the current version but not the whole header, so this gets
    // past the first checks and fails later than the rows above.
    QTest::addRow("torn header") << EncodeStart(JournalHeader()).left(30) << QStringLiteral("it is damaged");
}

void TstRecovery::badJournalIsReportedOnceAndKeptAside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // No editor has run in this home yet, so the folder has to be made by hand. The file name must
    // end in .journal to be found.
    QDir().mkpath(RecoveryFolder());
    const QString path = RecoveryFolder() + QStringLiteral("/1-2-3.journal");
    test::writeBytes(path, bytes);
    auto window = test::startEditor();
    QCOMPARE(boxes->asked.size(), 1);
    QCOMPARE(boxes->asked.first().style, 48);
    QCOMPARE(boxes->asked.first().text, QStringLiteral("A recovery journal could not be read: ") + reason +
                                            QStringLiteral(". It was moved to ") + Recovery::KeptAsideFolder() +
                                            QStringLiteral("."));
    QVERIFY(journals().isEmpty());
    // The file is moved under its own name with its bytes unchanged, the empty one included.
    QCOMPARE(test::readBytes(Recovery::KeptAsideFolder() + QStringLiteral("/1-2-3.journal")), bytes);
    window.reset();
    window = test::startEditor();
    // The list was not cleared, so a count still at 1 means that the second start asked nothing.
    QCOMPARE(boxes->asked.size(), 1);
}

void TstRecovery::changedBaseIsNotReplayed()
{
    // A large document's journal replays onto its file.
    const QString file = home->path(QStringLiteral("big.txt"));
    test::writeBytes(file, "0123456789");
    JournalHeader h;
    h.createdMs = 1;
    h.facts.path = file;
    h.snapshot = false;
    h.basePath = file;
    QString journal;
    {
        // The writer goes out of scope without End, so the file stays as a kill would leave it,
        // and the block ends before the editor starts.
        JournalWriter writer(RecoveryFolder(), {}, 0);
        writer.Begin({h, QStringLiteral("0123456789")});
        // The text stays empty, so the record just removes the first character and would turn the
        // base into "123456789".
        JournalRecord r;
        r.at = 0;
        r.removed = 1;
        writer.Append(r);
        writer.Flush();
        journal = writer.Path();
    }
    QVERIFY(!ParseJournal(test::readBytes(journal), false).header.snapshot);
    test::writeBytes(file, "changed, longer");
    // Here Yes is the first button, Keep aside, as recovering is not offered.
    boxes->answer(MsgResult::Yes);
    auto window = test::startEditor();
    QCOMPARE(boxes->asked.size(), 1);
    QCOMPARE(boxes->asked.first().buttons,
             QStringList({QStringLiteral("&Keep aside"), QStringLiteral("&Discard"), QStringLiteral("&Later")}));
    QVERIFY(boxes->asked.first().text.contains(QStringLiteral("cannot be recovered")));
    // Nothing was replayed, nothing written; the journal is where the box said.
    QCOMPARE(window->Text1->Text(), QString());
    QCOMPARE(test::readBytes(file), QByteArray("changed, longer"));
    QVERIFY(journals().isEmpty());
    // The journal keeps its file name in the other folder.
    QVERIFY(QFile::exists(Recovery::KeptAsideFolder() + QLatin1Char('/') + QFileInfo(journal).fileName()));
}

void TstRecovery::unwritableStateFolderTurnsJournalingOff_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<qsizetype>("typed");
    // The value is spelled as qsizetype because its type has to match the column's.
    QTest::addRow("read-only") << QStringLiteral("QUILLET_TEST_READONLY_FS") << qsizetype(5);
    // More than the 256 kB the small file system holds, as two bytes a character.
    QTest::addRow("full") << QStringLiteral("QUILLET_TEST_SMALL_FS") << qsizetype(200 * 1024);
}

void TstRecovery::unwritableStateFolderTurnsJournalingOff()
{
    QFETCH(QString, variable);
    QFETCH(qsizetype, typed);
    QString folder = qEnvironmentVariable(variable.toLatin1().constData());
    if (folder.isEmpty()) {
        // Taking away the write permission can stand in for the read-only file system, though not
        // for root. It cannot imitate a full one, whose 204800 characters take 409600 bytes; typed
        // > 5 picks out that row.
        if (::geteuid() == 0 || typed > 5)
            QSKIP(qPrintable(QStringLiteral("needs ") + variable));
        folder = home->path(QStringLiteral("ro"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Set before the editor starts, so that the journal folder is looked for under the unwritable
    // one.
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder + QStringLiteral("/state")));
    auto window = test::startEditor();
    const QString text(typed, u'x');
    window->Text1->SetSelText(text);
    window->recovery()->Flush();
    // QTRY_VERIFY runs the event loop while it waits, so a failure that reaches the window as an
    // event still gets through.
    QTRY_VERIFY(window->recovery()->JournalingOff());
    const QString message = window->Panel->Caption();
    QVERIFY2(message.startsWith(QStringLiteral("Unsaved changes are no longer kept for recovery: ")),
             qPrintable(message));
    // The reason stands between these two parts and differs from row to row, so just the start and
    // the end are compared.
    QVERIFY2(message.endsWith(QStringLiteral(". Save to keep them.")), qPrintable(message));
    // Editing goes on, and the message is not repeated over it.
    window->Panel->SetCaption(QString());
    window->Text1->SetSelText(QStringLiteral(" more"));
    window->recovery()->Flush();
    // Gives a second message the chance to arrive before the caption is checked.
    QCoreApplication::processEvents();
    QCOMPARE(window->Text1->Text(), text + QStringLiteral(" more"));
    QCOMPARE(window->Panel->Caption(), QString());
    // A full disk keeps no half journal: its folder is left as empty as it can be.
    window.reset();
    // The list is also empty when the folder could not be made at all, as in the read-only row.
    QVERIFY(QDir(folder + QStringLiteral("/state/quillet/recovery"))
                .entryList({QStringLiteral("*.journal")}, QDir::Files)
                .isEmpty());
}

// These tests open real windows and so need the full application object, unlike the journal tests.
QTEST_MAIN(TstRecovery)
#include "tst_recovery.moc"
