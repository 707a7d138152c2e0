/*
 * Carries SIGTERM from the signal handler to Received through a non-blocking pipe, whose write end
 * the handler finds in g_wakeFd. Setup makes the pipe and its notifier before installing the
 * handler; teardown removes the handler first and closes the pipe last. EndByTheSignal needs no
 * object and restores the default action before raising the signal.
 */
#include "platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace quillet {

namespace {

// The handler can reach nothing but what is static; it is set once, before the handler is.
std::atomic<int> g_wakeFd{-1};

void onTerm(int)
{
    // write() may change errno, which the interrupted code may be about to test.
    const int saved = errno;
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing else to do.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent)
    : QObject(parent)
{
    int fds[2];
    // On failure m_read stays -1, so the destructor leaves SIGTERM's action alone.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_read = fds[0];
    m_write = fds[1];
    g_wakeFd.store(m_write);
    m_notifier = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignal::drain);
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (m_read < 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    g_wakeFd.store(-1);
    // The notifier must go before the descriptor it watches is closed.
    m_notifier.reset();
    ::close(m_read);
    ::close(m_write);
}

void TerminationSignal::drain()
{
    char bytes[64];
    bool any = false;
    // Empties the pipe first, so three waiting bytes give one Received.
    for (;;) {
        const ssize_t n = ::read(m_read, bytes, sizeof bytes);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (any)
        Q_EMIT Received();
}

void TerminationSignal::EndByTheSignal()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    // While blocked, SIGTERM would only stay pending after raise().
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    ::raise(SIGTERM);
    ::_exit(128 + SIGTERM);
}

} // namespace quillet
