/*
 * Sends frames to the server and collects its answers through the event loop. Arriving bytes
 * gather in the buffer, whole frames move from there to the queue, and a signal wakes the wait,
 * which takes frames off the queue.
 */
#include "LoopbackClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

LoopbackClient::LoopbackClient(QObject* parent)
    : QObject(parent)
{
    connect(&m_socket, &QIODevice::readyRead, this, &LoopbackClient::on_readyRead);
}

bool LoopbackClient::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(10000);
}

void LoopbackClient::send(const QByteArray& frame)
{
    m_socket.write(frame);
    m_socket.flush();
}

bool LoopbackClient::waitForAnswer(quint32 identifier, int timeout, ReceivedFrame* answer)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Frames already queued are looked at before blocking, since no further signal would
        // announce them.
        while (!m_frames.isEmpty()) {
            const ReceivedFrame frame = m_frames.takeFirst();
            if (frame.identifier() == identifier) {
                *answer = frame;
                return true;
            }
        }
        // The time-out covers the whole call; frames with another identifier do not extend it.
        const qint64 left = timeout - clock.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        connect(this, &LoopbackClient::s_frameReceived, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void LoopbackClient::on_readyRead()
{
    m_buffer.append(m_socket.readAll());
    // The wait is woken only when a frame was completed, not by part of one.
    const int before = m_frames.size();
    takeReceivedFrames(m_buffer, m_frames);
    if (m_frames.size() > before)
        emit s_frameReceived();
}
