/*
 * Talks to a server on the local host on behalf of a test. Tasks go out as encoded frames;
 * incoming bytes collect in a buffer, from which complete frames are decoded into the received
 * list. The waiting methods run the event loop through QTest::qWait, so readyRead is handled
 * meanwhile.
 */
#include "support/ChannelClient.h"

#include "messages/Task.h"
#include "server/ChannelFrame.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>

quint32 ReceivedFrame::identifier() const
{
    // A body too short for an identifier yields 0, just like a real identifier of 0.
    if (body.size() < 4)
        return 0;
    const auto* bytes = reinterpret_cast<const quint8*>(body.constData());
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
}

ChannelClient::ChannelClient(QObject* parent)
    : QObject(parent)
{
    connect(&m_socket, &QIODevice::readyRead, this, &ChannelClient::on_readyRead);
}

bool ChannelClient::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(10000);
}

void ChannelClient::disconnectFromServer()
{
    m_socket.disconnectFromHost();
    // The socket may already be closed here, and waiting on an unconnected socket fails with a
    // warning.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(10000);
}

QByteArray ChannelClient::frameFor(const Task& task)
{
    return ChannelFrame::encode(task.code(), task.toByteArray());
}

void ChannelClient::send(const Task& task)
{
    sendRaw(frameFor(task));
}

void ChannelClient::sendRaw(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

bool ChannelClient::waitForFrames(int count, int timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (m_frames.size() < count && timer.elapsed() < timeout)
        QTest::qWait(5);
    return m_frames.size() >= count;
}

bool ChannelClient::staysQuiet(int milliseconds)
{
    const int before = m_frames.size();
    QTest::qWait(milliseconds);
    return m_frames.size() == before;
}

void ChannelClient::on_readyRead()
{
    m_buffer.append(m_socket.readAll());
    QByteArray frame;
    // One read can bring several frames, so the loop runs until no complete one is left.
    while (m_buffer.takeFrame(&frame)) {
        ReceivedFrame received;
        QByteArray payload;
        // A failed digest is recorded, not dropped, so tests can check it.
        received.digestValid = ChannelFrame::readPayload(frame, &payload);
        ChannelFrame::readTask(payload, &received.code, &received.body);
        m_frames.append(received);
    }
}
