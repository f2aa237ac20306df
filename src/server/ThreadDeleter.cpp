#include "server/ThreadDeleter.h"

#include "bus/Thread.h"

#include <QThread>

ThreadDeleter::ThreadDeleter(QObject* parent)
    : QObject(parent)
{
}

void ThreadDeleter::deleteThread(QThread* thread)
{
    if (thread == nullptr)
        return;
    QObject::disconnect(thread, nullptr, nullptr, nullptr);
    // Connect before looking: a thread that finishes in between is then
    // still seen, by the slot or by the look. isFinished() turns true before
    // finished is emitted, so a false look means the signal is still to come.
    connect(thread, &QThread::finished, this, &ThreadDeleter::on_finished);
    if (thread->isFinished()) {
        // It is past its run: the wait cannot meet a frame hand-over.
        disposeFinished(thread);
    }
}

void ThreadDeleter::on_finished()
{
    QThread* thread = qobject_cast<QThread*>(sender());
    if (thread == nullptr)
        qBadAlloc();
    disposeFinished(thread);
}

void ThreadDeleter::disposeFinished(QThread* thread)
{
    thread->wait();
    Thread::seeRunEnd(thread);
    thread->deleteLater();
}
