/*
 * Finds, makes and opens the folder that holds the recovery journals, and hands it on as an open
 * descriptor. A RecoveryPlace splits the path into a base, which is opened as it is, and the names
 * below it, which OpenRecoveryFolder walks one at a time through OpenCheckedFolder. Each step
 * opens the next name relative to the descriptor of the one before, so the folders checked are the
 * ones then used. The first failure ends the walk and comes back as a CheckedFolder whose Reason()
 * words it for the user.
 */
#include "recovery/RecoveryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::recovery {

namespace {

// error matters only with Problem::Error: Reason() ignores it for the other kinds.
CheckedFolder problem(CheckedFolder::Problem kind, int error = 0)
{
    CheckedFolder folder;
    folder.problem = kind;
    folder.error = error;
    return folder;
}

// The base and any missing folders above it, made as the base-directory rules ask (0700).
bool makeBase(const QString& base)
{
    QStringList missing;
    // Climbs until a folder exists, putting each missing one in front, so parents are made first:
    // with only /home/u there, /home/u/.local comes before /home/u/.local/state.
    QString at = QDir::cleanPath(base);
    while (!QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& folder : missing) {
        // EEXIST is no failure, as another process may have made the folder since the climb. On
        // any other error errno is left for the caller to report.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

RecoveryPlace::RecoveryPlace(QString base, QStringList below)
    : base(std::move(base))
    , below(std::move(below))
{
}

// cleanPath drops a trailing slash, which would leave fileName() empty: "/tmp/x/rec/" gives the
// base "/tmp/x" and the one name "rec" below it.
RecoveryPlace::RecoveryPlace(const QString& folder)
    : base(QFileInfo(QDir::cleanPath(folder)).path())
    , below{QFileInfo(QDir::cleanPath(folder)).fileName()}
{
}

QString RecoveryPlace::Path() const
{
    QString path = base;
    for (const QString& name : below)
        path += QLatin1Char('/') + name;
    return path;
}

RecoveryPlace DefaultRecoveryPlace()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG base-directory rules ignore a relative path.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return RecoveryPlace(state, {QStringLiteral("quillet"), QStringLiteral("recovery")});
}

QString CheckedFolder::Reason() const
{
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::Missing:
        return QStringLiteral("the folder for recovery journals is missing");
    case Problem::Link:
        return QStringLiteral("the folder for recovery journals is a link");
    case Problem::NotFolder:
        return QStringLiteral("a file is in the place of the folder for recovery journals");
    case Problem::NotPrivate:
        return QStringLiteral("another user can change the folder for recovery journals");
    // Has no wording of its own, so it leaves the switch and is told by its errno.
    case Problem::Error:
        break;
    }
    return JournalErrorReason(error);
}

QString JournalErrorReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    case EROFS:
        return QStringLiteral("the folder for recovery journals is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("the folder for recovery journals cannot be written");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

CheckedFolder OpenCheckedFolder(int parent, const QByteArray& name, bool create, bool makePrivate)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(::openat(parent, name.constData(), flags));
    bool made = false;
    if (fd.get() < 0 && errno == ENOENT) {
        if (!create)
            return problem(CheckedFolder::Problem::Missing);
        // If another process makes the folder first, made stays false and the folder is treated
        // like any that was found there.
        if (::mkdirat(parent, name.constData(), 0700) == 0)
            made = true;
        else if (errno != EEXIST)
            return problem(CheckedFolder::Problem::Error, errno);
        fd.reset(::openat(parent, name.constData(), flags));
    }
    if (fd.get() < 0) {
        // Saved first, since fstatat may overwrite errno. The open fails for a link as well as for
        // a plain file, so the name itself is looked at to tell them apart.
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return problem(S_ISLNK(st.st_mode) ? CheckedFolder::Problem::Link : CheckedFolder::Problem::NotFolder);
        return problem(CheckedFolder::Problem::Error, error);
    }
    struct stat st {};
    // Asks the descriptor, not the name, so the answer is about the folder that was opened even if
    // the name has been given to another since. Mode 0775 is refused, not repaired; 0755 passes,
    // and is narrowed to 0700 when makePrivate is set.
    if (::fstat(fd.get(), &st) != 0)
        return problem(CheckedFolder::Problem::Error, errno);
    // Its owner, or anyone who may write in it, could swap what it holds for a link or a
    // planted journal.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return problem(CheckedFolder::Problem::NotPrivate);
    // A folder made here may have lost bits to the umask; the journals' own folder is kept
    // from others' eyes too.
    if ((made || (makePrivate && (st.st_mode & 077))) && ::fchmod(fd.get(), 0700) != 0)
        return problem(CheckedFolder::Problem::Error, errno);
    CheckedFolder folder;
    folder.fd = std::move(fd);
    folder.problem = CheckedFolder::Problem::None;
    return folder;
}

CheckedFolder OpenRecoveryFolder(const RecoveryPlace& place, bool create)
{
    const QByteArray base = QFile::encodeName(place.base);
    // Without O_NOFOLLOW, unlike the folders below, so a state folder that is itself a link still
    // works.
    UniqueFd fd(::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 && errno == ENOENT) {
        if (!create)
            return problem(CheckedFolder::Problem::Missing);
        if (!makeBase(place.base))
            return problem(CheckedFolder::Problem::Error, errno);
        fd.reset(::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (fd.get() < 0)
        return problem(CheckedFolder::Problem::Error, errno);
    CheckedFolder folder;
    folder.fd = std::move(fd);
    folder.problem = CheckedFolder::Problem::None;
    for (qsizetype i = 0; i < place.below.size(); ++i) {
        // Only the last name is made private: by default "quillet" may stay readable to others,
        // while "recovery" is cut to 0700.
        CheckedFolder next = OpenCheckedFolder(folder.fd.get(), QFile::encodeName(place.below.at(i)), create,
                                               i == place.below.size() - 1);
        if (!next.Ok())
            return next;
        folder = std::move(next);
    }
    return folder;
}

} // namespace quillet::recovery
