/*
 * Checks when ThreadDeleter destroys a thread handed to it: finished, still running, or just
 * ending. HeldThread blocks on a semaphore, so a test chooses when it may end, and a QPointer that
 * turns null shows that the object is gone. The deletion is awaited with QTRY macros, which keep
 * events running meanwhile.
 */
#include "server/ThreadDeleter.h"

#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

namespace {

// Runs until it is let go; says so through a signal first.
class HeldThread : public QThread
{
    Q_OBJECT

public:
    QSemaphore release;

signals:
    void s_finishing();

protected:
    void run() override
    {
        release.acquire();
        emit s_finishing();
    }
};

} // namespace

class ThreadDeleterTest : public QObject
{
    Q_OBJECT

private slots:
    void finishedThreadIsDeletedLater();
    void runningThreadIsDeletedOnceItHasFinished();
    void threadFinishingWhileItIsDisposedOfIsStillDeleted();
    void nullThreadIsIgnored();
};

void ThreadDeleterTest::finishedThreadIsDeletedLater()
{
    ThreadDeleter deleter;
    QPointer<HeldThread> thread = new HeldThread;
    // Released before the start, so run() passes its acquire at once and wait() returns early.
    thread->release.release();
    thread->start();
    QVERIFY(thread->wait(10000));
    deleter.deleteThread(thread);
    QVERIFY(thread); // not at once
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
}

void ThreadDeleterTest::runningThreadIsDeletedOnceItHasFinished()
{
    ThreadDeleter deleter;
    QPointer<HeldThread> thread = new HeldThread;
    int heard = 0;
    // Connected before the disposal, while the signal is emitted only after the later release, so
    // a count of 0 shows that the connection no longer exists.
    connect(thread, &HeldThread::s_finishing, this, [&heard] { ++heard; });
    thread->start();
    deleter.deleteThread(thread);
    QTest::qWait(50);
    QVERIFY(thread); // never interrupted
    thread->release.release();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
    // Its connections were cut when it was disposed of.
    QCOMPARE(heard, 0);
}

void ThreadDeleterTest::threadFinishingWhileItIsDisposedOfIsStillDeleted()
{
    // Threads that end at every moment around the disposal: none may be left.
    ThreadDeleter deleter;
    QList<QPointer<HeldThread>> threads;
    for (int i = 0; i < 200; ++i) {
        auto* thread = new HeldThread;
        threads.append(thread);
        thread->start();
        thread->release.release();
        // Even rounds offer the processor to the new thread before the disposal, odd rounds
        // dispose of it straight away, which varies how far it has got.
        if (i % 2 == 0)
            QThread::yieldCurrentThread();
        deleter.deleteThread(thread);
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(threads.cbegin(), threads.cend(),
                                         [](const QPointer<HeldThread>& thread) { return thread.isNull(); }),
                             20000);
}

void ThreadDeleterTest::nullThreadIsIgnored()
{
    ThreadDeleter deleter;
    // There is nothing to compare: the test passes if the call returns.
    deleter.deleteThread(nullptr);
}

QTEST_GUILESS_MAIN(ThreadDeleterTest)
#include "tst_threaddeleter.moc"
