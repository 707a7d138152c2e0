// Replacing a file where setting the new file's mode fails: a file system that holds no modes
// is saved to without them, and any other refusal still fails the save. The refusal comes
// from a shim of fchmod in this program, on real files of an ordinary file system; the real
// FAT disk is in the document storage tests.
#include "TestSupport.h"

#include "platform/AtomicFile.h"
#include "platform/FileReplace.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

using namespace quillet;
using namespace quillet::test;

namespace {
// The error the shim gives every fchmod of this process, 0 for none: a setting of the one
// thread that runs the tests.
std::atomic<int> fchmodError{0};

struct FchmodFails {
    explicit FchmodFails(int error) { fchmodError = error; }
    ~FchmodFails() { fchmodError = 0; }
    FchmodFails(const FchmodFails&) = delete;
    FchmodFails& operator=(const FchmodFails&) = delete;
};
} // namespace

// Found before the C library's by the link of this program, which holds the code that saves.
extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (const int error = fchmodError.load()) {
        errno = error;
        return -1;
    }
    return int(::syscall(SYS_fchmod, fd, mode));
}

class tst_FileReplace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedModeFailsOnlyWhereModesCannotBeHeld_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("written");
        QTest::newRow("not implemented (FUSE)") << int(ENOSYS) << true;
        QTest::newRow("not supported") << int(EOPNOTSUPP) << true;
        QTest::newRow("not permitted, file system with modes") << int(EPERM) << false;
        QTest::newRow("input/output error") << int(EIO) << false;
    }
    void refusedModeFailsOnlyWhereModesCannotBeHeld()
    {
        QFETCH(int, error);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.Txt"));
        writeBytes(path, "old\r\n");
        FileIdentity after;
        ReplaceOutcome outcome = ReplaceOutcome::Failed;
        {
            const FchmodFails shim(error);
            outcome = ReplaceFile(
                path, [](QIODevice& file) { return WriteAll(file, "new\r\n"); }, nullptr, &after);
        }
        QCOMPARE(outcome, written ? ReplaceOutcome::Written : ReplaceOutcome::Failed);
        QCOMPARE(readBytes(path), written ? QByteArray("new\r\n") : QByteArray("old\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("doc.Txt")});
        if (written) {
            QVERIFY(after.crcKnown);
            QCOMPARE(after.crc, ContinueCrc(0, "new\r\n"));
            QCOMPARE(after.size, qint64(5));
        }
    }

    // Chunks taken apart give the CRC of the whole, as a read in parallel chunks needs.
    void crcOfChunksJoins()
    {
        const QByteArray bytes = QByteArray("The quick brown fox jumps over the lazy dog.\r\n").repeated(1000);
        const quint32 whole = ContinueCrc(0, bytes);
        QCOMPARE(whole, ContinueCrc(ContinueCrc(0, bytes.first(1234)), bytes.sliced(1234)));
        QCOMPARE(CombineCrc(ContinueCrc(0, bytes.first(1234)), ContinueCrc(0, bytes.sliced(1234)), bytes.size() - 1234),
                 whole);
        QCOMPARE(ContinueCrc(0, "123456789"), 0xCBF43926u); // the check value of CRC-32
    }
};

QTEST_MAIN(tst_FileReplace)
#include "tst_filereplace.moc"
