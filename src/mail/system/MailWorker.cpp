/*
 * Runs mail jobs one at a time, in the order queued, on a detached thread. Run wraps a job
 * together with the call that ends its wait and queues it under the mutex; workerLoop takes it off
 * and runs it. A job that needs an answer from the user goes the other way, through AskOnUiThread.
 * The abandoned flag stops both: once it is set, Run refuses new jobs and AskOnUiThread gives up
 * waiting.
 */
#include "mail/system/MailWorker.h"

#include "ui/WorkAside.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quillet {

struct MailWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stop = false;
};

namespace {

void workerLoop(std::shared_ptr<MailWorker::Shared> shared)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stop || !shared->jobs.empty(); });
            // An empty queue here means stop was set, as the wait lets nothing else through.
            // Queued jobs would still run first, which is why the destructor clears them.
            if (shared->jobs.empty())
                return;
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        // The lock is released by now, so Run can queue and the destructor can finish during a
        // long job.
        job();
    }
}

// Runs fn on the UI thread soon, unless the application is gone.
void postToUi(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

} // namespace

MailWorker::MailWorker()
    : m_shared(std::make_shared<Shared>())
    , m_abandoned(std::make_shared<std::atomic<bool>>(false))
{
    std::thread(workerLoop, m_shared).detach();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        auto abandoned = m_abandoned;
        // Holds the flag and not this, so the connection stays valid after the worker object is
        // gone.
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [abandoned] { abandoned->store(true); });
    }
}

MailWorker::~MailWorker()
{
    // Queued jobs are dropped; a running one sees the flag through its timeouts and ends.
    m_abandoned->store(true);
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->jobs.clear();
    m_shared->stop = true;
    m_shared->wake.notify_all();
}

bool MailWorker::Run(std::function<void()> job)
{
    if (m_abandoned->load())
        return false;
    const bool done = WaitForWorkAside([this, &job](std::function<void()> finished) {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->jobs.push_back([job = std::move(job), finished = std::move(finished)] {
            job();
            finished();
        });
        m_shared->wake.notify_one();
    });
    if (done)
        return true;
    // Only QCoreApplication::exit() ends the wait before the job: the program is ending, and
    // the job is left to give up on its own.
    m_abandoned->store(true);
    return false;
}

bool MailWorker::AskOnUiThread(const std::shared_ptr<std::atomic<bool>>& abandoned, std::function<void()> question)
{
    struct State {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
    };
    // Shared with the posted call, which may run after this function has given up and returned.
    auto state = std::make_shared<State>();
    postToUi([question = std::move(question), state] {
        question();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->answered.notify_all();
    });
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->done) {
        if (abandoned->load())
            return false;
        // Setting the abandoned flag notifies nobody here, so the wait wakes every 50 ms to look
        // at it.
        state->answered.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace quillet
