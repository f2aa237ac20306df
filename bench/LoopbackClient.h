#pragma once

#include "ReceivedFrame.h"
#include "server/ChannelBuffer.h"

#include <QList>
#include <QObject>
#include <QTcpSocket>

// A task-channel client on the main thread, beside the server: sends frames
// and runs the event loop until an answer has arrived, waking on the answer
// itself rather than on a polling timer.
class LoopbackClient : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackClient(QObject* parent = nullptr);

    bool connectTo(quint16 port);
    void send(const QByteArray& frame);

    // Runs the event loop until the frame with the identifier has arrived;
    // false on time-out. Other frames are dropped.
    bool waitForAnswer(quint32 identifier, int timeout, ReceivedFrame* answer);

signals:
    void s_frameReceived();

private:
    void on_readyRead();

    QTcpSocket m_socket;
    ChannelBuffer m_buffer;
    QList<ReceivedFrame> m_frames;
};
