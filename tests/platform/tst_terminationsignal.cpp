#include "platform/TerminationSignal.h"

#include <QThread>
#include <QtTest>

#include <pthread.h>
#include <signal.h>

using namespace quillet;

class TestTerminationSignal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The signal, sent to the process or arriving on another thread, is told on the UI thread
    // (once for signals that came together), and the process goes on.
    void signalIsToldOnTheUiThread()
    {
        TerminationSignal term;
        QVERIFY(term.Installed());
        int told = 0;
        bool onUiThread = false;
        connect(&term, &TerminationSignal::Received, this, [&] {
            ++told;
            onUiThread = QThread::currentThread() == thread();
        });
        ::kill(::getpid(), SIGTERM);
        QTRY_COMPARE(told, 1);
        QVERIFY(onUiThread);

        std::unique_ptr<QThread> other(QThread::create([] { ::pthread_kill(::pthread_self(), SIGTERM); }));
        other->start();
        QVERIFY(other->wait(10000));
        QTRY_COMPARE(told, 2);
        QVERIFY(onUiThread);
    }

    // Once the object is gone SIGTERM has its own action again.
    void handlerGoesWithTheObject()
    {
        {
            TerminationSignal term;
            struct sigaction now {};
            ::sigaction(SIGTERM, nullptr, &now);
            QVERIFY(now.sa_handler != SIG_DFL);
        }
        struct sigaction now {};
        ::sigaction(SIGTERM, nullptr, &now);
        QVERIFY(now.sa_handler == SIG_DFL);
    }
};

QTEST_MAIN(TestTerminationSignal)
#include "tst_terminationsignal.moc"
