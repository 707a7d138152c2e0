// Reading and writing document files: exact bytes, messages, and the state they leave.
#include "TestSupport.h"

#include "app/DocumentStorage.h"
#include "app/Quillet.h"
#include "platform/FileNames.h"
#include "textbox/TextBox.h"
#include "textbox/TextCodec.h"
#include "threed/SSPanel.h"

#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

using namespace quillet;
using namespace quillet::test;

namespace {
const QString kOpenError = QStringLiteral("Error opening file. File may not exist or may be corrupt.");
const QString kSaveError = QStringLiteral("Error saving file.");

QString changedQuestion(const QString& path)
{
    return QStringLiteral("The file (") + path +
           QStringLiteral(") was changed by another program since it was opened or saved. Do you want to replace it?");
}

// The struct starts zeroed and the result of stat is not looked at, so a path that cannot be
// examined reads as time zero.
struct timespec modifiedTime(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

bool setModifiedTime(const QString& path, struct timespec when)
{
    // The first entry is the access time, which UTIME_OMIT leaves alone; only the modification
    // time is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Another program writes into the file where it is, as a log writer or a second editor does.
bool writeInPlace(const QString& path, qint64 offset, const QByteArray& bytes)
{
    // Opened without O_TRUNC and O_CREAT, so the inode stays and the bytes outside the written
    // range stay too. Writing at offset 7 of a 7-byte file appends to it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(offset)) == bytes.size();
    // The close comes first in the condition, so the descriptor is released even when the write
    // fell short.
    return ::close(fd) == 0 && ok;
}

// What a copy that keeps the time leaves (cp -p, a file system mounted again): the bytes and
// the time as they were, under another inode.
bool copyToNewInode(const QString& path, const QByteArray& bytes)
{
    // Read before the rename, while the path still names the old file. The copy is made while the
    // old file exists, so the two cannot have the same inode number.
    const struct timespec when = modifiedTime(path);
    const QString copy = path + QStringLiteral(".copy");
    writeBytes(copy, bytes);
    // The time goes onto the copy before it is renamed into place; a rename leaves the
    // modification time of the file as it is, so the path ends up with new inode and old time.
    return setModifiedTime(copy, when) &&
           ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
}

quint64 inodeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return quint64(st.st_ino);
}
} // namespace

// One home folder serves the whole run, so a file left by one case is there for the next: the
// cases use names of their own, or remove what they made. Each test slot with a slot of the same
// name ending in _data runs once for each row of it. Message boxes are answered and recorded by
// ScriptedMsgBoxes, so a test checks both how many were shown and what they said.
class tst_DocumentStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_home = std::make_unique<TempHome>(); }

    // A save writes the text and one CR LF more, whatever the text ends with. The file therefore
    // grows by two bytes each time it is opened and saved: "abc" is stored as "abc\r\n", which is
    // read back with its line end and stored as "abc\r\n\r\n".
    void savesTextPlusOneLineEnd()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("abc.Qlt"));
        window->Text1->SetText(QStringLiteral("abc"));
        SaveDocumentText(*window, path);
        QCOMPARE(readBytes(path), QByteArray("abc\r\n"));

        ReadDocumentFile(*window, path);
        QCOMPARE(window->Text1->Text(), QStringLiteral("abc\r\n"));
        QCOMPARE(window->Caption(), QStringLiteral("Quillet '97 - ") + path);
        QCOMPARE(window->document().SavePath(), path);
        SaveDocumentText(*window, path);
        QCOMPARE(readBytes(path), QByteArray("abc\r\n\r\n"));
    }

    // The two ends of the same rule: an empty text still makes a file of two bytes, and a file of
    // no bytes is opened as an empty text, without an error.
    void emptyDocumentAndEmptyFile()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("empty.Qlt"));
        SaveDocumentText(*window, path);
        QCOMPARE(readBytes(path), QByteArray("\r\n"));

        const QString empty = m_home->path(QStringLiteral("zero.Txt"));
        writeBytes(empty, QByteArray());
        // Text put in first, so that an empty box after the read shows that the old text was
        // replaced and not merely that there was none.
        window->Text1->SetText(QStringLiteral("before"));
        ReadDocumentFile(*window, empty);
        QCOMPARE(window->Text1->Text(), QString());
        QCOMPARE(window->SSPanel4->Caption(), QStringLiteral("0"));
    }

    // Any bytes at all come back unchanged, with the one appended CR LF.
    void anyBytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("mixed line ends") << QByteArray("one\r\ntwo\nthree\rfour\r\n\n\r");
        // The length is given because the literal holds NUL bytes; without it the array would end
        // at the first one and hold just "a". The six bytes are a, NUL, b, NUL, NUL, c.
        QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c", 6);
        // C3 opens a two-byte UTF-8 sequence but a space follows it, and FF and FE occur nowhere
        // in UTF-8, so these bytes cannot be decoded as UTF-8 without loss.
        QTest::newRow("invalid UTF-8") << QByteArray("caf\xC3 \xFF\xFE end");
        // The last five bytes, 81, 8D, 8F, 90 and 9D, have no character assigned in Windows-1252,
        // yet they too must come back as they were.
        QTest::newRow("Windows-1252 accents") << QByteArray("na\xEFve caf\xE9 \x80 \x81\x8D\x8F\x90\x9D");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFh\xC3\xA9llo\r\n");
        // The literal is in pieces because b and c are hexadecimal digits: written in one piece,
        // the escape \xA0 would run on into the b, and \xA8 into the c.
        QTest::newRow("UTF-8 no-break space") << QByteArray("a\xC2\xA0"
                                                            "b\xE2\x80\xA8"
                                                            "c");
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QTest::newRow("all 256 bytes") << all;
        QTest::newRow("lone CR at end") << QByteArray("text\r");
    }
    void anyBytesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("round.Txt"));
        writeBytes(path, bytes);
        ReadDocumentFile(*window, path);
        // Length must count the same units as the text handed out, also with NULs, mixed line ends
        // and characters of several bytes in it.
        QCOMPARE(window->Text1->Length(), window->Text1->Text().size());
        // The path is the one just read and nothing changed on disk since, so the quick save has
        // no question to ask and adds its CR LF to the unchanged bytes.
        QuickSave(*window, path);
        QCOMPARE(readBytes(path), bytes + "\r\n");
    }

    // The word count shown is the number of characters divided by six, rounded down, with line
    // ends counted as characters. "12345\r\n78901" is 5 + 2 + 5 = 12 characters, which gives 2.
    // Opening a file also leaves the document marked as modified.
    void readingShowsTheMarkerAndCountsWords()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("count.Txt"));
        writeBytes(path, QByteArray("12345\r\n78901"));
        ReadDocumentFile(*window, path);
        QVERIFY(window->Modified());
        QCOMPARE(window->SSPanel4->Caption(), QStringLiteral("2"));
    }

    // The same division by six while typing: five characters show 0 and the sixth makes it 1.
    // Return adds two characters, for 8 in all, and "ghij" brings the text to 12, which shows 2.
    void wordCountFollowsTyping()
    {
        auto window = startEditor();
        window->Text1->setFocus();
        QTest::keyClicks(window->Text1, QStringLiteral("abcde"));
        QCOMPARE(window->SSPanel4->Caption(), QStringLiteral("0"));
        QVERIFY(window->Modified());
        QTest::keyClick(window->Text1, Qt::Key_F);
        QCOMPARE(window->SSPanel4->Caption(), QStringLiteral("1"));
        // A typed new line in a new document is CR LF: two characters.
        QTest::keyClick(window->Text1, Qt::Key_Return);
        QCOMPARE(window->Text1->Text(), QStringLiteral("abcdef\r\n"));
        QTest::keyClicks(window->Text1, QStringLiteral("ghij"));
        QCOMPARE(window->SSPanel4->Caption(), QStringLiteral("2"));
    }

    // A read of the path already in the caption does nothing at all: no text is loaded, no marker
    // set, no message shown. The comparison is exact, so a path that differs only in letter case
    // goes through a full read.
    void readingTheCaptionsPathReadsNothing()
    {
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("same.Qlt"));
        writeBytes(path, "disk");
        ReadDocumentFile(*window, path);
        window->Text1->SetText(QStringLiteral("edited"));
        // Cleared by hand because a real read sets the marker; finding it still clear below shows
        // that the second call stopped before reading.
        window->SetModified(false);
        writeBytes(path, "changed on disk");
        ReadDocumentFile(*window, path);
        QCOMPARE(window->Text1->Text(), QStringLiteral("edited"));
        QVERIFY(!window->Modified());
        QVERIFY(boxes.asked.isEmpty());

        // Another letter case is another path: read again (and here it does not exist).
        ReadDocumentFile(*window, m_home->path(QStringLiteral("SAME.Qlt")));
        // The one box is from the path in other letters, which names no file here. The call with
        // the caption's own path had asked nothing.
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kOpenError);
    }

    // Whatever stops the read, it must end with one message and leave text, caption and save path
    // as they were. Opening a named pipe for reading normally blocks until some writer appears, so
    // in that row a plain open would hang the program instead of failing.
    void unreadablePathsReportAndChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.Qlt";
        QTest::newRow("folder") << "folder";
        QTest::newRow("empty path") << "";
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("device") << "/dev/null";
    }
    void unreadablePathsReportAndChangeNothing()
    {
        QFETCH(QString, name);
        QDir(m_home->dir.path()).mkpath(QStringLiteral("folder"));
        // The home folder outlives the row, and mkfifo fails on a name that exists, so the pipe is
        // made by whichever row comes first and reused by the others.
        if (!QFileInfo::exists(m_home->path(QStringLiteral("pipe"))))
            QCOMPARE(::mkfifo(QFile::encodeName(m_home->path(QStringLiteral("pipe"))).constData(), 0600), 0);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("kept"));
        // A value no read would set, so that the check at the end can tell an untouched save path
        // from one that was cleared or replaced.
        window->document().SetSavePath(QStringLiteral("/previous"));
        // The empty path and the absolute device path go to the reader as they stand; the other
        // names are placed in the home folder.
        const QString path = name.isEmpty() || name.startsWith(u'/') ? name : m_home->path(name);
        ReadDocumentFile(*window, path);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kOpenError);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(window->Text1->Text(), QStringLiteral("kept"));
        QCOMPARE(window->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QCOMPARE(window->document().SavePath(), QStringLiteral("/previous"));
    }

    void unreadableFile()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not stop root from reading");
        const QString path = m_home->path(QStringLiteral("secret.Txt"));
        writeBytes(path, "x");
        // Write permission alone is left, so the file exists and can be examined, but opening it
        // to read fails even for its owner.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        ReadDocumentFile(*window, path);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kOpenError);
    }

    // The folders in the path do not exist, so no file can be created there. The failure must be
    // told in a single box, must not put the new path into the caption, and must take back any
    // override cursor set for the time of the save.
    void failedQuickSaveKeepsCaptionAndSaysSoOnce()
    {
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("text"));
        QuickSave(*window, m_home->path(QStringLiteral("no/such/folder/x.Qlt")));
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kSaveError);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(window->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void savingIntoAFolderPathFails()
    {
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        // The path names an existing folder, which cannot be replaced by a file.
        SaveDocumentText(*window, m_home->dir.path());
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kSaveError);
    }

    // A save that cannot finish leaves the old file whole.
    void fullDiskKeepsTheOldFile()
    {
        const QString smallFs = qEnvironmentVariable("QUILLET_TEST_SMALL_FS");
        if (smallFs.isEmpty())
            QUILLET_SKIP_OR_FAIL(
                "needs QUILLET_TEST_SMALL_FS, a small tmpfs that scripts/test mounts when run as root");
        const QString path = smallFs + QStringLiteral("/doc.Qlt");
        const QByteArray old("the old, complete contents\r\n");
        writeBytes(path, old);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        // With the line end this takes 524,290 bytes, so the file system behind the variable must
        // have less room than that for the save to fail.
        window->Text1->SetText(QString(512 * 1024, QLatin1Char('x')));
        QuickSave(*window, path);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kSaveError);
        // The old contents must still be complete: a save that emptied the file first and then ran
        // out of room would have lost them.
        QCOMPARE(readBytes(path), old);
        QCOMPARE(QDir(smallFs).entryList(QDir::Files), QStringList{QStringLiteral("doc.Qlt")});
        QFile::remove(path);
    }

    // Runs on a read-only file system when the variable names one; that folder must already hold
    // existing.Qlt. Otherwise a folder without write permission is made, which works only for an
    // ordinary user, as root may write there regardless.
    void readOnlyFolderKeepsTheOldFile()
    {
        QString folder = qEnvironmentVariable("QUILLET_TEST_READONLY_FS");
        if (folder.isEmpty()) {
            if (::geteuid() == 0)
                QUILLET_SKIP_OR_FAIL("needs QUILLET_TEST_READONLY_FS when run as root");
            folder = m_home->path(QStringLiteral("readonly"));
            QDir().mkpath(folder);
            writeBytes(folder + QStringLiteral("/existing.Qlt"), "old\r\n");
            // Set after the file is written into the folder, since nothing can be created there
            // from now on. The file itself keeps its own write permission; just the folder
            // refuses.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const QString path = folder + QStringLiteral("/existing.Qlt");
        const QByteArray old = readBytes(path);
        // Guards the comparison at the end: a missing file would read as empty both before and
        // after, and the test would pass without having tried anything.
        QVERIFY(!old.isEmpty());
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("new"));
        SaveDocumentText(*window, path);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kSaveError);
        QCOMPARE(readBytes(path), old);
    }

    void saveKeepsPermissions()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("perm.Txt"));
        writeBytes(path, "x");
        // Read and write for the owner and read for the group, which is 0640 in octal and 0x6040
        // in Qt's flags.
        const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QFile::setPermissions(path, perms);
        window->Text1->SetText(QStringLiteral("y"));
        SaveDocumentText(*window, path);
        QCOMPARE(readBytes(path), QByteArray("y\r\n"));
        // Qt also reports what the current user may do, in the digit 0x0700, which was not part of
        // what was set. The mask 0x7077 drops it: for the owner, 0x6640 becomes 0x6040 and
        // compares equal.
        QCOMPARE(QFileInfo(path).permissions() & 0x7077, perms);
    }

    // A file the box cannot hold is refused at once; sparse files stand in for huge ones.
    void tooLargeFileIsRefusedBeforeReading_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("2^31 bytes") << (qint64(1) << 31);
        QTest::newRow("3 GB") << qint64(3) * 1024 * 1024 * 1024;
        QTest::newRow("1 TB") << (qint64(1) << 40);
    }
    void tooLargeFileIsRefusedBeforeReading()
    {
        QFETCH(qint64, size);
        const QString path = m_home->path(QStringLiteral("huge.Txt"));
        writeBytes(path, QByteArray());
        // Extending a file with truncate leaves a hole that takes no disk space, so a file of 1 TB
        // can be made at once. The size is checked next, because a file system with a smaller
        // limit would refuse it.
        QCOMPARE(QProcess::execute(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(size), path}), 0);
        QCOMPARE(QFileInfo(path).size(), size);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("mine"));
        // The outcome is a value of its own, TooLarge, apart from that of an ordinary read, and
        // the message is checked by its words "too large" to tell it from the general open error.
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::TooLarge);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        QVERIFY(boxes.asked[0].text.contains(QStringLiteral("too large")));
        QCOMPARE(window->Text1->Text(), QStringLiteral("mine"));
        QCOMPARE(window->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QVERIFY(window->document().SavePath().isEmpty());
        // The text set above was never saved, so the document must still count as modified after
        // the refusal.
        QVERIFY(window->Modified());
        QFile::remove(path);
    }

    // The line index costs more than the text for short lines, and a text beyond Latin-1 two
    // bytes a unit beside the bytes it was read from: the check counts what the load takes.
    void documentFitsInMemory_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("lineBreaks");
        QTest::addColumn<qint64>("wideUnits");
        QTest::addColumn<quint64>("available");
        QTest::addColumn<bool>("fits");
        const quint64 plenty = quint64(1) << 50;
        const qint64 mib = 1 << 20;
        QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(0) << quint64(0) << true;
        // These rows come in pairs around the exact limit. Without line breaks or wide characters
        // 100 bytes need 200, two for each byte of the file, so 200 free is enough and 199 is not.
        QTest::newRow("one byte a unit, twice the file is free")
            << qint64(100) << qint64(0) << qint64(0) << quint64(200) << true;
        QTest::newRow("less is free") << qint64(100) << qint64(0) << qint64(0) << quint64(199) << false;
        // With 100 line breaks the limit moves from 200 to 1400, which is 12 bytes more for each
        // break.
        QTest::newRow("each line break its index entry")
            << qint64(100) << qint64(100) << qint64(0) << quint64(1400) << true;
        QTest::newRow("less for the index") << qint64(100) << qint64(100) << qint64(0) << quint64(1399) << false;
        // With 90 wide units the limit is 460, which equals the 100 bytes of the file and four
        // bytes for each unit.
        QTest::newRow("UTF-16 beside the bytes") << qint64(100) << qint64(0) << qint64(90) << quint64(460) << true;
        QTest::newRow("less for UTF-16") << qint64(100) << qint64(0) << qint64(90) << quint64(459) << false;
        // A file of nothing but line ends costs 2 + 12 = 14 bytes for each byte: 104,857,600 times
        // 14 is about 1.47 GB, more than the 1 GB free.
        QTest::newRow("100 MiB of LF, 1 GB free")
            << 100 * mib << 100 * mib << qint64(0) << quint64(1000) * 1000 * 1000 << false;
        // By the same count 1.9 billion line ends need about 26.6 GB, although the file alone
        // would fit into 16 GB several times over.
        QTest::newRow("1.9 GB of empty lines, 16 GB free")
            << qint64(1900) * 1000 * 1000 << qint64(1900) * 1000 * 1000 << qint64(0) << (quint64(16) << 30) << false;
        // Ordinary text with a break about every 70 bytes: 2 x 1,073,741,824 plus 12 x 15,339,168
        // is about 2.33 GB, which fits into 3 GB.
        QTest::newRow("1 GiB of ASCII, 3 GB free")
            << (qint64(1) << 30) << (qint64(1) << 30) / 70 << qint64(0) << quint64(3) * 1000 * 1000 * 1000 << true;
        // With 2^50 bytes free memory cannot be the reason for the answer, so this row and the
        // next one show the fixed limit alone: the largest size passes and one byte more is
        // refused.
        QTest::newRow("largest the box holds") << kLargestDocumentBytes << qint64(0) << qint64(0) << plenty << true;
        QTest::newRow("2^31 bytes") << kLargestDocumentBytes + 1 << qint64(0) << qint64(0) << plenty << false;
    }
    void documentFitsInMemory()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, lineBreaks);
        QFETCH(qint64, wideUnits);
        QFETCH(quint64, available);
        // QTEST fetches the expected value from the column "fits" itself, which is why that column
        // is not fetched above.
        QTEST(DocumentFitsInMemory(bytes, lineBreaks, available, wideUnits), "fits");
    }

    // Saving someone's file keeps whose it is and its exact mode (root may keep the owner).
    void saveKeepsOwnerGroupAndMode_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::newRow("rw-r-----") << 0640u;
        // Here the group may do less than everyone else, so a save that worked out one set of bits
        // from the other, or copied the owner's, would show.
        QTest::newRow("rw----r--") << 0604u;
        QTest::newRow("rwxr-x--x") << 0751u;
        // A usual umask takes the write bits of group and others away from a newly created file,
        // so a save that makes a new file has to set this mode explicitly.
        QTest::newRow("rw-rw-rw-") << 0666u;
        QTest::newRow("set-group-id") << 02664u;
    }
    void saveKeepsOwnerGroupAndMode()
    {
        QFETCH(uint, mode);
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("theirs.Txt"));
        writeBytes(path, "x");
        const QByteArray name = QFile::encodeName(path);
        const bool root = ::geteuid() == 0;
        // As root the file belongs to another user and group (nobody, nogroup).
        const uid_t owner = root ? 65534 : ::geteuid();
        const gid_t group = root ? 65534 : ::getegid();
        QCOMPARE(::chown(name.constData(), owner, group), 0);
        // The mode is set after the owner because chown may clear the set-user-ID and set-group-ID
        // bits.
        QCOMPARE(::chmod(name.constData(), mode), 0);
        window->Text1->SetText(QStringLiteral("y"));
        QVERIFY(SaveDocumentText(*window, path));
        QCOMPARE(readBytes(path), QByteArray("y\r\n"));
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        // The mask keeps the set-ID and sticky bits as well as the nine permission bits. With 0777
        // the row 02664 would be compared as 0664 and a lost set-group-ID bit would go unseen.
        QCOMPARE(uint(after.st_mode & 07777), mode);
        QCOMPARE(after.st_uid, owner);
        QCOMPARE(after.st_gid, group);
        QFile::remove(path);
    }

    // Without its owner's write bit a document is read-only, also to root.
    void documentWithoutOwnerWriteIsReadOnly_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::newRow("r--r--r--") << 0444u;
        // Group and others may write here, but the owner may not, and it is the owner's bit that
        // counts.
        QTest::newRow("r--rw-rw-") << 0466u;
        QTest::newRow("---------") << 0000u;
    }
    void documentWithoutOwnerWriteIsReadOnly()
    {
        QFETCH(uint, mode);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("readonly.Txt"));
        writeBytes(path, "kept");
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::chmod(name.constData(), mode), 0);
        window->Text1->SetText(QStringLiteral("new"));
        QVERIFY(!SaveDocumentText(*window, path));
        QVERIFY(!QuickSave(*window, path));
        // Both ways of saving must refuse, and each shows its own message, so there are two.
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[0].text, kSaveError);
        QCOMPARE(boxes.asked[1].text, kSaveError);
        ::chmod(name.constData(), 0600);
        // The mode was opened up again just before this, since mode 0000 would keep an ordinary
        // user from reading the file back.
        QCOMPARE(readBytes(path), QByteArray("kept"));
        QFile::remove(path);
    }

    // A file keeps the encoding it was opened with for as long as that can hold the text. The
    // first character typed has a Windows-1252 code and the second has none, so the second save
    // writes the whole file as UTF-8.
    void newTextIn1252StaysIn1252UnlessItCannot()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("ansi.Txt"));
        // E9 at the very end of the file starts a UTF-8 sequence that is not completed, so these
        // bytes cannot be UTF-8 and are read as Windows-1252.
        writeBytes(path, "caf\xE9");
        ReadDocumentFile(*window, path);
        window->Text1->SetSelStart(window->Text1->Length());
        window->Text1->SetSelText(QStringLiteral("\u00FC"));
        QuickSave(*window, path);
        // The typed character is the single byte FC in Windows-1252, next to the E9 that was there
        // before.
        QCOMPARE(readBytes(path), QByteArray("caf\xE9\xFC\r\n"));

        window->Text1->SetSelText(QStringLiteral("\u4E2D"));
        QuickSave(*window, path);
        // The old characters are re-encoded too: E9 becomes C3 A9 and FC becomes C3 BC. There is
        // still one CR LF, because a save adds it to the file and not to the text in the box.
        QCOMPARE(readBytes(path), QByteArray("caf\xC3\xA9\xC3\xBC\xE4\xB8\xAD\r\n"));
    }

    // A file is decoded side by side in chunks that end at a line start near every
    // kSideBySideChunk bytes, or inside a line too long for that: what falls across a seam
    // opens as the whole file decoded at once would, and saves back to the same bytes.
    void seamsOpenAsTheWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const qsizetype seam = qsizetype(kSideBySideChunk);
        // ASCII lines up to `at` bytes before the seam, then `middle` and a line longer than
        // a chunk's search for a line start, then `after`.
        const auto file = [seam](qsizetype at, const QByteArray& middle, const QByteArray& after) {
            QByteArray bytes;
            const QByteArray line("lines of plain words up to the seam and on\r\n");
            while (bytes.size() + line.size() <= seam - at)
                bytes += line;
            // Whole lines of 44 bytes stop short of the target by up to 43 bytes; the padding
            // fills exactly that gap, so `middle` begins `at` bytes before the seam.
            bytes += QByteArray(seam - at - bytes.size(), 'x');
            bytes += middle;
            bytes += QByteArray(70000, 'y');
            bytes += "\r\n" + after;
            return bytes;
        };
        // With `at` 1 the byte C3 is the last one before the seam and A9 the first one after it.
        // In the next row E2 and 82 lie before the seam and AC after it.
        QTest::newRow("a UTF-8 character across the seam") << file(1, "\xC3\xA9", "caf\xC3\xA9\r\n");
        QTest::newRow("a three-byte character across the seam") << file(2, "\xE2\x82\xAC", "end");
        // The CR ends one side and the LF begins the other; counted separately they could make two
        // line ends out of one.
        QTest::newRow("CR LF across the seam") << file(1, "\r\n", "after\r\n");
        // E9 is the last byte before the seam, and only the z after it shows that it is no UTF-8
        // character. A decoder that sees just one side cannot settle the encoding of the file.
        QTest::newRow("Windows-1252 across the seam") << file(1, "\xE9z", "na\xEFve\r\n");
        // Everything up to the seam fits in one byte a character, while 80, 93 and 94 stand for
        // the euro sign and curly quotes, which lie beyond Latin-1. The parts before and after
        // therefore need different widths and must be joined into one text.
        QTest::newRow("Windows-1252 beyond Latin-1 after the seam") << file(3, "ab\xE9", "\x80 \x93quoted\x94");
        // Here the first character lies wholly before the seam. The text after it has the euro
        // sign, and a character of four UTF-8 bytes that takes two UTF-16 units.
        QTest::newRow("Latin-1 before, beyond it after the seam")
            << file(5, "\xC3\xA9", "\xE2\x82\xAC\xF0\x9F\x98\x80");
    }
    void seamsOpenAsTheWhole()
    {
        QFETCH(QByteArray, bytes);
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("seams.Txt"));
        writeBytes(path, bytes);
        ReadDocumentFile(*window, path);
        // The text of the streaming decoder, reading the bytes in one piece.
        qint64 at = 0;
        DecodedText whole;
        QVERIFY(DecodeDocumentStream(
            [&](char* data, qint64 size) {
                // Hands out what is left, up to the size asked for; once the end is reached n is
                // 0, which tells the decoder that there is no more.
                const qint64 n = std::min<qint64>(size, bytes.size() - at);
                std::memcpy(data, bytes.constData() + at, size_t(n));
                at += n;
                return n;
            },
            [&] {
                // Goes back to the first byte, so that the decoder can read the whole input a
                // second time.
                at = 0;
                return true;
            },
            bytes.size(), whole, bytes.size() + 1));
        QCOMPARE(window->Text1->Encoding(), whole.encoding);
        QVERIFY(window->Text1->Text() == whole.text);
        // Counting LF is enough for these inputs, since every CR in them is followed by an LF; the
        // text after the last one is a line as well.
        QCOMPARE(window->Text1->LineCount(), qsizetype(whole.text.count(QLatin1Char('\n')) + 1));
        QuickSave(*window, path);
        QVERIFY(readBytes(path) == bytes + "\r\n");
    }

    // A file of more than 6 MiB must arrive complete, with the word count for its full length, and
    // in a box that can be edited once the load is over.
    void largeFileLoadsWhole()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("large.Txt"));
        QByteArray line("The quick brown fox jumps over the lazy dog, again and again.\r\n");
        QByteArray bytes;
        while (bytes.size() < 6 * 1024 * 1024)
            bytes += line;
        // The end has no line break and the break before it is a lone LF, so the file mixes both
        // kinds. Saving must keep each as it is and add CR LF after the last word.
        bytes += "last line\nwith LF";
        writeBytes(path, bytes);
        ReadDocumentFile(*window, path);
        // The text is plain ASCII, so the number of characters equals the number of bytes, and the
        // word count is again a sixth of it.
        QCOMPARE(window->Text1->Length(), qsizetype(bytes.size()));
        QCOMPARE(window->SSPanel4->Caption(), QString::number(bytes.size() / 6));
        QVERIFY(!window->Text1->isReadOnly());
        QuickSave(*window, path);
        QCOMPARE(readBytes(path), bytes + "\r\n");
    }

    // While a large file loads, nothing may edit or close the document on its way out: a
    // drop would land in the old text and a close request would ask about it.
    void largeLoadRefusesDropsAndClose()
    {
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("old text"));
        const QString path = m_home->path(QStringLiteral("refusing.Txt"));
        QByteArray bytes;
        while (bytes.size() < 6 * 1024 * 1024)
            bytes += "The quick brown fox jumps over the lazy dog.\r\n";
        writeBytes(path, bytes);
        QWidget* viewport = window->Text1->viewport();
        // Sends a close request and a drop straight to their receivers, past the event queue, and
        // returns whether the close and whether the drop was accepted. A close event starts out
        // accepted, so false means that something refused it. Sent events still pass the event
        // filters on the application, as real ones do.
        auto deliver = [&] {
            QCloseEvent close;
            QCoreApplication::sendEvent(window.get(), &close);
            QMimeData data;
            data.setText(QStringLiteral("dropped"));
            const QPoint at(10, 10);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &drop);
            return std::make_pair(close.isAccepted(), enter.isAccepted() || drop.isAccepted());
        };
        std::optional<std::pair<bool, bool>> during;
        // The timer can fire only when an event loop runs. The test starts none itself, so the
        // events arrive from the loop that the read runs while it waits.
        QTimer::singleShot(0, window.get(), [&] { during = deliver(); });
        ReadDocumentFile(*window, path);
        QVERIFY(during.has_value()); // delivered while the file was read
        QVERIFY(!during->first);
        QVERIFY(!during->second);
        // The old text was modified, so a close request that got through to the window would have
        // brought up the question about saving it.
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(window->Text1->Text() == QString::fromLatin1(bytes));
        // Afterwards the window takes both again.
        window->SetModified(false);
        window->Text1->SetSelStart(0);
        const auto after = deliver();
        QVERIFY(after.first);
        QVERIFY(after.second);
        // The drop point is close to the top-left corner of the box, so the dropped word has to
        // turn up near the start of the text.
        QVERIFY(window->Text1->Text().left(20).contains(QLatin1String("dropped")));
    }

    // Only a regular file is replaced: a pipe, a socket or a device stays what it is.
    void specialFilesAreNotReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << QStringLiteral("fifo");
        QTest::newRow("socket") << QStringLiteral("socket");
        QTest::newRow("device node") << QStringLiteral("device");
        QTest::newRow("link to a named pipe") << QStringLiteral("link");
    }
    void specialFilesAreNotReplaced()
    {
        QFETCH(QString, kind);
        // The rows share these two names, so whatever an earlier row left under them is unlinked
        // before a new special file is made.
        const QString path = m_home->path(QStringLiteral("special"));
        const QByteArray name = QFile::encodeName(path);
        const QByteArray fifo = QFile::encodeName(m_home->path(QStringLiteral("pipe")));
        ::unlink(name.constData());
        ::unlink(fifo.constData());
        // Right for the pipe and also for the link to one, because the check at the end follows
        // the link; the socket and device rows change it.
        mode_t type = S_IFIFO;
        int listening = -1;
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0666), 0);
        } else if (kind == QLatin1String("socket")) {
            listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address has a fixed buffer for the path. The name must be shorter than it, so
            // that one of the zeros the struct was filled with remains as the terminator.
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // Binding is what creates the socket file. The descriptor stays open until the checks
            // are done.
            QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            type = S_IFSOCK;
        } else if (kind == QLatin1String("device")) {
            if (::geteuid() != 0)
                QSKIP("making a device node needs root");
            // The numbers of /dev/null, made here so that the system's own is never at risk.
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
            type = S_IFCHR;
        } else {
            QCOMPARE(::mkfifo(fifo.constData(), 0666), 0);
            QCOMPARE(::symlink(fifo.constData(), name.constData()), 0);
        }
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("text"));
        // The save must return with a failure. Opening a pipe for writing blocks while nobody
        // reads from it, so a save that simply opened the path could hang here.
        QVERIFY(!SaveDocumentText(*window, path));
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kSaveError);
        QCOMPARE(boxes.asked[0].style, 48);
        struct stat after {};
        // stat follows links. In the link row it sees the pipe while the link is in place, and
        // would see a regular file if the save had put one where the link was.
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_mode & S_IFMT, type);
        if (listening >= 0)
            ::close(listening);
        ::unlink(name.constData());
        ::unlink(fifo.constData());
    }

    // Root saving a file in a shared sticky folder: its owner swaps in a link to a file of
    // root's after the Open. The link is not written through, whatever the answer.
    void rootDoesNotWriteThroughAnotherUsersLink_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace it: refused") << true;
        QTest::newRow("keep it") << false;
    }
    void rootDoesNotWriteThroughAnotherUsersLink()
    {
        QFETCH(bool, replace);
        if (::geteuid() != 0)
            QSKIP("needs root, to save as root a file of another user (nobody)");
        const QString shared = m_home->path(replace ? QStringLiteral("shared-replace") : QStringLiteral("shared-keep"));
        QVERIFY(QDir().mkpath(shared));
        // The mode of a shared folder such as /tmp: everyone may create files in it, but the
        // sticky bit lets an ordinary user remove or rename only their own.
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString notes = shared + QStringLiteral("/notes.txt");
        const QByteArray notesName = QFile::encodeName(notes);
        writeBytes(notes, "nobody's notes\r\n");
        QCOMPARE(::chown(notesName.constData(), 65534, 65534), 0);
        // The name is joined to the folder's without a slash, so this file lies beside the shared
        // folder and not in it.
        const QString secret = shared + QStringLiteral(".root-only.conf");
        writeBytes(secret, "root's own file\n");

        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        QCOMPARE(ReadDocumentFile(*window, notes), ReadOutcome::Read);
        // What nobody could do meanwhile: remove the file and leave a link of their own.
        QCOMPARE(::unlink(notesName.constData()), 0);
        QCOMPARE(::symlink(QFile::encodeName(secret).constData(), notesName.constData()), 0);
        // lchown changes the owner of the link itself; chown would follow it and give root's file
        // away. The link's owner is what sets this link apart from root's own one further down.
        QCOMPARE(::lchown(notesName.constData(), 65534, 65534), 0);

        window->Text1->SetText(QStringLiteral("root's edit"));
        // Yes leads past the question to the save itself, which must then fail; No ends it at the
        // question. That is why two boxes are expected in one row and one in the other.
        boxes.answer(replace ? MsgResult::Yes : MsgResult::No);
        QVERIFY(!QuickSave(*window, notes));
        QCOMPARE(readBytes(secret), QByteArray("root's own file\n"));
        QVERIFY(boxes.asked.size() >= 1);
        QCOMPARE(boxes.asked[0].style, 52);
        QVERIFY(boxes.asked[0].text.contains(QStringLiteral("changed by another program")));
        QCOMPARE(boxes.asked.size(), replace ? 2 : 1);
        if (replace)
            QCOMPARE(boxes.asked[1].text, kSaveError);
        // Typing the link's name into Save As does not write through it either.
        QVERIFY(!SaveDocumentText(*window, notes));
        QCOMPARE(readBytes(secret), QByteArray("root's own file\n"));
        // Root's own link there is followed as before.
        const QString own = shared + QStringLiteral("/own-link");
        QCOMPARE(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(own).constData()), 0);
        QVERIFY(SaveDocumentText(*window, own));
        // Through root's own link the target gets the new text, and the link must still be a link
        // afterwards: the save replaces the file it points to, not the link.
        QCOMPARE(readBytes(secret), QByteArray("root's edit\r\n"));
        QVERIFY(QFileInfo(own).isSymLink());
    }

    // Another program put a new file in the document's place: Save asks before replacing it.
    void saveAsksWhenAnotherProgramReplacedTheFile_data()
    {
        QTest::addColumn<bool>("yes");
        // What the file must hold at the end: the editor's text after Yes, the other program's
        // after No.
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("yes") << true << QByteArray("mine\r\n");
        QTest::newRow("no") << false << QByteArray("theirs\n");
    }
    void saveAsksWhenAnotherProgramReplacedTheFile()
    {
        QFETCH(bool, yes);
        QFETCH(QByteArray, left);
        const MsgResult answer = yes ? MsgResult::Yes : MsgResult::No;
        const QString path = m_home->path(QStringLiteral("replaced.Txt"));
        writeBytes(path, "first\n");
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::Read);
        window->Text1->SetText(QStringLiteral("mine"));
        // The first save finds the file as it was read and asks nothing. It also makes its own
        // result the state that later saves compare with, so the second save must notice a change
        // made after this one.
        QVERIFY(QuickSave(*window, path));
        QVERIFY(boxes.asked.isEmpty());
        const QString other = m_home->path(QStringLiteral("other.Txt"));
        writeBytes(other, "theirs\n");
        // The rename puts another file, with other contents, under the document's name in one
        // step.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        boxes.answer(answer);
        // A declined question counts as a save that did not happen, so the result is false for No.
        QCOMPARE(QuickSave(*window, path), answer == MsgResult::Yes);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text,
                 QStringLiteral("The file (") + path +
                     QStringLiteral(") was changed by another program since it was opened or saved. Do you want "
                                    "to replace it?"));
        QCOMPARE(readBytes(path), left);
    }

    // Another program changed the file where it is, and the time did not show it (a change
    // within the same second, or one that set the time back): the size or, where times are
    // coarse, the bytes tell. A time of whole seconds is what coarse file systems give.
    void changeThatKeepsTheTimeIsNoticed_data()
    {
        QTest::addColumn<long>("nanoseconds");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QByteArray>("bytes");
        // The file holds the 7 bytes "first\r\n", so offset 7 appends and changes the size. The
        // rows with offset 0 and 6 overwrite one byte, the first letter and the final LF, and
        // leave the size at 7.
        QTest::newRow("appended, whole seconds") << 0L << qint64(7) << QByteArray("more\r\n");
        QTest::newRow("appended, fine time") << 123456789L << qint64(7) << QByteArray("more\r\n");
        QTest::newRow("same size, whole seconds") << 0L << qint64(0) << QByteArray("F");
        QTest::newRow("last byte, whole seconds") << 0L << qint64(6) << QByteArray("!");
    }
    void changeThatKeepsTheTimeIsNoticed()
    {
        QFETCH(long, nanoseconds);
        QFETCH(qint64, offset);
        QFETCH(QByteArray, bytes);
        const QString path = m_home->path(QStringLiteral("inplace.Txt"));
        writeBytes(path, "first\r\n");
        // A time well in the past, which neither the write above nor the one below would give the
        // file by itself. The nanoseconds decide whether it looks like that of a coarse file
        // system.
        const struct timespec when = {::time(nullptr) - 100, nanoseconds};
        QVERIFY(setModifiedTime(path, when));
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::Read);
        QVERIFY(writeInPlace(path, offset, bytes));
        // Writing moved the time forward; setting it back hides that, so that size and contents
        // alone can give the change away.
        QVERIFY(setModifiedTime(path, when));
        const QByteArray theirs = readBytes(path);
        window->Text1->SetText(QStringLiteral("mine"));
        boxes.answer(MsgResult::No);
        QVERIFY(!QuickSave(*window, path));
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, changedQuestion(path));
        // After No the file must hold the other program's bytes, including those it wrote under an
        // unchanged time.
        QCOMPARE(readBytes(path), theirs);
        QFile::remove(path);
    }

    // The same bytes and time under another inode are the same file: a FAT or exFAT disk
    // mounted again numbers its files anew, and a copy that kept the time is the same text.
    // One byte otherwise is another file.
    void sameBytesUnderAnotherInodeAreTheSameFile_data()
    {
        QTest::addColumn<long>("nanoseconds");
        QTest::addColumn<bool>("afterSave");
        QTest::addColumn<QByteArray>("copied");
        QTest::addColumn<bool>("asks");
        QTest::newRow("whole seconds") << 0L << false << QByteArray("first\r\n") << false;
        QTest::newRow("fine time") << 987654321L << false << QByteArray("first\r\n") << false;
        // Nanoseconds of -1 mean that the test sets no time and the file keeps the one it got when
        // it was written. The rows after a save use it, because the save gives the file a new time
        // anyway.
        QTest::newRow("after a save") << -1L << true << QByteArray("saved\r\n") << false;
        // Size and time equal those of the file that was read and just the first letter differs,
        // so only comparing the bytes can find it.
        QTest::newRow("one byte differs") << 0L << false << QByteArray("First\r\n") << true;
        QTest::newRow("one byte differs after a save") << -1L << true << QByteArray("Saved\r\n") << true;
    }
    void sameBytesUnderAnotherInodeAreTheSameFile()
    {
        QFETCH(long, nanoseconds);
        QFETCH(bool, afterSave);
        QFETCH(QByteArray, copied);
        QFETCH(bool, asks);
        const QString path = m_home->path(QStringLiteral("renumbered.Txt"));
        writeBytes(path, "first\r\n");
        if (nanoseconds >= 0)
            QVERIFY(setModifiedTime(path, {::time(nullptr) - 100, nanoseconds}));
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::Read);
        if (afterSave) {
            window->Text1->SetText(QStringLiteral("saved"));
            QVERIFY(QuickSave(*window, path));
        }
        // Taken after the optional save, which may itself have put a new inode under the name.
        const quint64 inode = inodeOf(path);
        QVERIFY(copyToNewInode(path, copied));
        // Without a new inode the row would test nothing, so this is checked before the save.
        QVERIFY(inodeOf(path) != inode);
        window->Text1->SetText(QStringLiteral("mine"));
        boxes.answer(MsgResult::No);
        // With the same bytes the save goes through without a question and returns true; with
        // other bytes the question is answered No and the copy stays.
        QCOMPARE(QuickSave(*window, path), !asks);
        QCOMPARE(boxes.asked.size(), asks ? 1 : 0);
        QCOMPARE(readBytes(path), asks ? copied : QByteArray("mine\r\n"));
        QFile::remove(path);
    }

    // A FAT disk through FUSE holds no owners or modes (setting one fails with ENOSYS): a
    // document on it saves over itself and over another file, and its bytes are the new ones.
    void savesOverAnExistingFileOnFat()
    {
        // The folder is removed when this pointer goes, so it has to stay in scope for as long as
        // the paths in it are used.
        const auto fatDir = fatFolder();
        if (!fatDir)
            QUILLET_SKIP_OR_FAIL(
                "needs QUILLET_TEST_FAT_FS, a FAT image that scripts/test mounts through FUSE as root");
        const QString fat = fatDir->path();
        const QString path = fat + QStringLiteral("/OLD.TXT");
        const QString other = fat + QStringLiteral("/OTHER.TXT");
        writeBytes(path, "old\r\n");
        writeBytes(other, "other\r\n");
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::Read);
        window->Text1->SetText(QStringLiteral("new text"));
        QVERIFY(QuickSave(*window, path));
        QCOMPARE(readBytes(path), QByteArray("new text\r\n"));
        window->Text1->SetText(QStringLiteral("newer text"));
        QVERIFY(QuickSave(*window, path)); // no question: the file is the one just saved
        QCOMPARE(readBytes(path), QByteArray("newer text\r\n"));
        QVERIFY(SaveDocumentText(*window, other));
        QCOMPARE(readBytes(other), QByteArray("newer text\r\n"));
        QVERIFY(boxes.asked.isEmpty());
        // Hidden files are listed too, so a temporary left behind by one of the three saves would
        // show up here.
        QCOMPARE(QDir(fat).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("OLD.TXT"), QStringLiteral("OTHER.TXT")}));
    }

    // On FAT another program's change within the same two seconds leaves the time as it was
    // (the FUSE driver does not change it at all): Save asks, after an Open and after a save.
    void changeOnFatIsNoticed_data()
    {
        QTest::addColumn<bool>("afterSave");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QByteArray>("bytes");
        // Appended from the last byte on: the FUSE driver refuses a write that begins at the
        // end of a file smaller than a cluster.
        QTest::newRow("appended after Open") << false << qint64(6) << QByteArray("\nmore\r\n");
        QTest::newRow("same size after Open") << false << qint64(0) << QByteArray("F");
        QTest::newRow("appended after a save") << true << qint64(6) << QByteArray("\nmore\r\n");
        // The file starts with a small s after the save, so the capital S changes one byte and not
        // the size.
        QTest::newRow("same size after a save") << true << qint64(0) << QByteArray("S");
    }
    void changeOnFatIsNoticed()
    {
        QFETCH(bool, afterSave);
        QFETCH(qint64, offset);
        QFETCH(QByteArray, bytes);
        const auto fatDir = fatFolder();
        if (!fatDir)
            QUILLET_SKIP_OR_FAIL(
                "needs QUILLET_TEST_FAT_FS, a FAT image that scripts/test mounts through FUSE as root");
        const QString path = fatDir->filePath(QStringLiteral("CHANGED.TXT"));
        writeBytes(path, "first\r\n");
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::Read);
        if (afterSave) {
            window->Text1->SetText(QStringLiteral("saved"));
            QVERIFY(QuickSave(*window, path));
            QVERIFY(boxes.asked.isEmpty());
        }
        // Taken after the save, if there was one, because the save is what the next quick save
        // compares with.
        const struct timespec before = modifiedTime(path);
        QVERIFY(writeInPlace(path, offset, bytes));
        const QByteArray theirs = readBytes(path);
        // Makes sure that the driver really carried out the write before the test expects the
        // editor to notice it.
        QVERIFY(theirs.contains(bytes));
        window->Text1->SetText(QStringLiteral("mine"));
        boxes.answer(MsgResult::No);
        QVERIFY(!QuickSave(*window, path));
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, changedQuestion(path));
        QCOMPARE(readBytes(path), theirs);
        // The case this is about: the time alone did not tell (else the test proves little).
        if (modifiedTime(path).tv_sec != before.tv_sec)
            qWarning("the FAT file's time changed with the write: the time told this time");
    }

    // A save keeps the ACL and the extended attributes, and gives the owning group no more
    // than it had (with an ACL the group bits of the mode are its mask).
    void saveKeepsAclAndAttributes_data()
    {
        QTest::addColumn<QString>("acl");
        QTest::addColumn<bool>("attribute");
        QTest::newRow("named user and group") << QStringLiteral("u:65534:rw,g:65534:r") << false;
        QTest::newRow("attribute") << QString() << true;
        QTest::newRow("both") << QStringLiteral("u:65534:rw,g:65534:r") << true;
        // The named user is granted rwx, but the mask cuts that down to r, and the mask is what
        // the group bits of the mode show. A save that had the mask worked out anew from the
        // entries would widen it to rwx.
        QTest::newRow("mask narrower than a named entry") << QStringLiteral("u:65534:rwx,m::r") << true;
    }
    void saveKeepsAclAndAttributes()
    {
        QFETCH(QString, acl);
        QFETCH(bool, attribute);
        if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("setfattr")).isEmpty())
            QSKIP("needs setfacl and setfattr (Debian packages acl and attr)");
        const QString path = aclCapableFolder() + QStringLiteral("/acl.Txt");
        // The helper answers "/-" when it finds no folder, which together with the file name gives
        // "/-/acl.Txt".
        if (path.startsWith(QStringLiteral("/-/")))
            QSKIP("no folder here holds ACLs and user attributes (neither the temporary folder nor the build folder)");
        writeBytes(path, "x");
        // Set before the ACL: once a file has one, chmod changes its mask in place of the owning
        // group's rights.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        if (!acl.isEmpty())
            QCOMPARE(QProcess::execute(QStringLiteral("setfacl"), {QStringLiteral("-m"), acl, path}), 0);
        if (attribute)
            QCOMPARE(
                QProcess::execute(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.note"),
                                                               QStringLiteral("-v"), QStringLiteral("keep-me"), path}),
                0);
        // The option -c leaves out the header with file name and owner, so that the entries alone
        // are compared. For the attributes, "-m -" lists those of every namespace and not just the
        // user ones.
        const QByteArray aclBefore = run(QStringLiteral("getfacl"), {QStringLiteral("-c"), path});
        const QByteArray attributesBefore =
            run(QStringLiteral("getfattr"), {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("-"), path});
        struct stat before {};
        // Read after the ACL was set, so the group bits hold its mask and the comparison at the
        // end covers that as well.
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("y"));
        QVERIFY(SaveDocumentText(*window, path));
        QCOMPARE(readBytes(path), QByteArray("y\r\n"));
        QCOMPARE(run(QStringLiteral("getfacl"), {QStringLiteral("-c"), path}), aclBefore);
        QCOMPARE(
            run(QStringLiteral("getfattr"), {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("-"), path}),
            attributesBefore);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QFile::remove(path);
    }

    // A name as long as the file system allows is saved too: the temporary beside it is short.
    void longestNamesCanBeSaved_data()
    {
        QTest::addColumn<int>("length");
        // A temporary named after the document with seven more characters would have 207 here, but
        // 256 in the next row, one over the usual limit of 255 bytes for a name.
        QTest::newRow("200") << 200;
        QTest::newRow("249") << 249;
        QTest::newRow("255, the longest") << 255;
    }
    void longestNamesCanBeSaved()
    {
        QFETCH(int, length);
        const QString folder = m_home->path(QStringLiteral("long"));
        QVERIFY(QDir().mkpath(folder));
        // The ending takes four characters, so the longest case has 251 times n before it. The
        // letters are ASCII, so characters and bytes are the same number.
        const QString path = folder + QLatin1Char('/') + QString(length - 4, QLatin1Char('n')) + QStringLiteral(".Txt");
        writeBytes(path, "old");
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::Read);
        window->Text1->SetText(QStringLiteral("new"));
        QVERIFY(QuickSave(*window, path));
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(readBytes(path), QByteArray("new\r\n"));
        // One entry, hidden files included: the document is there and its temporary is gone.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QFile::remove(path);
    }

    // What a stopped save left beside a document is removed when the document is opened or
    // saved; nothing else is touched.
    void leftoverTemporariesAreRemoved_data()
    {
        QTest::addColumn<bool>("bySave");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void leftoverTemporariesAreRemoved()
    {
        QFETCH(bool, bySave);
        // Each row has a folder of its own, so that the cleanup of one cannot hide what the other
        // fails to remove.
        const QString folder = m_home->path(bySave ? QStringLiteral("left-save") : QStringLiteral("left-open"));
        QVERIFY(QDir().mkpath(folder));
        const QString doc = folder + QStringLiteral("/doc.txt");
        writeBytes(doc, "doc\n");
        const auto aged = [](const QString& file) {
            // Sets the time an hour back. The files that must stay are aged like the leftover, so
            // none of them is kept merely for being new. With AT_SYMLINK_NOFOLLOW the link itself
            // is aged and not the file behind it.
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        };
        const QString leftover = folder + QStringLiteral("/.quillet-k3y9x0ab.tmp");
        writeBytes(leftover, "half a sav");
        aged(leftover);
        // Kept: a save under way holds its temporary locked.
        const QString running = folder + QStringLiteral("/.quillet-r0nn1ng0.tmp");
        writeBytes(running, "being written");
        aged(running);
        const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY);
        // A flock lock belongs to this opening of the file, not to the process. The editor runs in
        // the same process, yet its own attempt to lock the file through another descriptor still
        // finds it taken.
        QCOMPARE(::flock(held, LOCK_EX), 0);
        // Kept: another program's name, and a link that only looks like ours.
        const QString foreign = folder + QStringLiteral("/doc.txt.AbC123");
        writeBytes(foreign, "not ours");
        aged(foreign);
        const QString target = m_home->path(QStringLiteral("link-target"));
        writeBytes(target, "target");
        const QString link = folder + QStringLiteral("/.quillet-l1nk0000.tmp");
        // The link has a name just like a temporary's and points to a regular file, so following
        // it would make it look like a leftover. Both the link and its target must survive.
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        aged(link);
        QStringList kept{QStringLiteral("doc.txt"), QStringLiteral(".quillet-r0nn1ng0.tmp"),
                         QStringLiteral("doc.txt.AbC123"), QStringLiteral(".quillet-l1nk0000.tmp")};
        if (::geteuid() == 0) {
            // Kept: another user's.
            const QString theirs = folder + QStringLiteral("/.quillet-th31r500.tmp");
            writeBytes(theirs, "theirs");
            // Giving files away needs root, so this case is added to the expected names only then.
            QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
            aged(theirs);
            kept << QStringLiteral(".quillet-th31r500.tmp");
        }

        auto window = startEditor();
        if (bySave)
            QVERIFY(SaveDocumentText(*window, doc));
        else
            QCOMPARE(ReadDocumentFile(*window, doc), ReadOutcome::Read);
        ::close(held);
        // The lock was held until the open or save was over. Hidden files must be listed, since
        // the temporaries begin with a dot. Both lists are sorted the same way before they are
        // compared.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.sort();
        kept.sort();
        QCOMPARE(left, kept);
        QCOMPARE(readBytes(target), QByteArray("target"));
    }

    // A name that is not UTF-8 opens, saves back to itself, and Save As writes that very name.
    void namesOfAnyBytesOpenAndSave()
    {
        const QByteArray folder = QFile::encodeName(m_home->path(QStringLiteral("bytes")));
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        // E9 followed by a full stop is not valid UTF-8. The files are made and checked through
        // system calls with these raw bytes, so that no conversion of names by Qt comes between
        // the test and the disk.
        const QByteArray raw = folder + "/caf\xE9.txt";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QCOMPARE(::write(fd, "old", 3), ssize_t(3));
        ::close(fd);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        // The editor knows paths as QString, so the bytes are turned into one that must lead back
        // to exactly the same name when the file is opened and saved.
        const QString path = DecodeFileName(raw);
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::Read);
        QCOMPARE(window->Text1->Text(), QStringLiteral("old"));
        window->Text1->SetText(QStringLiteral("new"));
        QVERIFY(QuickSave(*window, path));
        const QByteArray other = folder + "/na\xEFve.txt";
        QVERIFY(SaveDocumentText(*window, DecodeFileName(other)));
        QVERIFY(boxes.asked.isEmpty());
        for (const QByteArray& name : {raw, other}) {
            const int in = ::open(name.constData(), O_RDONLY);
            QVERIFY2(in >= 0, name.constData());
            char buffer[16] = {};
            // "new" and the line end are five bytes. The buffer is larger, so a longer file would
            // return more than five and fail here.
            QCOMPARE(::read(in, buffer, sizeof buffer), ssize_t(5));
            ::close(in);
            QCOMPARE(QByteArray(buffer, 5), QByteArray("new\r\n"));
        }
        // No temporary is left beside them.
        QStringList names;
        DIR* listing = ::opendir(folder.constData());
        QVERIFY(listing);
        // Latin-1 gives one character for each byte, so no name is rejected or shortened; only
        // their number matters below.
        while (const dirent* entry = ::readdir(listing))
            names << QString::fromLatin1(entry->d_name);
        ::closedir(listing);
        QCOMPARE(names.size(), 4); // ".", "..", and the two documents
        ::unlink(raw.constData());
        ::unlink(other.constData());
        ::rmdir(folder.constData());
    }

private:
    // A new folder on the FAT disk for each case: the FUSE driver can loop for ever renaming
    // over a file in a folder that earlier renames left in some states, so every case starts
    // from the same folder layout.
    static std::unique_ptr<QTemporaryDir> fatFolder()
    {
        const QString fat = qEnvironmentVariable("QUILLET_TEST_FAT_FS");
        if (fat.isEmpty())
            return nullptr;
        // QTemporaryDir replaces the six X with characters that make the name unique, and removes
        // the folder with its contents when it is destroyed.
        auto dir = std::make_unique<QTemporaryDir>(fat + QStringLiteral("/T-XXXXXX"));
        // Null as well when the folder could not be made, so the callers treat that like a missing
        // disk. The move is written out because dir is not moved by itself inside a conditional
        // expression, and a unique_ptr cannot be copied.
        return dir->isValid() ? std::move(dir) : nullptr;
    }

    // A folder whose file system holds ACLs and user attributes: the temporary folder, or one
    // in the build folder when that is a tmpfs without them; "/-" when neither does.
    QString aclCapableFolder()
    {
        for (const QString& folder :
             {m_home->path(QStringLiteral("acl")), QDir::current().filePath(QStringLiteral("acl-test"))}) {
            QDir().mkpath(folder);
            const QString probe = folder + QStringLiteral("/probe");
            writeBytes(probe, "p");
            // Both an ACL and a user attribute are tried on a real file, since a file system may
            // hold one and not the other. A tool that cannot be started gives a negative result
            // and counts as a failure too.
            const bool holds =
                QProcess::execute(QStringLiteral("setfacl"),
                                  {QStringLiteral("-m"), QStringLiteral("u:65534:r"), probe}) == 0 &&
                QProcess::execute(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.probe"),
                                                               QStringLiteral("-v"), QStringLiteral("1"), probe}) == 0;
            QFile::remove(probe);
            if (holds)
                return folder;
        }
        return QStringLiteral("/-");
    }

    static QByteArray run(const QString& program, const QStringList& arguments)
    {
        // Gives back just what the program wrote to its standard output; the tests compare such
        // outputs from before and after a save.
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished();
        return process.readAllStandardOutput();
    }

    // Made in initTestCase, before the first test runs, and shared by the tests from then on.
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_DocumentStorage)
#include "tst_documentstorage.moc"
