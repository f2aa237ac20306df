#pragma once

#include "ReceivedFrame.h"
#include "server/ChannelBuffer.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>

// A task-channel client for a thread of its own, as a client program in
// another process would be: every call blocks, and nothing of it runs on the
// server's event loop. Build it on the thread that uses it.
class BlockingChannelClient
{
public:
    bool connectTo(quint16 port);

    // Returns once every byte has gone to the kernel, so that no more than
    // the one piece waits in this process.
    bool write(const QByteArray& bytes, int timeout = 30000);

    // The next frame from the server; false on time-out.
    bool readFrame(ReceivedFrame* frame, int timeout);
    // Skips frames until the one with the identifier.
    bool readAnswer(quint32 identifier, ReceivedFrame* answer, int timeout);

private:
    QTcpSocket m_socket;
    ChannelBuffer m_buffer;
    QList<ReceivedFrame> m_frames;
};
