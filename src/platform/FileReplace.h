#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

namespace quillet {

// What a path named when a document was read or written: the file as it was then, and the
// link that led to it when the path was one. Unknown for a path that named nothing.
struct FileIdentity {
    QString path; // the path it was taken for
    bool known = false;
    bool link = false;
    quint64 linkDevice = 0, linkInode = 0;
    quint64 device = 0, inode = 0;
    qint64 modifiedNs = 0; // a change in place by another program shows here
    qint64 size = -1;
    // The CRC-32 of the bytes as last read or written, where known: on file systems whose
    // times are coarse it tells a change within the same second.
    quint32 crc = 0;
    bool crcKnown = false;
};
// The same file, unchanged as far as its place, size and time tell (the paths and the CRCs
// are not compared).
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The CRC-32 that FileIdentity keeps, taken a chunk at a time: start from 0 and continue it
// with each chunk in order. Chunks taken apart join with CombineCrc (the CRC of `first`'s
// bytes followed by `second`'s, of which there are `secondLength`).
quint32 ContinueCrc(quint32 crc, QByteArrayView bytes);
quint32 CombineCrc(quint32 first, quint32 second, qint64 secondLength);

// What the path names now (its CRC not taken), and the CRC of the bytes of the regular file
// `identity` describes (false when it is no longer that file or cannot be read whole).
FileIdentity IdentifyFile(const QString& path);
bool CrcOfFile(const QString& path, const FileIdentity& identity, quint32& crc);

// Opens the regular file at path for reading, or returns -1 (a pipe, a device, a folder or a
// missing file). The caller closes the descriptor. identity, when given, receives what the
// path named.
int OpenRegularFile(const QString& path, FileIdentity* identity = nullptr);

enum class ReplaceOutcome {
    Written,
    Failed,
    NotTheFileRead, // the path names another file than `expected`: nothing was written
};

// Replaces the file at path with what `write` writes, atomically: the new file is written
// beside it under a temporary name, takes the old one's owner, group, mode, ACL and extended
// attributes, reaches the disk and is renamed over it, and the folder is flushed; on any
// failure the old file is whole. On a file system that holds no owners or modes (FAT through
// FUSE, vfat) the new file has what that file system gives every file. A symbolic link is
// followed to the file it names, unless another user made it in a sticky world-writable
// folder (which the system's own rule for such links refuses too). Only a regular file is replaced, and not one without
// its owner's write bit. With `expected`, a path that no longer names that file, or names it changed, is left alone:
// where the file system's times are coarse (FAT, exFAT, FUSE, or a time without a fraction of a second) or the file has
// another device or inode, the bytes' CRC decides. `written`, when given, receives what the path names after a
// successful write, with the CRC of the bytes written.
ReplaceOutcome ReplaceFile(const QString& path, const std::function<bool(QIODevice&)>& write,
                           const FileIdentity* expected = nullptr, FileIdentity* written = nullptr);

// Removes the temporaries that a save of this program left beside the file at path when it
// was stopped: only regular files of this user under the program's temporary names, that
// no running save holds.
void RemoveLeftoverTemporaries(const QString& path);
// The same for any folder open at `folder`, for the files whose names `isLeftover` accepts:
// regular files of this user with one link, at least two seconds old and not locked by a
// running writer. Links are never followed.
void RemoveLeftoversIn(int folder, const std::function<bool(const QByteArray&)>& isLeftover);

// The name pattern of the temporaries, for tests and for the documentation of leftovers.
bool IsTemporaryName(const QByteArray& name);

} // namespace quillet
