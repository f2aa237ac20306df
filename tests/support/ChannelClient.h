#pragma once

#include "server/ChannelBuffer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>

class Task;

// One decoded frame from the server: its task code and message body.
struct ReceivedFrame
{
    quint8 code = 0;
    QByteArray body;
    bool digestValid = false;

    // The task identifier the answer carries: every body begins with it.
    quint32 identifier() const;
};

// A test client of the task channel: sends framed tasks and collects the
// frames the server answers with.
class ChannelClient : public QObject
{
    Q_OBJECT

public:
    explicit ChannelClient(QObject* parent = nullptr);

    bool connectTo(quint16 port);
    void disconnectFromServer();
    QTcpSocket& socket() { return m_socket; }

    static QByteArray frameFor(const Task& task);
    void send(const Task& task);
    void sendRaw(const QByteArray& bytes);

    // Waits until at least count frames have arrived in total; false on time-out.
    bool waitForFrames(int count, int timeout = 10000);
    // Gives the event loop time to deliver anything more; true when nothing
    // beyond the frames already taken arrived.
    bool staysQuiet(int milliseconds);

    QList<ReceivedFrame>& frames() { return m_frames; }
    ReceivedFrame takeFirst() { return m_frames.takeFirst(); }

private:
    void on_readyRead();

    QTcpSocket m_socket;
    ChannelBuffer m_buffer;
    QList<ReceivedFrame> m_frames;
};
