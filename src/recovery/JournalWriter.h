#pragma once

#include "recovery/JournalFormat.h"
#include "recovery/RecoveryFolder.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace quillet::recovery {

// Writes one document's journal on a thread of its own. The editor only queues: Begin,
// Append and End cost a lock and a move, never a write. The thread writes what has come
// in at most `commitDelayMs` after the first queued item, then fdatasyncs (group commit),
// so what is lost at a kill is bounded by that delay and the disk's time to sync.
//
// The journal file is made under a temporary name, locked (flock) for as long as this
// copy of the program writes it, and only then renamed into place, so another copy never
// sees it half made nor takes it while it is held. Its folder is checked (RecoveryFolder.h)
// and then reached only through its descriptor, so a link swapped in meanwhile leads
// nothing elsewhere.
class JournalWriter {
public:
    struct Start {
        JournalHeader header;
        // The text the edits apply to. With header.snapshot it is written into the journal;
        // without, the file at header.basePath holds it (header.baseFile, as its load or save
        // left it, says which bytes), and it is written after all when that is not known.
        textbox::StoredText baseText;
        // Without a snapshot: header.baseLength and header.baseTextCrc are given, and
        // baseText is empty (a text edited and saved is not copied to be summed up).
        bool baseSummed = false;
    };
    // Called on the writer's thread, once for each journal that had to stop: the reason
    // in words a user understands.
    using FailureHandler = std::function<void(const QString& reason)>;

    JournalWriter(RecoveryPlace place, FailureHandler onFailure, int commitDelayMs = 100);
    // Writes what is queued and stops. The journal stays unless End came first: an end
    // without End is a crash as far as the journal is concerned.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // A new journal; a journal still open is deleted first.
    void Begin(Start start);
    void Append(JournalRecord record);
    // Deletes the journal: its document was saved, replaced or discarded.
    void End();
    // Waits until everything queued so far is on the disk; true when a journal then holds
    // all of it (false: none was begun, or it stopped on an error).
    bool Flush();
    // The journal file being written, empty when there is none (yet).
    QString Path() const;

private:
    struct EndJob {};
    using Job = std::variant<Start, JournalRecord, EndJob>;

    void Run();
    void Process(std::vector<Job>& jobs);
    QString Create(Start& start); // empty, or why the journal could not be made
    bool WriteRecord(const JournalRecord& record);
    bool WriteBuffered(QByteArrayView bytes);
    bool FlushBuffer();
    void CloseFile(bool remove);
    void Fail(const QString& reason);

    const RecoveryPlace m_place;
    const FailureHandler m_onFailure;
    const int m_commitDelayMs;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<Job> m_queue;
    quint64 m_queued = 0;    // jobs queued in all
    quint64 m_committed = 0; // jobs written and synced (or dropped)
    bool m_stop = false;
    bool m_flushNow = false;
    QString m_path;       // guarded by m_mutex
    bool m_whole = false; // guarded by m_mutex: the journal holds every record given it

    // The writer thread's own.
    UniqueFd m_folder; // the journal's folder, while there is a journal
    QByteArray m_name; // its name there
    int m_fd = -1;
    bool m_failed = false; // this journal stopped; its records are dropped until the next Begin
    QByteArray m_buffer;
    bool m_dirty = false;
    quint64 m_sequence = 0;

    std::thread m_thread;
};

// $XDG_STATE_HOME/quillet/recovery (default ~/.local/state/quillet/recovery).
QString RecoveryFolder();

// Whether name is one the writer gives a journal while it makes it.
bool IsJournalTemporaryName(const QByteArray& name);
// Removes what a kill while a journal was made left in the folder: only regular files of
// this user under the writer's temporary names, that no running copy holds.
void RemoveLeftoverJournals(int folder);

} // namespace quillet::recovery
