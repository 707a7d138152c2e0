#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace quillet::recovery {

// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd&& o) noexcept
        : m_fd(std::exchange(o.m_fd, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& o) noexcept
    {
        reset(std::exchange(o.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }
    int get() const { return m_fd; }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Where journals are kept: the folders `below` one inside the other under `base`. The base
// is the user's own choice (their state folder) and is taken as it is named; each folder
// below it is checked.
struct RecoveryPlace {
    QString base;
    QStringList below;

    RecoveryPlace(QString base, QStringList below);
    // A folder alone, checked below its parent (implicit, so that a folder serves as a place).
    RecoveryPlace(const QString& folder);
    QString Path() const;
};

// $XDG_STATE_HOME/quillet/recovery (default ~/.local/state/quillet/recovery), checked from
// quillet/ down.
RecoveryPlace DefaultRecoveryPlace();

// A folder opened for journals, or why it cannot be used.
struct CheckedFolder {
    enum class Problem {
        None,
        Missing,    // not there, and not to be made
        Link,       // a symbolic link where a folder belongs
        NotFolder,  // something else where a folder belongs
        NotPrivate, // another user's, or others may write in it
        Error,      // the system refused (`error` says why)
    };
    UniqueFd fd;
    Problem problem = Problem::Error;
    int error = 0;
    bool Ok() const { return problem == Problem::None; }
    // In words a user understands, to follow "no longer kept for recovery: ".
    QString Reason() const;
};

// Why a journal could not be written, for a system error, in the same words.
QString JournalErrorReason(int error);

// Opens the place's folders one inside the other, each from its parent's descriptor and
// never through a link, so that no one else can lead the journals elsewhere. Each must be a
// real folder of this user that no other user may write. With `create`, missing folders are
// made for this user alone (0700), and the last one is made private if others may read it.
CheckedFolder OpenRecoveryFolder(const RecoveryPlace& place, bool create);
// One folder inside an opened one, checked the same way.
CheckedFolder OpenCheckedFolder(int parent, const QByteArray& name, bool create, bool makePrivate);

} // namespace quillet::recovery
