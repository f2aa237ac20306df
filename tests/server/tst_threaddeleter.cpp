#include "server/ThreadDeleter.h"

#include "bus/Thread.h"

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

// Fills members as its last work, as a task thread fills its report, which
// the deleting thread's destructor then reads.
class WritingThread : public Thread
{
public:
    QSemaphore release;
    int number = 0;

protected:
    void run() override
    {
        release.acquire();
        for (int i = 0; i < 8; ++i)
            m_written.insert(QString::number(number * 8 + i), i);
        m_error = QStringLiteral("written by thread %1").arg(number);
        markRunEnd();
    }

private:
    QMap<QString, int> m_written;
};

} // namespace

class ThreadDeleterTest : public QObject
{
    Q_OBJECT

private slots:
    void finishedThreadIsDeletedLater();
    void runningThreadIsDeletedOnceItHasFinished();
    void threadFinishingWhileItIsDisposedOfIsStillDeleted();
    void whatAThreadWroteIsSeenBeforeItsDeletion();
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

void ThreadDeleterTest::whatAThreadWroteIsSeenBeforeItsDeletion()
{
    // Under the thread sanitizer: the order between a thread's last writes
    // and its deletion runs through Qt's locks, which it cannot see; without
    // the thread's end shown to it, the destructors' reads are reported. The
    // main thread only looks at isFinished() meanwhile, so that nothing else
    // it does (a wait that blocks, an event loop woken by a thread) orders
    // the two by chance.
    ThreadDeleter deleter;
    QList<QPointer<WritingThread>> threads;
    for (int i = 0; i < 100; ++i) {
        auto* thread = new WritingThread;
        thread->number = i;
        threads.append(thread);
        thread->start();
    }
    // Half are disposed of while they run, half once they have finished.
    for (int i = 0; i < threads.size(); i += 2)
        deleter.deleteThread(threads.at(i));
    for (const QPointer<WritingThread>& thread : threads)
        thread->release.release();
    QElapsedTimer clock;
    clock.start();
    const auto finished = [&threads] {
        return std::all_of(threads.cbegin(), threads.cend(),
                           [](const QPointer<WritingThread>& thread) { return thread->isFinished(); });
    };
    while (!finished()) {
        QVERIFY(clock.elapsed() < 20000);
        QThread::yieldCurrentThread();
    }
    for (int i = 1; i < threads.size(); i += 2)
        deleter.deleteThread(threads.at(i));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(threads.cbegin(), threads.cend(),
                                         [](const QPointer<WritingThread>& thread) { return thread.isNull(); }),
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
