// Writing all of a buffer to a file descriptor, as the journal and the attachment files do.
#include "platform/AtomicFile.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace quillet;

class TstAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A pipe takes a few kilobytes at a time: the rest follows until every byte is written.
    void shortWritesGoOn()
    {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        QByteArray bytes(3 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QByteArray read;
        std::thread reader([&read, fd = fds[0]] {
            char buf[4096];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                read.append(buf, qsizetype(n));
        });
        const bool written = WriteAll(fds[1], bytes);
        ::close(fds[1]);
        reader.join();
        ::close(fds[0]);
        QVERIFY(written);
        QCOMPARE(read.size(), bytes.size());
        QVERIFY(read == bytes);
    }

    // A full device fails the write and says why.
    void fullDeviceFails()
    {
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            QSKIP("no /dev/full");
        errno = 0;
        QVERIFY(!WriteAll(fd, QByteArrayView("journal")));
        QCOMPARE(errno, ENOSPC);
        ::close(fd);
    }
};

QTEST_MAIN(TstAtomicFile)
#include "tst_atomicfile.moc"
