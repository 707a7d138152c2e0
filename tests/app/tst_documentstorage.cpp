// Reading and writing document files: exact bytes, messages, and the state they leave.
#include "TestSupport.h"

#include "app/DocumentStorage.h"
#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "threed/SSPanel.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {
const QString kOpenError = QStringLiteral("Error opening file. File may not exist or may be corrupt.");
const QString kSaveError = QStringLiteral("Error saving file.");
} // namespace

class tst_DocumentStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_home = std::make_unique<TempHome>(); }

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
        QCOMPARE(window->SavePath, path);
        SaveDocumentText(*window, path);
        QCOMPARE(readBytes(path), QByteArray("abc\r\n\r\n"));
    }

    void emptyDocumentAndEmptyFile()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("empty.Qlt"));
        SaveDocumentText(*window, path);
        QCOMPARE(readBytes(path), QByteArray("\r\n"));

        const QString empty = m_home->path(QStringLiteral("zero.Txt"));
        writeBytes(empty, QByteArray());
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
        QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c", 6);
        QTest::newRow("invalid UTF-8") << QByteArray("caf\xC3 \xFF\xFE end");
        QTest::newRow("Windows-1252 accents") << QByteArray("na\xEFve caf\xE9 \x80 \x81\x8D\x8F\x90\x9D");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFh\xC3\xA9llo\r\n");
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
        QCOMPARE(window->Text1->Length(), window->Text1->Text().size());
        QuickSave(*window, path);
        QCOMPARE(readBytes(path), bytes + "\r\n");
    }

    void readingShowsTheMarkerAndCountsWords()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("count.Txt"));
        writeBytes(path, QByteArray("12345\r\n78901"));
        ReadDocumentFile(*window, path);
        QVERIFY(window->Modified());
        QCOMPARE(window->SSPanel4->Caption(), QStringLiteral("2"));
    }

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

    void readingTheCaptionsPathReadsNothing()
    {
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("same.Qlt"));
        writeBytes(path, "disk");
        ReadDocumentFile(*window, path);
        window->Text1->SetText(QStringLiteral("edited"));
        window->SetModified(false);
        writeBytes(path, "changed on disk");
        ReadDocumentFile(*window, path);
        QCOMPARE(window->Text1->Text(), QStringLiteral("edited"));
        QVERIFY(!window->Modified());
        QVERIFY(boxes.asked.isEmpty());

        // Another letter case is another path: read again (and here it does not exist).
        ReadDocumentFile(*window, m_home->path(QStringLiteral("SAME.Qlt")));
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kOpenError);
    }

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
        if (!QFileInfo::exists(m_home->path(QStringLiteral("pipe"))))
            QCOMPARE(::mkfifo(QFile::encodeName(m_home->path(QStringLiteral("pipe"))).constData(), 0600), 0);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("kept"));
        window->SavePath = QStringLiteral("/previous");
        const QString path = name.isEmpty() || name.startsWith(u'/') ? name : m_home->path(name);
        ReadDocumentFile(*window, path);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kOpenError);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(window->Text1->Text(), QStringLiteral("kept"));
        QCOMPARE(window->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QCOMPARE(window->SavePath, QStringLiteral("/previous"));
    }

    void unreadableFile()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not stop root from reading");
        const QString path = m_home->path(QStringLiteral("secret.Txt"));
        writeBytes(path, "x");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        ReadDocumentFile(*window, path);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kOpenError);
    }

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
        window->Text1->SetText(QString(512 * 1024, QLatin1Char('x')));
        QuickSave(*window, path);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kSaveError);
        QCOMPARE(readBytes(path), old);
        QCOMPARE(QDir(smallFs).entryList(QDir::Files), QStringList{QStringLiteral("doc.Qlt")});
        QFile::remove(path);
    }

    void readOnlyFolderKeepsTheOldFile()
    {
        QString folder = qEnvironmentVariable("QUILLET_TEST_READONLY_FS");
        if (folder.isEmpty()) {
            if (::geteuid() == 0)
                QUILLET_SKIP_OR_FAIL("needs QUILLET_TEST_READONLY_FS when run as root");
            folder = m_home->path(QStringLiteral("readonly"));
            QDir().mkpath(folder);
            writeBytes(folder + QStringLiteral("/existing.Qlt"), "old\r\n");
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const QString path = folder + QStringLiteral("/existing.Qlt");
        const QByteArray old = readBytes(path);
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
        const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QFile::setPermissions(path, perms);
        window->Text1->SetText(QStringLiteral("y"));
        SaveDocumentText(*window, path);
        QCOMPARE(readBytes(path), QByteArray("y\r\n"));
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
        QCOMPARE(QProcess::execute(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(size), path}), 0);
        QCOMPARE(QFileInfo(path).size(), size);
        ScriptedMsgBoxes boxes;
        auto window = startEditor();
        window->Text1->SetText(QStringLiteral("mine"));
        QCOMPARE(ReadDocumentFile(*window, path), ReadOutcome::TooLarge);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        QVERIFY(boxes.asked[0].text.contains(QStringLiteral("too large")));
        QCOMPARE(window->Text1->Text(), QStringLiteral("mine"));
        QCOMPARE(window->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QVERIFY(window->SavePath.isEmpty());
        QVERIFY(window->Modified());
        QFile::remove(path);
    }

    void documentFitsInMemory_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<quint64>("available");
        QTest::addColumn<bool>("fits");
        const quint64 plenty = quint64(1) << 50;
        QTest::newRow("empty") << qint64(0) << quint64(0) << true;
        QTest::newRow("four times the file is free") << qint64(100) << quint64(400) << true;
        QTest::newRow("less is free") << qint64(100) << quint64(399) << false;
        QTest::newRow("largest the box holds") << kLargestDocumentBytes << plenty << true;
        QTest::newRow("2^31 bytes") << kLargestDocumentBytes + 1 << plenty << false;
    }
    void documentFitsInMemory()
    {
        QFETCH(qint64, bytes);
        QFETCH(quint64, available);
        QTEST(DocumentFitsInMemory(bytes, available), "fits");
    }

    // Saving someone's file keeps whose it is and its exact mode (root may keep the owner).
    void saveKeepsOwnerGroupAndMode_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::newRow("rw-r-----") << 0640u;
        QTest::newRow("rw----r--") << 0604u;
        QTest::newRow("rwxr-x--x") << 0751u;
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
        QCOMPARE(::chmod(name.constData(), mode), 0);
        window->Text1->SetText(QStringLiteral("y"));
        QVERIFY(SaveDocumentText(*window, path));
        QCOMPARE(readBytes(path), QByteArray("y\r\n"));
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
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
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[0].text, kSaveError);
        QCOMPARE(boxes.asked[1].text, kSaveError);
        ::chmod(name.constData(), 0600);
        QCOMPARE(readBytes(path), QByteArray("kept"));
        QFile::remove(path);
    }

    void newTextIn1252StaysIn1252UnlessItCannot()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("ansi.Txt"));
        writeBytes(path, "caf\xE9");
        ReadDocumentFile(*window, path);
        window->Text1->SetSelStart(window->Text1->Length());
        window->Text1->SetSelText(QStringLiteral("\u00FC"));
        QuickSave(*window, path);
        QCOMPARE(readBytes(path), QByteArray("caf\xE9\xFC\r\n"));

        window->Text1->SetSelText(QStringLiteral("\u4E2D"));
        QuickSave(*window, path);
        QCOMPARE(readBytes(path), QByteArray("caf\xC3\xA9\xC3\xBC\xE4\xB8\xAD\r\n"));
    }

    void largeFileLoadsWhole()
    {
        auto window = startEditor();
        const QString path = m_home->path(QStringLiteral("large.Txt"));
        QByteArray line("The quick brown fox jumps over the lazy dog, again and again.\r\n");
        QByteArray bytes;
        while (bytes.size() < 6 * 1024 * 1024)
            bytes += line;
        bytes += "last line\nwith LF";
        writeBytes(path, bytes);
        ReadDocumentFile(*window, path);
        QCOMPARE(window->Text1->Length(), qsizetype(bytes.size()));
        QCOMPARE(window->SSPanel4->Caption(), QString::number(bytes.size() / 6));
        QVERIFY(!window->Text1->isReadOnly());
        QuickSave(*window, path);
        QCOMPARE(readBytes(path), bytes + "\r\n");
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_DocumentStorage)
#include "tst_documentstorage.moc"
