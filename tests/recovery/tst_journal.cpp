/*
 * Checks that a recovery journal brings back the text it was made for, or is refused when it
 * can't. In most tests a JournalWriter, or the encoders directly, turns a header, an optional
 * snapshot and edit records into bytes; ParseJournal cuts these back into whole records, and
 * Replay applies them to the snapshot or to the base file. The tests then damage, move or swap
 * something between those steps and check the status and the text. They flush the writer before
 * looking at its file or path, and share nothing but the temporary folder that init renews.
 */
#include "recovery/JournalFormat.h"
#include "recovery/JournalWriter.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace quillet;
using namespace quillet::recovery;

namespace {

// A file that can't be opened gives the same empty array as an empty file. ParseJournal calls that
// NotJournal, so a journal that was never written shows up as a failed status check.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Positions and lengths count UTF-16 units of the text as it stands when the record is applied,
// not of the base. On "abcdef", edit(1, 2, "X") takes out "bc" and gives "aXdef".
JournalRecord edit(qsizetype at, qsizetype removed, const QString& text)
{
    JournalRecord r;
    r.type = RecordType::Edit;
    r.at = at;
    r.removed = removed;
    r.text = text;
    return r;
}

// Tests that replay onto a file start from this header too, but must clear snapshot and fill in
// basePath and baseFile.
JournalHeader snapshotHeader(const QString& path = QString())
{
    JournalHeader h;
    h.createdMs = 1000;
    h.pid = 42;
    h.facts.path = path;
    h.snapshot = true;
    return h;
}

// The file as the load that read it (or the save that wrote it) leaves its identity.
quillet::FileIdentity asRead(const QString& file)
{
    // The identity comes first because CrcOfFile takes it as input. The checksum lands in id.crc,
    // and crcKnown says whether that value may be used. Call this once the file has its final
    // bytes, or Replay will find the base changed.
    quillet::FileIdentity id = quillet::IdentifyFile(file);
    id.crcKnown = quillet::CrcOfFile(file, id, id.crc);
    return id;
}

// Writes a journal as the editor would and leaves it as a kill leaves it.
QString writeJournal(const QString& folder, JournalWriter::Start start, const QList<JournalRecord>& records)
{
    JournalWriter writer(folder, {}, 0);
    writer.Begin(std::move(start));
    for (const JournalRecord& r : records)
        writer.Append(r);
    // Path is asked for after the flush, so it names a journal that has the records in it. With no
    // callback given, a failure shows only as an empty path.
    writer.Flush();
    // The writer goes out of scope without End, which would delete the journal, so the file stays
    // for the caller to read.
    return writer.Path();
}

// A random edit script on a model text, the way the engine's tests make one: replacements
// anywhere, and the one-level undo toggled now and then (an undo is an edit like any other).
QList<JournalRecord> randomScript(QRandomGenerator& rng, QString& model, int steps)
{
    // CR and LF are separate entries, so edits can split a line end. The lone high surrogate and
    // the NUL break if text is converted to UTF-8 or treated as a C string on its way through the
    // journal.
    const QString alphabet = QStringLiteral("ab \r\n\r\n\t\u00e9") + QChar(0xD800) + QChar(0) + QChar(0x20AC);
    auto randomText = [&](int maxLength) {
        QString s;
        // The bound is exclusive, so the length runs from 0 to maxLength. A length of 0 makes a
        // pure deletion, or an edit that changes nothing.
        const int n = rng.bounded(maxLength + 1);
        for (int i = 0; i < n; ++i)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        return s;
    };
    QList<JournalRecord> records;
    std::optional<JournalRecord> last;
    // What the last edit took out of the model. It has to be read before the model is changed,
    // since the record itself keeps only how many units went.
    QString removedByLast;
    for (int step = 0; step < steps; ++step) {
        // About one step in five is an undo. The first step can't be, as last is still empty.
        if (last && rng.bounded(5) == 0) {
            // Undo: the last edit's text goes, what it removed comes back.
            const JournalRecord undo = edit(last->at, last->text.size(), removedByLast);
            // Keeping what the undo takes out makes a second undo in a row a redo. From "abc",
            // edit(1, 1, "X") gives "aXc" and keeps "b"; the undo gives "abc" and keeps "X"; the
            // next one gives "aXc" again.
            removedByLast = model.mid(undo.at, undo.removed);
            model.replace(undo.at, undo.removed, undo.text);
            records.append(undo);
            last = undo;
            continue;
        }
        // The + 1 lets an edit land at the very end, and keeps the bound above zero when the model
        // is empty.
        const qsizetype at = rng.bounded(int(model.size()) + 1);
        // The removal never runs past the end of the model. Dividing by 1, 2 or 3 favours short
        // ones, so the text isn't wiped out too often: 10 units drawn with a divisor of 3 remove
        // 3.
        const qsizetype length = rng.bounded(int(model.size() - at) + 1) / (rng.bounded(3) + 1);
        const JournalRecord r = edit(at, length, randomText(rng.bounded(2) ? 2 : 6));
        removedByLast = model.mid(at, length);
        model.replace(at, length, r.text);
        records.append(r);
        last = r;
    }
    return records;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the test of
// the same name, and init runs before each test and each row.
class TstJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void randomScriptsReplay_data();
    void randomScriptsReplay();
    void tornTailKeepsEveryWholeRecord();
    void crcErrorEndsTheJournalThere();
    void snapshotNeedsNoFile();
    void replayOntoTheFile_data();
    void replayOntoTheFile();
    void baseIdentityChanged_data();
    void baseIdentityChanged();
    void foreignAndNewerFilesAreNotJournals();
    void endDeletesTheJournal();
    void onlyFoldersItMakesArePrivate();
    void readOnlyFolderIsReported();
    void swappedFolderLeadsNowhere();
    void factsKeepTheFilesIdentity();
    void versionOneJournalsStillReplay();

private:
    // Optional so that init can replace it; a QTemporaryDir can't be reassigned.
    std::optional<QTemporaryDir> dir;
};

void TstJournal::init()
{
    // Destroys the folder of the test before, with its contents, and makes a new one, so no
    // journal carries over and no cleanup slot is needed.
    dir.emplace();
}

void TstJournal::randomScriptsReplay_data()
{
    QTest::addColumn<quint32>("seed");
    // Fixed seeds make a failing row repeatable by its name.
    for (quint32 seed = 1; seed <= 10; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TstJournal::randomScriptsReplay()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    QString model = QStringLiteral("start\r\nof the text\n");
    // The start text has to be taken before randomScript runs, because that edits model in place.
    // Afterwards model is the expected result, not the base.
    JournalWriter::Start start{snapshotHeader(), model};
    const QList<JournalRecord> records = randomScript(rng, model, 400);
    const QString path = writeJournal(dir->path(), start, records);
    QVERIFY(!path.isEmpty());

    const ParsedJournal parsed = ParseJournal(readAll(path), true);
    QCOMPARE(parsed.status, ParsedJournal::Status::Ok);
    // Each of the 400 steps adds one record, and the snapshot counts as one more: 401.
    QCOMPARE(parsed.recordCount, records.size() + 1);
    QCOMPARE(parsed.droppedBytes, 0);
    const Replayed replayed = Replay(parsed);
    QCOMPARE(replayed.status, Replayed::Status::Ok);
    QCOMPARE(replayed.text, model);
}

void TstJournal::tornTailKeepsEveryWholeRecord()
{
    const QList<JournalRecord> records = {edit(0, 0, QStringLiteral("abc")), edit(3, 0, QStringLiteral("def")),
                                          edit(1, 2, QStringLiteral("X"))};
    const QString path = writeJournal(dir->path(), {snapshotHeader(), QString()}, records);
    const QByteArray whole = readAll(path);
    // The last record written is the tail of the file, so its encoded size tells how far a cut may
    // go without touching the second record.
    const qsizetype lastRecord = EncodeRecord(records.last()).size();
    // Cut anywhere inside the last record: the first two stand.
    for (qsizetype cut = 1; cut <= lastRecord; cut += 3) {
        const ParsedJournal parsed = ParseJournal(QByteArrayView(whole).chopped(cut), true);
        QCOMPARE(parsed.status, ParsedJournal::Status::Ok);
        // What is left of the torn record counts as dropped. With one byte cut off, that is the
        // whole record but one byte.
        QCOMPARE(parsed.droppedBytes, lastRecord - cut);
        QCOMPARE(Replay(parsed).text, QStringLiteral("abcdef"));
    }
    // Cut inside the header: nothing to offer.
    QCOMPARE(ParseJournal(whole.left(20), true).status, ParsedJournal::Status::BadHeader);
}

void TstJournal::crcErrorEndsTheJournalThere()
{
    const QList<JournalRecord> records = {edit(0, 0, QStringLiteral("one ")), edit(4, 0, QStringLiteral("two ")),
                                          edit(8, 0, QStringLiteral("three"))};
    const QString path = writeJournal(dir->path(), {snapshotHeader(), QString()}, records);
    QByteArray bytes = readAll(path);
    // A flipped bit in the second record's text.
    const qsizetype second = bytes.indexOf(QByteArray("t\0w\0o", 5));
    // Text lies in the journal as little-endian UTF-16, hence the zero bytes in the pattern;
    // indexOf gives -1 if it isn't there.
    QVERIFY(second > 0);
    // Turns 't' (0x74) into 'd' (0x64). The record keeps its size and would still read as a valid
    // edit, so nothing but the checksum can give it away.
    bytes[second] = char(bytes[second] ^ 0x10);
    const ParsedJournal parsed = ParseJournal(bytes, true);
    QCOMPARE(parsed.status, ParsedJournal::Status::Ok);
    QCOMPARE(parsed.recordCount, 2); // the snapshot and the first edit
    // The third record is undamaged but goes too. Its position, 8, counts on the second edit
    // having been applied, and "one " is only 4 units long.
    QVERIFY(parsed.droppedBytes > 0);
    QCOMPARE(Replay(parsed).text, QStringLiteral("one "));
    // A damaged header is no journal to offer.
    bytes = readAll(path);
    // The bytes are read afresh so that this flip, inside the header record, is the only damage.
    bytes[20] = char(bytes[20] ^ 1);
    QCOMPARE(ParseJournal(bytes, true).status, ParsedJournal::Status::BadHeader);
}

void TstJournal::snapshotNeedsNoFile()
{
    const QString file = dir->filePath(QStringLiteral("gone.txt"));
    test::writeBytes(file, "base text");
    JournalHeader h = snapshotHeader(file);
    h.basePath = file;
    const QString path = writeJournal(dir->path(), {h, QStringLiteral("base text")}, {edit(4, 1, QStringLiteral("-"))});
    // The header names this file as its base, but snapshot is still set, so Replay has to manage
    // without it.
    QVERIFY(QFile::remove(file));
    const Replayed replayed = Replay(ParseJournal(readAll(path), true));
    QCOMPARE(replayed.status, Replayed::Status::Ok);
    QCOMPARE(replayed.text, QStringLiteral("base-text"));
    QCOMPARE(replayed.facts.path, file);
    // A base held one byte a unit goes into the snapshot as the same text.
    const QString oneByte =
        writeJournal(dir->path(), {h, textbox::StoredText::FromLatin1(QByteArray("b\xe4se\xa0text\r\n"))},
                     {edit(4, 1, QStringLiteral("-"))});
    // Unit 4 is the no-break space 0xa0, which the edit replaces with "-". The byte 0xe4 must come
    // back as U+00E4 and not be taken for part of a UTF-8 sequence.
    QCOMPARE(Replay(ParseJournal(readAll(oneByte), true)).text, QString::fromUtf16(u"b\u00e4se-text\r\n"));
}

void TstJournal::replayOntoTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("baseText");
    QTest::addColumn<bool>("oneByte"); // the base as the box holds a text loaded one byte a unit
    // As opened: the text is the file's; as saved: the file has the line end the save appends.
    QTest::addRow("opened, CR LF and Windows-1252")
        << QByteArray("caf\xe9\r\nna\xefve\r\n") << QStringLiteral("caf\u00e9\r\nna\u00efve\r\n") << false;
    QTest::addRow("saved, UTF-8") << QByteArray("\xe2\x82\xac 5\r\n") << QStringLiteral("\u20ac 5") << false;
    QTest::addRow("opened one byte a unit, Windows-1252")
        << QByteArray("caf\xe9\r\nna\xefve\r\n") << QStringLiteral("caf\u00e9\r\nna\u00efve\r\n") << true;
    // One byte a unit in the box says nothing about the file's encoding: these three units are
    // seven bytes on disk.
    QTest::addRow("saved one byte a unit, UTF-8")
        << QByteArray("\xc3\xa9t\xc3\xa9\r\n") << QStringLiteral("\u00e9t\u00e9") << true;
}

void TstJournal::replayOntoTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, baseText);
    QFETCH(bool, oneByte);
    const QString file = dir->filePath(QStringLiteral("base.txt"));
    test::writeBytes(file, bytes);
    JournalHeader h = snapshotHeader(file);
    // Without a snapshot the journal carries no base text, so basePath and baseFile are what
    // Replay has to find the file and recognise it.
    h.snapshot = false;
    h.basePath = file;
    h.baseFile = asRead(file);
    // toLatin1 loses nothing here because the rows marked oneByte hold no character above U+00FF;
    // the row with the euro sign is not one of them.
    const textbox::StoredText base =
        oneByte ? textbox::StoredText::FromLatin1(baseText.toLatin1()) : textbox::StoredText(baseText);
    const QString path = writeJournal(dir->path(), {h, base}, {edit(0, 0, QStringLiteral(">"))});
    const ParsedJournal parsed = ParseJournal(readAll(path), true);
    // No snapshot: the journal holds only the edit.
    QVERIFY(!parsed.header.snapshot);
    QCOMPARE(parsed.recordCount, 1);
    const Replayed replayed = Replay(parsed);
    QCOMPARE(replayed.status, Replayed::Status::Ok);
    QCOMPARE(replayed.text, QStringLiteral(">") + baseText);
}

void TstJournal::baseIdentityChanged_data()
{
    // The number picks the case in the test's switch, so rows and cases must be kept in step.
    QTest::addColumn<int>("change");
    QTest::addRow("removed") << 0;
    QTest::addRow("rewritten with other bytes of the same size") << 1;
    QTest::addRow("touched, same bytes") << 2;
    QTest::addRow("replaced by a copy") << 3;
}

void TstJournal::baseIdentityChanged()
{
    QFETCH(int, change);
    const QString file = dir->filePath(QStringLiteral("base.txt"));
    test::writeBytes(file, "0123456789");
    JournalHeader h = snapshotHeader(file);
    h.snapshot = false;
    h.basePath = file;
    h.baseFile = asRead(file);
    // Removing the first unit would work just as well on other text of this length, so only the
    // identity check can stop a wrong replay.
    const QString path = writeJournal(dir->path(), {h, QStringLiteral("0123456789")}, {edit(0, 1, QString())});
    const ParsedJournal parsed = ParseJournal(readAll(path), true);
    QVERIFY(!parsed.header.snapshot);
    switch (change) {
    case 0:
        QFile::remove(file);
        break;
    case 1: {
        QFile f(file);
        // ReadWrite doesn't truncate. The ten new bytes go over the old ten in the same file, so
        // neither its size nor its inode changes.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write("9876543210");
        f.close();
        break;
    }
    case 2: {
        // A fixed time long past differs from the file's own whatever the clock's resolution. The
        // bytes stay the same, yet the replay must still be refused.
        struct utimbuf times {
            1000000, 1000000
        };
        QCOMPARE(::utime(QFile::encodeName(file).constData(), &times), 0);
        break;
    }
    case 3:
        // The copy is made while the original still exists, so it can't be given the original's
        // inode number. Removing first could let the file system reuse it.
        QVERIFY(QFile::copy(file, file + QStringLiteral(".copy")));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(file + QStringLiteral(".copy"), file));
        break;
    }
    const Replayed replayed = Replay(parsed);
    QCOMPARE(replayed.status, Replayed::Status::BaseChanged);
    QVERIFY(replayed.text.isEmpty());
}

void TstJournal::foreignAndNewerFilesAreNotJournals()
{
    QCOMPARE(ParseJournal(QByteArray("hello, world\n"), true).status, ParsedJournal::Status::NotJournal);
    QCOMPARE(ParseJournal(QByteArray(), true).status, ParsedJournal::Status::NotJournal);
    QByteArray newer = EncodeStart(snapshotHeader());
    // Byte 4 is the low byte of the version that follows the four-byte magic. The rest stays well
    // formed, so the version alone decides the status.
    newer[4] = char(kFormatVersion + 1);
    QCOMPARE(ParseJournal(newer, true).status, ParsedJournal::Status::NewerFormat);
    // A size that claims more than the file holds is a torn record, not an allocation.
    QByteArray huge = EncodeStart(snapshotHeader());
    // The size is the largest signed 64-bit number, so adding anything to it overflows. It has to
    // be compared with the bytes that remain. Its 8 bytes and the 40 after them make the 48
    // dropped.
    huge += QByteArray("\xff\xff\xff\xff\xff\xff\xff\x7f", 8) + QByteArray(40, 'x');
    const ParsedJournal parsed = ParseJournal(huge, true);
    QCOMPARE(parsed.status, ParsedJournal::Status::Ok);
    QCOMPARE(parsed.recordCount, 0);
    QCOMPARE(parsed.droppedBytes, 48);
}

void TstJournal::endDeletesTheJournal()
{
    JournalWriter writer(dir->path(), {}, 0);
    writer.Begin({snapshotHeader(), QString()});
    writer.Append(edit(0, 0, QStringLiteral("x")));
    writer.Flush();
    // Kept now because the writer's own path is empty once End has been carried out.
    const QString path = writer.Path();
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    writer.End();
    writer.Flush();
    QVERIFY(!QFile::exists(path));
    QVERIFY(writer.Path().isEmpty());
    // No temporary names are left behind either.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The journal folder is the user's alone; a folder that was there before it (the state
// folder, /tmp) keeps its mode.
void TstJournal::onlyFoldersItMakesArePrivate()
{
    const QString state = dir->filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state));
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Set explicitly, as the mode mkpath leaves depends on the umask.
    QVERIFY(QFile::setPermissions(state, open));
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // QFileInfo also reports what the current user may do, as separate User bits. Without masking
    // them out, the comparison with plain owner, group and other bits would fail.
    const auto mode = [](const QString& path) {
        return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    // The first folder lacks only its last part. The second lacks two, so the writer has to make
    // the folder between as well, and that one must be private too.
    for (const QString& folder :
         QStringList{state + QStringLiteral("/recovery"), state + QStringLiteral("/quillet/recovery")}) {
        JournalWriter writer(folder, {}, 0);
        writer.Begin({snapshotHeader(), QString()});
        writer.Flush();
        QVERIFY(!writer.Path().isEmpty());
        QCOMPARE(mode(folder), own);
    }
    QCOMPARE(mode(state), open);
    QCOMPARE(mode(state + QStringLiteral("/quillet")), own);
}

void TstJournal::readOnlyFolderIsReported()
{
    QString folder = qEnvironmentVariable("QUILLET_TEST_READONLY_FS");
    if (folder.isEmpty()) {
        // Root may write whatever the mode bits say, so a folder without write permission proves
        // nothing there; it takes a file system mounted read-only.
        if (::geteuid() == 0)
            QSKIP("needs QUILLET_TEST_READONLY_FS when run as root");
        folder = dir->filePath(QStringLiteral("ro"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    QStringList reasons;
    std::mutex m;
    {
        // The inner scope ends the writer before reasons is read without the lock. Both reasons
        // and m are declared outside it because the callback refers to them.
        JournalWriter writer(
            QString(folder + QStringLiteral("/recovery")),
            [&](const QString& why) {
                std::lock_guard lock(m);
                reasons.append(why);
            },
            0);
        writer.Begin({snapshotHeader(), QString()});
        writer.Append(edit(0, 0, QStringLiteral("x")));
        writer.Append(edit(1, 0, QStringLiteral("y")));
        writer.Flush();
        QVERIFY(writer.Path().isEmpty());
    }
    // The start and both edits had nowhere to go, but the failure is told once, not once for each
    // record.
    QCOMPARE(reasons.size(), 1);
}

// The journal's folder is reached through its descriptor: a link put in the folder's place
// while a journal is open leads neither its records nor its removal elsewhere, and the next
// journal is not made through it.
void TstJournal::swappedFolderLeadsNowhere()
{
    const QString folder = dir->filePath(QStringLiteral("recovery"));
    const QString moved = dir->filePath(QStringLiteral("moved"));
    const QString other = dir->filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    QStringList reasons;
    std::mutex m;
    JournalWriter writer(
        folder,
        [&](const QString& why) {
            std::lock_guard lock(m);
            reasons.append(why);
        },
        0);
    writer.Begin({snapshotHeader(), QStringLiteral("text")});
    QVERIFY(writer.Flush());
    // Taken before the swap, since the file is later looked for by this name in the moved folder.
    const QString name = QFileInfo(writer.Path()).fileName();
    QVERIFY(QFile::rename(folder, moved));
    QVERIFY(QFile::link(other, folder));
    writer.Append(edit(0, 0, QStringLiteral("more ")));
    // Success here means the record reached the open journal, though its old path now leads into
    // the other folder.
    QVERIFY(writer.Flush());
    QCOMPARE(Replay(ParseJournal(readAll(moved + QLatin1Char('/') + name), true)).text, QStringLiteral("more text"));
    writer.End();
    writer.Flush();
    QVERIFY(!QFile::exists(moved + QLatin1Char('/') + name));
    writer.Begin({snapshotHeader(), QStringLiteral("again")});
    QVERIFY(!writer.Flush());
    // The exact list also shows that the append and the removal after the swap raised no complaint
    // of their own.
    QCOMPARE(reasons, QStringList{QStringLiteral("the folder for recovery journals is a link")});
    QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The file the document was read from, as Save compares it, comes back from the header and
// from a later Facts record alike.
void TstJournal::factsKeepTheFilesIdentity()
{
    JournalHeader h = snapshotHeader(QStringLiteral("/tmp/a.txt"));
    FileIdentity& a = h.facts.file;
    a.path = h.facts.path;
    a.known = true;
    a.link = true;
    a.linkDevice = 1;
    a.linkInode = 2;
    a.device = 3;
    a.inode = 4;
    // The digits below a second make a time cut to seconds or milliseconds fail the comparison.
    // The fields around it have values of their own so that swapped ones show.
    a.modifiedNs = 1700000000123456789;
    a.size = 6;
    a.crc = 0xdeadbeef;
    a.crcKnown = true;
    JournalRecord facts;
    facts.type = RecordType::Facts;
    facts.facts.path = QStringLiteral("/tmp/b.txt");
    facts.facts.file.path = facts.facts.path;
    facts.facts.file.known = true;
    facts.facts.file.inode = 9;
    JournalRecord snapshot;
    snapshot.type = RecordType::Snapshot;
    // Order matters: the start comes first, then the snapshot the edits build on. The Facts record
    // stands between snapshot and edit, where it must change the facts and leave the text alone.
    const QByteArray bytes =
        EncodeStart(h) + EncodeRecord(snapshot) + EncodeRecord(facts) + EncodeRecord(edit(0, 0, QStringLiteral("x")));
    const ParsedJournal parsed = ParseJournal(bytes, true);
    QCOMPARE(parsed.status, ParsedJournal::Status::Ok);
    QVERIFY(parsed.header.facts == h.facts);
    QCOMPARE(parsed.header.facts.file.path, h.facts.path);
    const Replayed replayed = Replay(parsed);
    QCOMPARE(replayed.status, Replayed::Status::Ok);
    // Replay reports the facts of the later record, while the parsed header above keeps those it
    // was written with.
    QVERIFY(replayed.facts == facts.facts);
    QCOMPARE(replayed.facts.file.path, facts.facts.path);
}

// A journal of the format before the file's identity was kept is still replayed. It cannot
// say which file it was made for, so Save is to ask before it replaces one.
void TstJournal::versionOneJournalsStillReplay()
{
    const auto u64 = [](quint64 v) -> QByteArray {
        QByteArray b(8, Qt::Uninitialized);
        qToLittleEndian(v, b.data());
        return b;
    };
    // A length in UTF-16 units, not bytes, followed by two bytes for each unit.
    const auto text = [&](const QString& t) -> QByteArray {
        return u64(quint64(t.size())) + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    };
    // A record is its body's size, the body, and a CRC-32 over both, so a damaged size is caught
    // as well. The 19-byte edit below becomes 8 + 19 + 4 = 31 bytes.
    const auto frame = [&](const QByteArray& body) -> QByteArray {
        const QByteArray sized = u64(quint64(body.size())) + body;
        QByteArray crc(4, Qt::Uninitialized);
        qToLittleEndian(Crc32(sized), crc.data());
        return sized + crc;
    };
    const QString path = QStringLiteral("/home/someone/notes.txt");
    // These bytes are put together by hand so that the old layout stays fixed when the encoders
    // move on to a newer one.
    QByteArray header("\x01", 1);
    header += u64(1000) + u64(42) + text(path) + QByteArray("\x01\x02", 2); // facts
    header += QByteArray("\x01", 1) + text(QString()) + u64(0) + u64(0) + u64(quint64(-1)) + u64(0) +
              QByteArray(4, '\0') + u64(0) + QByteArray(4, '\0');
    QByteArray snapshot("\x02", 1);
    // Snapshot text has no length of its own; it fills the rest of the body, here 8 bytes for 4
    // units.
    snapshot += QByteArray(reinterpret_cast<const char*>(u"base"), 8);
    QByteArray typed("\x03", 1);
    // Position 4, nothing removed, then the text up to the end of the body: "base" becomes
    // "base!".
    typed += u64(4) + u64(0) + QByteArray(reinterpret_cast<const char*>(u"!"), 2);
    const QByteArray bytes =
        QByteArray(QByteArray("QLJ1\x01\0\0\0", 8) + frame(header) + frame(snapshot) + frame(typed));

    const ParsedJournal parsed = ParseJournal(bytes, true);
    QCOMPARE(parsed.status, ParsedJournal::Status::Ok);
    QCOMPARE(parsed.version, 1u);
    QCOMPARE(parsed.droppedBytes, 0);
    const Replayed replayed = Replay(parsed);
    QCOMPARE(replayed.status, Replayed::Status::Ok);
    QCOMPARE(replayed.text, QStringLiteral("base!"));
    QCOMPARE(replayed.facts.path, path);
    QCOMPARE(replayed.facts.lineEnd, quint8(2));
    // Known, yet matching no file: Save finds the file changed.
    QVERIFY(replayed.facts.file.known);
    QCOMPARE(replayed.facts.file.inode, quint64(0));
    QCOMPARE(replayed.facts.file.path, path);
}

// The guiless main starts a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TstJournal)
#include "tst_journal.moc"
