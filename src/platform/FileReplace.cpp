#include "platform/FileReplace.h"

#include "platform/FileNames.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

namespace quillet {

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// ".quillet-" and eight letters or digits: short, so that beside a name of the longest
// length a file system allows the temporary still fits, and hidden in folder listings.
const QByteArray kTemporaryPrefix = QByteArrayLiteral(".quillet-");
const QByteArray kTemporarySuffix = QByteArrayLiteral(".tmp");
constexpr int kTemporaryRandom = 8;

QByteArray TemporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = kTemporaryPrefix;
    for (int i = 0; i < kTemporaryRandom; ++i)
        name.append(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return name + kTemporarySuffix;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray BaseOf(const QByteArray& path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

// The rule the system applies to links in sticky world-writable folders such as /tmp: a link
// there is followed only by its owner or when it belongs to the folder's owner, so that no
// user can lead another's write to a file of the victim's choosing.
bool MayFollow(const QByteArray& link, const struct stat& linkStat)
{
    struct stat folder {};
    if (::stat(FolderOf(link).constData(), &folder) != 0)
        return false;
    const bool sticky = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !sticky || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid;
}

// The file a save replaces: path, or the file its chain of links ends at. False when a link
// may not be followed, the chain is too long or ends nowhere (a dangling link).
bool ResolveTarget(QByteArray path, QByteArray& target)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT || hops > 0)
                return false;
            target = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        if (!MayFollow(path, st))
            return false;
        QByteArray to(qsizetype(st.st_size > 0 ? st.st_size : 4095) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), to.data(), size_t(to.size()));
        if (n <= 0 || n >= to.size())
            return false;
        to.truncate(qsizetype(n));
        path = to.startsWith('/') ? to : FolderOf(path) + '/' + to;
    }
    return false;
}

QByteArray AttributeNames(const char* path)
{
    for (;;) {
        const ssize_t size = ::llistxattr(path, nullptr, 0);
        if (size <= 0)
            return {};
        QByteArray names(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = ::llistxattr(path, names.data(), size_t(size));
        if (got >= 0) {
            names.truncate(qsizetype(got));
            return names;
        }
        if (errno != ERANGE)
            return {};
    }
}

bool AttributeValue(const char* path, const char* name, QByteArray& value)
{
    for (;;) {
        const ssize_t size = ::lgetxattr(path, name, nullptr, 0);
        if (size < 0)
            return false;
        value.resize(qsizetype(size));
        const ssize_t got = ::lgetxattr(path, name, value.data(), size_t(size));
        if (got >= 0) {
            value.truncate(qsizetype(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

const char kAccessAcl[] = "system.posix_acl_access";

// The ACL and the user's attributes must come along, or the new file would give other
// rights or lose what the user stored. Attributes the system keeps (security labels,
// trusted ones only an administrator may set) are copied where allowed; the system sets
// its own labels on a new file anyway.
bool CopyAttributes(const char* from, int to)
{
    const QByteArray names = AttributeNames(from);
    bool hasAcl = false;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const bool required = name == kAccessAcl || name.startsWith("user.");
        hasAcl = hasAcl || name == kAccessAcl;
        QByteArray value;
        if (!AttributeValue(from, name.constData(), value)) {
            if (required)
                return false;
            continue;
        }
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0 && required)
            return false;
    }
    // A folder's default ACL gives a new file an ACL of its own; the old file had none.
    if (!hasAcl && ::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    return true;
}

FileIdentity IdentityOf(const QByteArray& path, const struct stat* opened)
{
    FileIdentity identity;
    identity.path = DecodeFileName(path);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return identity;
    if (S_ISLNK(st.st_mode)) {
        identity.link = true;
        identity.linkDevice = quint64(st.st_dev);
        identity.linkInode = quint64(st.st_ino);
        if (!opened && ::stat(path.constData(), &st) != 0)
            return identity;
    }
    if (opened)
        st = *opened;
    identity.known = true;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    identity.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity.size = qint64(st.st_size);
    return identity;
}

// Statfs types of the file systems whose modification times miss changes: FAT keeps two
// seconds, exFAT ten milliseconds, HFS and HFS+ whole seconds. FUSE stands for any driver: the
// FAT and exFAT ones among them, sshfs (whose protocol carries whole seconds) and some that
// never change the time on a write.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kHfsMagic = 0x4244;
constexpr long kHfsPlusMagic = 0x482b;
constexpr long kFuseMagic = 0x65735546;

// Whether a change in place can leave the file's size and time as they were: on the file
// systems above, and for a time without a fraction of a second, which a file system of finer
// times gives about once in a billion (ext3's small inodes, network shares of FAT disks).
bool CoarseTimes(const QByteArray& path, qint64 modifiedNs)
{
    if (modifiedNs % 1000000000 == 0)
        return true;
    struct statfs fs {};
    if (::statfs(path.constData(), &fs) != 0)
        return true;
    const long type = long(fs.f_type);
    return type == kMsdosMagic || type == kExfatMagic || type == kHfsMagic || type == kHfsPlusMagic ||
           type == kFuseMagic;
}

// The CRC of the file at path, which must be the regular file `identity` describes and hold
// exactly its size.
bool CrcOfFile(const QByteArray& path, const FileIdentity& identity, quint32& crc)
{
    const Fd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || quint64(st.st_dev) != identity.device ||
        quint64(st.st_ino) != identity.inode || qint64(st.st_size) != identity.size)
        return false;
    QByteArray buffer(qsizetype(std::clamp<qint64>(identity.size, 1, qint64(1) << 20)), Qt::Uninitialized);
    crc = 0;
    qint64 done = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return done == identity.size;
        done += n;
        if (done > identity.size)
            return false;
        crc = ContinueCrc(crc, QByteArrayView(buffer.constData(), qsizetype(n)));
    }
}

// Whether the path still names the file `expected` describes, unchanged. Size and time tell
// where the times are fine and the file is in its place; otherwise the bytes' CRC decides: an
// in-place change within the time's granularity shows only there, and a file system mounted
// again (exFAT) or a copy that kept the time gives the same file another inode.
bool StillTheFile(const QByteArray& path, const FileIdentity& now, const FileIdentity& expected)
{
    if (now.known != expected.known || now.link != expected.link || now.linkDevice != expected.linkDevice ||
        now.linkInode != expected.linkInode)
        return false;
    if (!now.known)
        return true;
    if (now.modifiedNs != expected.modifiedNs || (expected.size >= 0 && now.size != expected.size))
        return false;
    const bool inPlace = now.device == expected.device && now.inode == expected.inode;
    if (inPlace && !CoarseTimes(path, expected.modifiedNs))
        return true;
    if (!expected.crcKnown || expected.size < 0)
        return inPlace;
    quint32 crc = 0;
    return CrcOfFile(path, now, crc) && crc == expected.crc;
}

// Setting a mode fails on a file system that holds none, whatever the mode: a FUSE driver
// without the call (ENOSYS), one that says so, and the kernel's FAT drivers, which refuse any
// mode they cannot record. Anywhere else a refusal means the mode could be kept and was not.
bool HoldsNoModes(int fd, int error)
{
    if (error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP)
        return true;
    struct statfs fs {};
    return error == EPERM && ::fstatfs(fd, &fs) == 0 &&
           (long(fs.f_type) == kMsdosMagic || long(fs.f_type) == kExfatMagic);
}

// Passes each write on to the file and keeps the CRC of the bytes the file took.
class CrcWriter : public QIODevice {
public:
    explicit CrcWriter(QIODevice& to)
        : m_to(to)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    quint32 Crc() const { return m_crc; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 n = m_to.write(data, size);
        if (n > 0)
            m_crc = ContinueCrc(m_crc, QByteArrayView(data, qsizetype(n)));
        return n;
    }

private:
    QIODevice& m_to;
    quint32 m_crc = 0;
};

} // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.known == b.known && a.link == b.link && a.linkDevice == b.linkDevice && a.linkInode == b.linkInode &&
           a.device == b.device && a.inode == b.inode && a.modifiedNs == b.modifiedNs && a.size == b.size;
}

quint32 ContinueCrc(quint32 crc, QByteArrayView bytes)
{
    return quint32(::crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size())));
}

quint32 CombineCrc(quint32 first, quint32 second, qint64 secondLength)
{
    return quint32(::crc32_combine(first, second, z_off_t(secondLength)));
}

FileIdentity IdentifyFile(const QString& path)
{
    const QByteArray name = EncodeFileName(path);
    if (name.isEmpty())
        return FileIdentity();
    FileIdentity identity = IdentityOf(name, nullptr);
    identity.path = path;
    return identity;
}

bool CrcOfFile(const QString& path, const FileIdentity& identity, quint32& crc)
{
    const QByteArray name = EncodeFileName(path);
    return !name.isEmpty() && CrcOfFile(name, identity, crc);
}

int OpenRegularFile(const QString& path, FileIdentity* identity)
{
    const QByteArray name = EncodeFileName(path);
    if (name.isEmpty())
        return -1;
    // Not blocking, so that opening a named pipe does not wait for a writer.
    Fd fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (identity)
        *identity = IdentityOf(name, &st);
    return fd.release();
}

bool IsTemporaryName(const QByteArray& name)
{
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandom + kTemporarySuffix.size() ||
        !name.startsWith(kTemporaryPrefix) || !name.endsWith(kTemporarySuffix))
        return false;
    for (qsizetype i = kTemporaryPrefix.size(); i < kTemporaryPrefix.size() + kTemporaryRandom; ++i) {
        const char c = name.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

ReplaceOutcome ReplaceFile(const QString& path, const std::function<bool(QIODevice&)>& write,
                           const FileIdentity* expected, FileIdentity* written)
{
    const QByteArray name = EncodeFileName(path);
    if (name.isEmpty())
        return ReplaceOutcome::Failed;
    if (expected && expected->known) {
        const FileIdentity now = IdentityOf(name, nullptr);
        if ((now.known || now.link) && !StillTheFile(name, now, *expected))
            return ReplaceOutcome::NotTheFileRead;
    }
    QByteArray target;
    if (!ResolveTarget(name, target))
        return ReplaceOutcome::Failed;
    struct stat before {};
    const bool existed = ::stat(target.constData(), &before) == 0;
    // Only a regular file is replaced: a pipe, a socket or a device (/dev/null) would be
    // swapped for a plain file, which as root breaks the system.
    if (existed && !S_ISREG(before.st_mode))
        return ReplaceOutcome::Failed;
    // A file without its owner's write bit is read-only, as the settings file counts it,
    // even to root, who could otherwise replace it.
    if (existed && !(before.st_mode & S_IWUSR))
        return ReplaceOutcome::Failed;

    const Fd folder(::open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return ReplaceOutcome::Failed;
    // A file that replaces another is its owner's alone until it has the old one's rights; a
    // new file gets the rights any new file gets.
    QByteArray temporary;
    Fd fd;
    for (int tries = 0; tries < 100 && fd.get() < 0; ++tries) {
        temporary = TemporaryName();
        fd.reset(::openat(folder.get(), temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          existed ? 0600 : 0666));
        if (fd.get() < 0 && errno != EEXIST)
            return ReplaceOutcome::Failed;
    }
    if (fd.get() < 0)
        return ReplaceOutcome::Failed;
    // Held until the end, so that no other copy takes the file for a leftover meanwhile.
    (void)::flock(fd.get(), LOCK_EX | LOCK_NB);

    const auto fail = [&] {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return ReplaceOutcome::Failed;
    };
    // The new file takes the old one's owner, group, ACL, attributes and mode before it
    // replaces it, so the file never shows other rights. The owner can only be kept by root,
    // the group by a member of it; where the system refuses, the file is the saving user's,
    // as any new file is. The mode comes last: the owner's change clears the set-id bits,
    // and with an ACL the group bits are its mask. Where the file system holds no modes, the
    // new file has the one it gives every file, as the old one had.
    if (existed) {
        if (::fchown(fd.get(), before.st_uid, before.st_gid) != 0)
            (void)::fchown(fd.get(), uid_t(-1), before.st_gid);
        if (!CopyAttributes(target.constData(), fd.get()))
            return fail();
        if (::fchmod(fd.get(), before.st_mode & 07777) != 0 && !HoldsNoModes(fd.get(), errno))
            return fail();
    }
    quint32 crc = 0;
    {
        QFile file;
        if (!file.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return fail();
        CrcWriter counted(file);
        if (!write(written ? static_cast<QIODevice&>(counted) : file) || !file.flush() ||
            file.error() != QFileDevice::NoError)
            return fail();
        crc = counted.Crc();
    }
    if (::fsync(fd.get()) != 0)
        return fail();
    if (::renameat(folder.get(), temporary.constData(), folder.get(), BaseOf(target).constData()) != 0)
        return fail();
    // The rename reaches the disk too, or a power cut could bring back the old file after
    // the save was reported done. Some file systems cannot flush a folder and say so.
    if (::fsync(folder.get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP)
        return ReplaceOutcome::Failed;
    if (written) {
        struct stat now {};
        *written = ::fstat(fd.get(), &now) == 0 ? IdentityOf(name, &now) : FileIdentity{};
        written->crc = crc;
        written->crcKnown = written->known;
    }
    return ReplaceOutcome::Written;
}

void RemoveLeftoversIn(int folder, const std::function<bool(const QByteArray&)>& isLeftover)
{
    const int listing = ::dup(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(listing >= 0 ? ::fdopendir(listing) : nullptr, ::closedir);
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (!isLeftover(name))
            continue;
        // Opened without following a link, so only the entry itself is ever looked at.
        const Fd fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_nlink != 1)
            continue;
        // A write under way holds its file locked; one only just made may not hold it yet.
        if (now - st.st_mtime < 2 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat still {};
        if (::fstatat(folder, name.constData(), &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_dev == st.st_dev &&
            still.st_ino == st.st_ino)
            ::unlinkat(folder, name.constData(), 0);
    }
}

void RemoveLeftoverTemporaries(const QString& path)
{
    QByteArray target;
    if (!ResolveTarget(EncodeFileName(path), target))
        return;
    const Fd folder(::open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return;
    RemoveLeftoversIn(folder.get(), IsTemporaryName);
}

} // namespace quillet
