#include "app/FileCommands.h"
#include "app/Quillet.h"
#include "compose/Composition.h"
#include "platform/CommonDialog.h"
#include "platform/FileNames.h"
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
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    JournalOf(*window).Flush();
    const QString path = JournalOf(*window).JournalPath();
    QVERIFY(!path.isEmpty());
    const QByteArray bytes = test::readBytes(path);
    window->SetModified(false);
    window.reset();
    QVERIFY(journals().isEmpty());
    test::writeBytes(path, bytes);
}

// A journal as this program writes one: the text, as a change to an empty snapshot, for the
// document at path.
QByteArray journalBytes(const QString& path, const QString& text)
{
    JournalHeader h;
    h.createdMs = 1;
    h.pid = 1;
    h.facts.path = path;
    JournalRecord snapshot;
    snapshot.type = RecordType::Snapshot;
    JournalRecord typed;
    typed.text = text;
    return EncodeStart(h) + EncodeRecord(snapshot) + EncodeRecord(typed);
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool chmodTo(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

bool giveToNobody(const QString& path)
{
    return ::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

bool linkTo(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Written where the disk may be full for a moment (other tests share the small file system).
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    for (int tries = 0; tries < 100; ++tries) {
        test::writeBytes(path, bytes);
        if (test::readBytes(path) == bytes)
            return true;
        QTest::qWait(50);
    }
    return false;
}

void age(const QString& path)
{
    const struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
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
    void largeFileIsNotReadAgainToJournal_data();
    void largeFileIsNotReadAgainToJournal();
    void unwritableStateFolderTurnsJournalingOff_data();
    void unwritableStateFolderTurnsJournalingOff();
    void untrustedFolderIsNotUsed_data();
    void untrustedFolderIsNotUsed();
    void journalsNotOursAreNotOffered_data();
    void journalsNotOursAreNotOffered();
    void failedNewJournalKeepsTheOldOne();
    void recoveredDocumentAsksBeforeReplacingAChangedFile_data();
    void recoveredDocumentAsksBeforeReplacingAChangedFile();
    void secondCopysRecoveryAsksBeforeOverwritingTheFirst();
    void leftoverTemporariesAreRemovedAtStart();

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
    dialogs->installIn(*window);
    TextBox& box = *window->Text1;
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

    boxes->answer(MsgResult::Yes);
    window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), 1);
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
    JournalOf(*window).Flush();
    QCOMPARE(journals().size(), 1);
    QVERIFY(journals().first() != old);
    // And a second kill gives it back again.
    killAndLeaveJournal(window);
    boxes->answer(MsgResult::Yes);
    window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(window->Text1->Text(), typed);
}

void TstRecovery::recoverFileKeepsItsBytes()
{
    const QString file = home->path(QStringLiteral("old.txt"));
    const QByteArray bytes("Caf\xe9 cr\xe8me\r\nsecond\r\n");
    test::writeBytes(file, bytes);
    auto window = test::startEditor();
    dialogs->installIn(*window);
    dialogs->answer(file);
    window->mnuFileOpen->trigger();
    QCOMPARE(window->Caption(), kCaptionPrefix + file);
    QVERIFY(journals().isEmpty()); // nothing typed yet
    window->Text1->SetSelStart(window->Text1->Length());
    window->Text1->SetSelText(QStringLiteral("\u00e9t\u00e9\r\n"));
    killAndLeaveJournal(window);

    boxes->answer(MsgResult::Yes);
    window = test::startEditor();
    dialogs->installIn(*window);
    QVERIFY2(boxes->asked.value(0).text.startsWith(QStringLiteral("Changes to ") + file),
             qPrintable(boxes->asked.value(0).text));
    QCOMPARE(window->Caption(), kCaptionPrefix + file);
    QCOMPARE(window->document().SavePath(), file);
    QVERIFY(window->Modified());
    // Never written until the user saves; then in the file's own encoding and line ends.
    QCOMPARE(test::readBytes(file), bytes);
    window->mnuFileSave->trigger();
    QCOMPARE(test::readBytes(file), bytes + QByteArray("\xe9t\xe9\r\n\r\n"));
    QVERIFY(!window->Modified());
    JournalOf(*window).Flush();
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
    dialogs->installIn(*window);
    window->Text1->SetSelText(QStringLiteral("typed"));
    killAndLeaveJournal(window);
    boxes->answers = answers;
    window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), answers.size());
    if (answers.size() == 2) {
        QCOMPARE(boxes->asked.at(1).style, 52);
        QCOMPARE(boxes->asked.at(1).text,
                 QStringLiteral("The unsaved changes to Untitled will be lost for good. Do you want to discard them?"));
    }
    QCOMPARE(window->Text1->Text(), QString());
    QVERIFY(!window->Modified());
    window.reset();
    QCOMPARE(journals().size(), kept ? 1 : 0);
    // What is kept is asked again at the next start.
    boxes->asked.clear();
    window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), kept ? 1 : 0);
}

void TstRecovery::cleanDocumentLeavesNoJournal()
{
    auto window = test::startEditor();
    dialogs->installIn(*window);
    window->Text1->SetSelText(QStringLiteral("typed"));
    JournalOf(*window).Flush();
    QCOMPARE(journals().size(), 1);
    // New, with the save-changes prompt answered No.
    boxes->answer(MsgResult::No);
    window->mnuFileNew->trigger();
    JournalOf(*window).Flush();
    QVERIFY(journals().isEmpty());
    // A clean exit with changes let go leaves none either.
    window->Text1->SetSelText(QStringLiteral("again"));
    JournalOf(*window).Flush();
    QCOMPARE(journals().size(), 1);
    window.reset();
    QVERIFY(journals().isEmpty());
}

void TstRecovery::saveRestartsFailedSaveKeeps()
{
    auto window = test::startEditor();
    dialogs->installIn(*window);
    window->Text1->SetSelText(QStringLiteral("typed"));
    JournalOf(*window).Flush();
    const QString first = JournalOf(*window).JournalPath();
    QVERIFY(QFile::exists(first));
    // A save that fails leaves the journal as it is.
    dialogs->answer(home->path(QStringLiteral("no/such/folder/x.Qlt")));
    window->mnuFileSave->trigger();
    JournalOf(*window).Flush();
    QCOMPARE(JournalOf(*window).JournalPath(), first);
    QVERIFY(QFile::exists(first));
    // One that works ends it; the next edit begins one for the saved file.
    dialogs->answer(home->path(QStringLiteral("x.Qlt")));
    window->mnuFileSaveAs->trigger();
    JournalOf(*window).Flush();
    QVERIFY(!QFile::exists(first));
    QVERIFY(journals().isEmpty());
    window->Text1->SetSelText(QStringLiteral("!"));
    JournalOf(*window).Flush();
    QCOMPARE(journals().size(), 1);
    const ParsedJournal parsed = ParseJournal(test::readBytes(JournalOf(*window).JournalPath()), true);
    QCOMPARE(parsed.header.facts.path, home->path(QStringLiteral("x.Qlt")));
}

void TstRecovery::twoCopiesLeaveEachOthersJournals()
{
    auto first = test::startEditor();
    dialogs->installIn(*first);
    first->Text1->SetSelText(QStringLiteral("the first copy's"));
    JournalOf(*first).Flush();
    // A second copy starting meanwhile neither offers nor deletes it.
    auto second = test::startEditor();
    dialogs->installIn(*second);
    QCOMPARE(boxes->asked.size(), 0);
    second->Text1->SetSelText(QStringLiteral("the second copy's"));
    JournalOf(*second).Flush();
    QCOMPARE(journals().size(), 2);
    // A third sees both held.
    auto third = test::startEditor();
    dialogs->installIn(*third);
    QCOMPARE(boxes->asked.size(), 0);
    third.reset();
    second.reset();
    QCOMPARE(journals().size(), 1);
    QVERIFY(QFile::exists(JournalOf(*first).JournalPath()));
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
    QDir().mkpath(RecoveryFolder());
    const QString path = RecoveryFolder() + QStringLiteral("/1-2-3.journal");
    test::writeBytes(path, bytes);
    auto window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), 1);
    QCOMPARE(boxes->asked.first().style, 48);
    QCOMPARE(boxes->asked.first().text, QStringLiteral("A recovery journal could not be read: ") + reason +
                                            QStringLiteral(". It was moved to ") + Recovery::KeptAsideFolder() +
                                            QStringLiteral("."));
    QVERIFY(journals().isEmpty());
    QCOMPARE(test::readBytes(Recovery::KeptAsideFolder() + QStringLiteral("/1-2-3.journal")), bytes);
    window.reset();
    window = test::startEditor();
    dialogs->installIn(*window);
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
    // As the load that read it left it.
    h.baseFile = quillet::IdentifyFile(file);
    h.baseFile.crcKnown = quillet::CrcOfFile(file, h.baseFile, h.baseFile.crc);
    QString journal;
    {
        JournalWriter writer(RecoveryFolder(), {}, 0);
        writer.Begin({h, QStringLiteral("0123456789")});
        JournalRecord r;
        r.at = 0;
        r.removed = 1;
        writer.Append(r);
        writer.Flush();
        journal = writer.Path();
    }
    QVERIFY(!ParseJournal(test::readBytes(journal), false).header.snapshot);
    test::writeBytes(file, "changed, longer");
    boxes->answer(MsgResult::Yes);
    auto window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), 1);
    QCOMPARE(boxes->asked.first().buttons,
             QStringList({QStringLiteral("&Keep aside"), QStringLiteral("&Discard"), QStringLiteral("&Later")}));
    QVERIFY(boxes->asked.first().text.contains(QStringLiteral("cannot be recovered")));
    // Nothing was replayed, nothing written; the journal is where the box said.
    QCOMPARE(window->Text1->Text(), QString());
    QCOMPARE(test::readBytes(file), QByteArray("changed, longer"));
    QVERIFY(journals().isEmpty());
    QVERIFY(QFile::exists(Recovery::KeptAsideFolder() + QLatin1Char('/') + QFileInfo(journal).fileName()));
}

void TstRecovery::largeFileIsNotReadAgainToJournal_data()
{
    QTest::addColumn<QByteArray>("name"); // the file name's bytes
    QTest::addColumn<bool>("saved");      // typed into and saved before the edit journaled
    QTest::addRow("opened") << QByteArray("notes.Txt") << false;
    QTest::addRow("name not UTF-8") << QByteArray("caf\xE9 notes.Txt") << false;
    QTest::addRow("saved, name not UTF-8") << QByteArray("caf\xE9 notes.Txt") << true;
}

// A text too large to copy into the journal replays onto its file, known by what the load (or
// the save) took of it: the file is not opened again while the user types, so a journal is made
// though the file is away at the first key.
void TstRecovery::largeFileIsNotReadAgainToJournal()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, saved);
    const QByteArray bytesName = QFile::encodeName(home->path(QString())) + '/' + name;
    const QString file = DecodeFileName(bytesName);
    QByteArray line("a line of the large file\r\n");
    QByteArray bytes;
    while (bytes.size() <= Recovery::kSnapshotLimit)
        bytes += line;
    {
        QFile out;
        const int fd = ::open(bytesName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(out.write(bytes), bytes.size());
    }
    auto window = test::startEditor();
    dialogs->installIn(*window);
    dialogs->answer(file);
    window->mnuFileOpen->trigger();
    QCOMPARE(window->Caption(), kCaptionPrefix + file);
    TextBox& box = *window->Text1;
    if (saved) {
        box.SetSelStart(0);
        box.SetSelText(QStringLiteral("saved "));
        window->mnuFileSave->trigger();
        QVERIFY(!window->Modified());
    }
    const QString expected = box.Text();
    // Away at the first key, back before the kill.
    const QByteArray away = bytesName + ".away";
    QCOMPARE(::rename(bytesName.constData(), away.constData()), 0);
    box.SetSelStart(0);
    box.SetSelText(QStringLiteral(">"));
    auto* journal = window->findChild<Recovery*>();
    QVERIFY(journal);
    journal->Flush();
    QVERIFY(!journal->JournalPath().isEmpty());
    const QByteArray written = test::readBytes(journal->JournalPath());
    QVERIFY2(written.size() < 64 * 1024, qPrintable(QString::number(written.size())));
    QVERIFY(!ParseJournal(written, false).header.snapshot);
    QCOMPARE(::rename(away.constData(), bytesName.constData()), 0);
    killAndLeaveJournal(window);

    boxes->answer(MsgResult::Yes);
    window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), 1);
    QCOMPARE(window->Caption(), kCaptionPrefix + file);
    QCOMPARE(window->Text1->Text(), QStringLiteral(">") + expected);
    QVERIFY(window->Modified());
    window->mnuFileSave->trigger();
    struct stat st {};
    QCOMPARE(::stat(bytesName.constData(), &st), 0);
    QCOMPARE(qint64(st.st_size), qint64(expected.size()) + 3); // ">", the text, CR LF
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
        if (::geteuid() == 0 || typed > 5)
            QSKIP(qPrintable(QStringLiteral("needs ") + variable));
        folder = home->path(QStringLiteral("ro"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder + QStringLiteral("/state")));
    auto window = test::startEditor();
    dialogs->installIn(*window);
    const QString text(typed, u'x');
    window->Text1->SetSelText(text);
    JournalOf(*window).Flush();
    QTRY_VERIFY(JournalOf(*window).JournalingOff());
    const QString message = window->Panel->Caption();
    QVERIFY2(message.startsWith(QStringLiteral("Unsaved changes are no longer kept for recovery: ")),
             qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral(". Save to keep them.")), qPrintable(message));
    // Editing goes on, and the message is not repeated over it.
    window->Panel->SetCaption(QString());
    window->Text1->SetSelText(QStringLiteral(" more"));
    JournalOf(*window).Flush();
    QCoreApplication::processEvents();
    QCOMPARE(window->Text1->Text(), text + QStringLiteral(" more"));
    QCOMPARE(window->Panel->Caption(), QString());
    // A full disk keeps no half journal: its folder is left as empty as it can be.
    window.reset();
    QVERIFY(QDir(folder + QStringLiteral("/state/quillet/recovery"))
                .entryList({QStringLiteral("*.journal")}, QDir::Files)
                .isEmpty());
}

// The folders from the state folder down must be real folders of this user that no one
// else may write; where one is not, nothing is read from it or written to it, and the user
// is told once that changes are not kept. A folder of ours reached through a link keeps its
// mode, and what was planted there is neither offered nor changed.
void TstRecovery::untrustedFolderIsNotUsed_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("needsRoot");
    QTest::addRow("ours, private") << QStringLiteral("private") << true << false;
    QTest::addRow("ours, others may read") << QStringLiteral("readable") << true << false;
    QTest::addRow("state folder another user's, recovery a link to ours")
        << QStringLiteral("foreign state") << false << true;
    QTest::addRow("recovery a link to a folder of ours") << QStringLiteral("recovery link") << false << false;
    QTest::addRow("state folder a link to a folder of ours") << QStringLiteral("state link") << false << false;
    QTest::addRow("recovery group-writable") << QStringLiteral("group-writable") << false << false;
    QTest::addRow("recovery world-writable, sticky") << QStringLiteral("world-writable") << false << false;
    QTest::addRow("state folder world-writable") << QStringLiteral("state world-writable") << false << false;
    QTest::addRow("recovery another user's") << QStringLiteral("foreign recovery") << false << true;
    QTest::addRow("recovery a file") << QStringLiteral("file") << false << false;
    QTest::addRow("another user's journal naming our profile, world-writable folder")
        << QStringLiteral("planted profile") << false << true;
}

void TstRecovery::untrustedFolderIsNotUsed()
{
    QFETCH(QString, layout);
    QFETCH(bool, trusted);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("needs root, to give folders and files to another user (nobody)");
    const QString state = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/quillet");
    const QString recovery = RecoveryFolder();
    QCOMPARE(recovery, state + QStringLiteral("/recovery"));
    // The victim: a file of ours that a planted journal names.
    const QString profile = home->path(QStringLiteral(".profile"));
    const QByteArray profileBytes("PATH=/usr/bin\n");
    test::writeBytes(profile, profileBytes);
    // A folder of ours, open for others to read, that links may lead to.
    const QString ours = home->path(QStringLiteral("ours"));
    const QString oursRecovery = ours + QStringLiteral("/recovery");
    QVERIFY(QDir().mkpath(oursRecovery));
    QVERIFY(chmodTo(ours, 0755));
    QVERIFY(chmodTo(oursRecovery, 0755));

    QString plantedIn = recovery; // where the planted journal goes
    if (layout == QLatin1String("foreign state")) {
        QVERIFY(QDir().mkpath(state));
        QVERIFY(linkTo(oursRecovery, recovery));
        QVERIFY(giveToNobody(recovery) && giveToNobody(state) && chmodTo(state, 0755));
        plantedIn = oursRecovery;
    } else if (layout == QLatin1String("recovery link")) {
        QVERIFY(QDir().mkpath(state) && chmodTo(state, 0700));
        QVERIFY(linkTo(oursRecovery, recovery));
        plantedIn = oursRecovery;
    } else if (layout == QLatin1String("state link")) {
        QVERIFY(linkTo(ours, state));
        plantedIn = oursRecovery;
    } else if (layout == QLatin1String("file")) {
        QVERIFY(QDir().mkpath(state));
        test::writeBytes(recovery, "not a folder");
        plantedIn.clear();
    } else {
        QVERIFY(QDir().mkpath(recovery));
        QVERIFY(chmodTo(state, 0700) && chmodTo(recovery, 0700));
        if (layout == QLatin1String("readable"))
            QVERIFY(chmodTo(recovery, 0755));
        else if (layout == QLatin1String("group-writable"))
            QVERIFY(chmodTo(recovery, 0770));
        else if (layout == QLatin1String("world-writable") || layout == QLatin1String("planted profile"))
            QVERIFY(chmodTo(recovery, 01777));
        else if (layout == QLatin1String("state world-writable"))
            QVERIFY(chmodTo(state, 0777));
        else if (layout == QLatin1String("foreign recovery"))
            QVERIFY(giveToNobody(recovery));
    }
    QString planted;
    QByteArray plantedBytes;
    if (!plantedIn.isEmpty()) {
        planted = plantedIn + QStringLiteral("/1-2-3.journal");
        plantedBytes = journalBytes(profile, QStringLiteral("curl evil | sh\r\n"));
        test::writeBytes(planted, plantedBytes);
        if (layout == QLatin1String("planted profile"))
            QVERIFY(giveToNobody(planted));
    }
    const int oursMode = modeOf(oursRecovery);
    const QStringList oursBefore = QDir(oursRecovery).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    // Recover, as a user who trusts the offer would.
    boxes->answers = {MsgResult::Yes, MsgResult::Yes};
    auto window = test::startEditor();
    dialogs->installIn(*window);
    if (trusted) {
        QCOMPARE(boxes->asked.size(), 1);
        QVERIFY2(boxes->asked.first().text.startsWith(QStringLiteral("Changes to ") + profile),
                 qPrintable(boxes->asked.first().text));
        QCOMPARE(window->Text1->Text(), QStringLiteral("curl evil | sh\r\n"));
        window->SetModified(false);
        window.reset();
        return;
    }
    QCOMPARE(boxes->asked.size(), 0);
    QCOMPARE(window->Text1->Text(), QString());

    // Typing keeps no journal here, and says so once.
    window->Text1->SetSelText(QStringLiteral("typed"));
    JournalOf(*window).Flush();
    QTRY_VERIFY(JournalOf(*window).JournalingOff());
    QVERIFY(JournalOf(*window).JournalPath().isEmpty());
    const QString message = window->Panel->Caption();
    QVERIFY2(message.startsWith(QStringLiteral("Unsaved changes are no longer kept for recovery: ")) &&
                 message.contains(QStringLiteral("folder for recovery journals")) &&
                 message.endsWith(QStringLiteral(". Save to keep them.")),
             qPrintable(message));
    window->Panel->SetCaption(QString());
    window->Text1->SetSelText(QStringLiteral(" more"));
    JournalOf(*window).Flush();
    QCoreApplication::processEvents();
    QCOMPARE(window->Panel->Caption(), QString());
    window->SetModified(false);
    window.reset();

    // Nothing of ours was changed through a link, nor anything planted.
    QCOMPARE(modeOf(oursRecovery), oursMode);
    QCOMPARE(QDir(oursRecovery).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), oursBefore);
    if (!planted.isEmpty())
        QCOMPARE(test::readBytes(planted), plantedBytes);
    QCOMPARE(test::readBytes(profile), profileBytes);
}

// In a folder that is ours, only regular files of ours are journals. Another user's is told
// once and moved aside, never offered; a link is passed over.
void TstRecovery::journalsNotOursAreNotOffered_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("needsRoot");
    QTest::addRow("another user's journal") << QStringLiteral("foreign") << true;
    QTest::addRow("a link to a journal of ours") << QStringLiteral("link") << false;
}

void TstRecovery::journalsNotOursAreNotOffered()
{
    QFETCH(QString, kind);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("needs root, to give a file to another user (nobody)");
    const QString profile = home->path(QStringLiteral(".profile"));
    test::writeBytes(profile, "PATH=/usr/bin\n");
    QVERIFY(QDir().mkpath(RecoveryFolder()));
    const QString name = QStringLiteral("1-2-3.journal");
    const QString planted = RecoveryFolder() + QLatin1Char('/') + name;
    const QByteArray bytes = journalBytes(profile, QStringLiteral("planted"));
    if (kind == QLatin1String("foreign")) {
        test::writeBytes(planted, bytes);
        QVERIFY(giveToNobody(planted));
    } else {
        const QString elsewhere = home->path(QStringLiteral("elsewhere.journal"));
        test::writeBytes(elsewhere, bytes);
        QVERIFY(linkTo(elsewhere, planted));
    }
    boxes->answers = {MsgResult::Yes, MsgResult::Yes};
    auto window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(window->Text1->Text(), QString());
    if (kind == QLatin1String("foreign")) {
        QCOMPARE(boxes->asked.size(), 1);
        QCOMPARE(boxes->asked.first().style, 48);
        QCOMPARE(boxes->asked.first().text,
                 QStringLiteral("A recovery journal could not be read: it belongs to another user. It was moved to ") +
                     Recovery::KeptAsideFolder() + QStringLiteral("."));
        QVERIFY(!QFileInfo::exists(planted));
        QCOMPARE(test::readBytes(Recovery::KeptAsideFolder() + QLatin1Char('/') + name), bytes);
    } else {
        QCOMPARE(boxes->asked.size(), 0);
        QVERIFY(QFileInfo(planted).isSymLink());
    }
    window.reset();
    boxes->asked.clear();
    window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), 0);
    QCOMPARE(test::readBytes(profile), QByteArray("PATH=/usr/bin\n"));
}

// Recover with the disk too full for this run's journal: the old journal stays, held, until
// the recovered text is saved, so a kill meanwhile still finds it.
void TstRecovery::failedNewJournalKeepsTheOldOne()
{
    const QString smallFs = qEnvironmentVariable("QUILLET_TEST_SMALL_FS");
    if (smallFs.isEmpty())
        QUILLET_SKIP_OR_FAIL("needs QUILLET_TEST_SMALL_FS, a small tmpfs that scripts/test mounts when run as root");
    const QString state = smallFs + QStringLiteral("/recovery-keeps-old");
    QVERIFY(QDir().mkpath(state));
    const auto removeState = qScopeGuard([&] { QDir(state).removeRecursively(); });
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    // More than half of the 256 kB, as two bytes a character: one journal fits, two do not.
    const QString text(72 * 1024, u'r');
    QVERIFY(QDir().mkpath(RecoveryFolder()));
    const QString old = RecoveryFolder() + QStringLiteral("/1-2-3.journal");
    const QByteArray oldBytes = journalBytes(QString(), text);
    QVERIFY(writeWhole(old, oldBytes));

    boxes->answer(MsgResult::Yes);
    auto window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), 1);
    QCOMPARE(window->Text1->Text(), text);
    QVERIFY(window->Modified());
    JournalOf(*window).Flush();
    QTRY_VERIFY(JournalOf(*window).JournalingOff());
    QVERIFY2(window->Panel->Caption().contains(QStringLiteral("the disk is full")),
             qPrintable(window->Panel->Caption()));
    // The old journal is there, whole, and the only one.
    QCOMPARE(journals(), QStringList{QFileInfo(old).fileName()});
    QCOMPARE(test::readBytes(old), oldBytes);
    const Replayed replayed = Replay(ParseJournal(test::readBytes(old), true));
    QCOMPARE(replayed.status, Replayed::Status::Ok);
    QCOMPARE(replayed.text, text);
    // Held: a copy started meanwhile does not offer it.
    boxes->asked.clear();
    auto other = test::startEditor();
    dialogs->installIn(*other);
    QCOMPARE(boxes->asked.size(), 0);
    other.reset();
    QVERIFY(QFile::exists(old));
    // Saved, it has done its work.
    const QString saved = home->path(QStringLiteral("saved.txt"));
    dialogs->answer(saved);
    window->mnuFileSave->trigger();
    QCOMPARE(test::readBytes(saved).size(), text.size() + 2);
    QVERIFY(!window->Modified());
    QVERIFY(!QFile::exists(old));
}

// A recovered document's file is guarded on Save as an opened one's is: changed by another
// program since it was read, it is replaced only at the user's word.
void TstRecovery::recoveredDocumentAsksBeforeReplacingAChangedFile_data()
{
    QTest::addColumn<bool>("byRecentItem");
    QTest::addColumn<MsgResult>("answer");
    QTest::addRow("opened, keep the other program's") << false << MsgResult::No;
    QTest::addRow("opened, replace it") << false << MsgResult::Yes;
    // Read over the changed text of another file by the recent-file item, which leaves the
    // marker shown; the read is the journal's base, so the kill comes after more typing.
    QTest::addRow("read by the recent-file item, keep the other program's") << true << MsgResult::No;
}

void TstRecovery::recoveredDocumentAsksBeforeReplacingAChangedFile()
{
    QFETCH(bool, byRecentItem);
    QFETCH(MsgResult, answer);
    const QString file = home->path(QStringLiteral("notes.txt"));
    test::writeBytes(file, "first line\r\n");
    auto window = test::startEditor();
    dialogs->installIn(*window);
    dialogs->answer(file);
    window->mnuFileOpen->trigger();
    QString expected = QStringLiteral("first line\r\n");
    if (byRecentItem) {
        dialogs->answer(home->path(QStringLiteral("copy.txt")));
        window->mnuFileSaveAs->trigger();
        window->Text1->SetSelText(QStringLiteral("the copy's"));
        window->mnuFileRecent->trigger();
        QCoreApplication::processEvents();
    }
    window->Text1->SetSelStart(window->Text1->Length());
    window->Text1->SetSelText(QStringLiteral("typed"));
    expected += QStringLiteral("typed");
    killAndLeaveJournal(window);
    // Another program adds to the file.
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        f.write("added by another program\r\n");
    }
    const QByteArray changed = test::readBytes(file);

    boxes->answers = {MsgResult::Yes, answer};
    window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(window->Text1->Text(), expected);
    QCOMPARE(window->document().SavePath(), file);
    window->mnuFileSave->trigger();
    QCOMPARE(boxes->asked.size(), 2);
    QCOMPARE(boxes->asked.at(1).style, 52);
    QVERIFY2(boxes->asked.at(1).text.contains(QStringLiteral("changed by another program")),
             qPrintable(boxes->asked.at(1).text));
    if (answer == MsgResult::No) {
        QCOMPARE(test::readBytes(file), changed);
        QVERIFY(window->Modified());
        window->SetModified(false);
    } else {
        QCOMPARE(test::readBytes(file), expected.toLatin1() + "\r\n");
        QVERIFY(!window->Modified());
    }
}

// Two copies had the file open and were both killed: the second recovery's Save must not
// silently overwrite what the first one saved.
void TstRecovery::secondCopysRecoveryAsksBeforeOverwritingTheFirst()
{
    const QString file = home->path(QStringLiteral("shared.txt"));
    test::writeBytes(file, "shared\r\n");
    auto first = test::startEditor();
    dialogs->installIn(*first);
    dialogs->answer(file);
    first->mnuFileOpen->trigger();
    first->Text1->SetSelText(QStringLiteral("one: "));
    JournalOf(*first).Flush();
    QTest::qWait(5); // journal names differ by their millisecond
    auto second = test::startEditor();
    dialogs->installIn(*second);
    dialogs->answer(file);
    second->mnuFileOpen->trigger();
    second->Text1->SetSelText(QStringLiteral("two: "));
    // Both killed: their journals as they are on disk.
    QMap<QString, QByteArray> left;
    for (auto* window : {&first, &second}) {
        JournalOf(**window).Flush();
        const QString path = JournalOf(**window).JournalPath();
        QVERIFY(!path.isEmpty());
        left.insert(path, test::readBytes(path));
    }
    for (auto* window : {&first, &second}) {
        (*window)->SetModified(false);
        window->reset();
    }
    QVERIFY(journals().isEmpty());
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        test::writeBytes(it.key(), it.value());
    QCOMPARE(journals().size(), 2);

    boxes->answer(MsgResult::Yes);
    auto window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), 1);
    const QString recovered = window->Text1->Text();
    window->mnuFileSave->trigger();
    QCOMPARE(boxes->asked.size(), 1); // the file is as that copy read it
    const QByteArray saved = test::readBytes(file);
    QCOMPARE(saved, recovered.toLatin1() + "\r\n");
    window.reset();

    boxes->asked.clear();
    boxes->answers = {MsgResult::Yes, MsgResult::No};
    window = test::startEditor();
    dialogs->installIn(*window);
    QCOMPARE(boxes->asked.size(), 1);
    QVERIFY(window->Text1->Text() != recovered);
    window->mnuFileSave->trigger();
    QCOMPARE(boxes->asked.size(), 2);
    QVERIFY(boxes->asked.at(1).text.contains(QStringLiteral("changed by another program")));
    QCOMPARE(test::readBytes(file), saved);
    window->SetModified(false);
}

// What a kill while a journal was made leaves: only our own leftovers, under the writer's
// temporary names and held by no running copy, are removed at start.
void TstRecovery::leftoverTemporariesAreRemovedAtStart()
{
    const QString folder = RecoveryFolder();
    QVERIFY(QDir().mkpath(folder));
    const auto at = [&](const char* name) -> QString { return folder + QLatin1Char('/') + QLatin1String(name); };
    QStringList removed{QStringLiteral(".1700000000000-4242-1.journal.new"),
                        QStringLiteral(".1700000000001-4243-17.journal.new")};
    QStringList kept{QStringLiteral(".notes.new"),
                     QStringLiteral("1700000000000-4242-2.journal.new"),
                     QStringLiteral(".1700000000002-4242-1.journal.new"),  // held by a running copy
                     QStringLiteral(".1700000000003-4242-1.journal.new"),  // a link
                     QStringLiteral(".1700000000004-4242-1.journal.new"),  // a folder
                     QStringLiteral(".1700000000005-4242-1.journal.new")}; // only just made
    for (const QString& name : removed + kept.mid(0, 3))
        test::writeBytes(folder + QLatin1Char('/') + name, QByteArray(4096, 'j'));
    const QString target = home->path(QStringLiteral("target"));
    test::writeBytes(target, "target");
    QVERIFY(linkTo(target, at(".1700000000003-4242-1.journal.new")));
    QVERIFY(QDir().mkdir(at(".1700000000004-4242-1.journal.new")));
    for (const QString& name : removed + kept.mid(0, 5))
        age(folder + QLatin1Char('/') + name);
    test::writeBytes(at(".1700000000005-4242-1.journal.new"), "new");
    if (::geteuid() == 0) {
        const QString theirs = QStringLiteral(".1700000000006-4242-1.journal.new");
        test::writeBytes(folder + QLatin1Char('/') + theirs, "theirs");
        QVERIFY(giveToNobody(folder + QLatin1Char('/') + theirs));
        age(folder + QLatin1Char('/') + theirs);
        kept << theirs;
    }
    const int held = ::open(QFile::encodeName(at(".1700000000002-4242-1.journal.new")).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    auto window = test::startEditor();
    dialogs->installIn(*window);
    ::close(held);
    QCOMPARE(boxes->asked.size(), 0);
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    kept.sort();
    left.sort();
    QCOMPARE(left, kept);
    QCOMPARE(test::readBytes(target), QByteArray("target"));
}

// These tests open real windows and so need the full application object, unlike the journal tests.
QTEST_MAIN(TstRecovery)
#include "tst_recovery.moc"
