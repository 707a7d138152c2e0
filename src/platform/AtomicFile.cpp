/*
 * Saves a file by passing a writer callback to ReplaceFile, and supplies the write loops, for a
 * QIODevice or a descriptor, that succeed only once all bytes are accepted.
 */
#include "platform/AtomicFile.h"

#include "platform/FileReplace.h"

#include <QIODevice>

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillet {

bool WriteAll(QIODevice& file, QByteArrayView bytes)
{
    constexpr qint64 block = 1 << 20;
    for (qint64 done = 0; done < bytes.size();) {
        // Fully accepted blocks split 2.5 MiB into writes of 1, 1 and 0.5 MiB.
        const qint64 n = file.write(bytes.constData() + done, std::min<qint64>(block, bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool WriteAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.constData();
    qsizetype size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A zero return sets no errno, so without this the caller would read a stale one.
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    return WriteFileAtomically(path, [&bytes](QIODevice& file) { return WriteAll(file, bytes); });
}

bool WriteFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    // Any outcome but Written becomes false, so callers can't tell why.
    return ReplaceFile(path, write) == ReplaceOutcome::Written;
}

} // namespace quillet
