/*
 * Wraps a QThread built from a function. start has to come before serveUntilFinished, whose loop
 * ends on the thread's finished signal.
 */
#include "ClientThread.h"

#include <QEventLoop>
#include <QThread>

ClientThread::ClientThread(const std::function<void()>& work)
    : m_thread(QThread::create(work))
{
}

ClientThread::~ClientThread()
{
    m_thread->wait();
}

void ClientThread::start()
{
    m_thread->start();
}

bool ClientThread::isFinished() const
{
    return m_thread->isFinished();
}

void ClientThread::serveUntilFinished()
{
    QEventLoop loop;
    // The signal crosses threads and is queued, so an end just before exec still quits the loop.
    QObject::connect(m_thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // The work may have ended before the connection was made.
    if (!m_thread->isFinished())
        loop.exec();
    m_thread->wait();
}
