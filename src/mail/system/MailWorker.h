#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace quillet {

// The one thread that does the mail system's file and network work, so no window freezes on
// a slow server. A caller on the UI thread waits for its job in a local event loop.
//
// The thread is never joined on a stuck socket: when the program ends, the worker is told to
// give up (its timeouts then fire at once) and is left to finish on its own; everything a job
// touches is shared with it, so nothing it uses is destroyed under it.
class MailWorker {
public:
    MailWorker();
    ~MailWorker();
    MailWorker(const MailWorker&) = delete;
    MailWorker& operator=(const MailWorker&) = delete;

    // Runs job on the worker thread and waits for it, handling events meanwhile. False when
    // the wait ended without the job (the program is ending).
    bool Run(std::function<void()> job);

    // Called from a job: runs question on the UI thread and waits for it. False when the
    // program is ending. The question must own what it uses: it may outlive the job.
    static bool AskOnUiThread(const std::shared_ptr<std::atomic<bool>>& abandoned, std::function<void()> question);

    // Set when the program ends (or this worker goes); the timeouts of its connections watch it.
    const std::shared_ptr<std::atomic<bool>>& Abandoned() const { return m_abandoned; }

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<std::atomic<bool>> m_abandoned;
};

} // namespace quillet
