/*
 * Builds blocking reads and writes from a socket, a byte buffer and a queue of received frames.
 * readFrame serves the queue first and turns to the socket only when it is empty; readAnswer calls
 * it until the wanted identifier turns up, and the frames it skips are lost.
 */
#include "BlockingChannelClient.h"

#include <QElapsedTimer>
#include <QHostAddress>

bool BlockingChannelClient::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(10000);
}

bool BlockingChannelClient::write(const QByteArray& bytes, int timeout)
{
    if (m_socket.write(bytes) != bytes.size())
        return false;
    // The time-out holds for each wait, not for the whole write.
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(timeout))
            return false;
    }
    return true;
}

bool BlockingChannelClient::readFrame(ReceivedFrame* frame, int timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (m_frames.isEmpty()) {
        // The time-out covers all passes together, as a read may complete no frame.
        if (m_socket.bytesAvailable() == 0) {
            const qint64 left = timeout - clock.elapsed();
            if (left <= 0 || !m_socket.waitForReadyRead(int(left)))
                return false;
        }
        m_buffer.append(m_socket.readAll());
        takeReceivedFrames(m_buffer, m_frames);
    }
    *frame = m_frames.takeFirst();
    return true;
}

bool BlockingChannelClient::readAnswer(quint32 identifier, ReceivedFrame* answer, int timeout)
{
    QElapsedTimer clock;
    clock.start();
    ReceivedFrame frame;
    // With no time left, frames already queued are still looked through.
    while (readFrame(&frame, int(qMax<qint64>(0, timeout - clock.elapsed())))) {
        if (frame.identifier() == identifier) {
            *answer = frame;
            return true;
        }
    }
    return false;
}
