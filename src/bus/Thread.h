#pragma once

#include <QByteArray>
#include <QCanBusFrame>
#include <QList>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <mutex>

// Base of every worker thread. A worker never touches the CAN device: it
// hands each frame to the main thread, which writes it and stores the result
// here, and it reads the frames the main thread routes into its buffer.
class Thread : public QThread
{
    Q_OBJECT

public:
    explicit Thread(QObject* parent = nullptr);

    // A command without command identifier (receiver start and stop).
    bool sendCommand(uchar hub, uchar hardwareIdentifier, uchar command, const QByteArray& data);
    bool sendCommand(uchar hub, uchar hardwareIdentifier, uchar command, uchar commandIdentifier,
                     const QByteArray& data);

    // Waits for a reply with data.size() data bytes; on success data holds
    // them, on failure it is left as it was.
    bool waitMessage(uchar hub, uchar hardwareIdentifier, uchar message, uchar commandIdentifier,
                     ushort timeOut, QByteArray& data);
    bool waitMessage(uchar hub, uchar hardwareIdentifier, uchar message, uchar commandIdentifier,
                     ushort timeOut);

    // Takes every buffered frame, leaving the buffer empty.
    QList<QCanBusFrame> canBusFrameBuffer();
    // Returns once frames are buffered, or after the given milliseconds: the
    // buffer is looked at every millisecond at the latest, and at once when a
    // reply comes, so a transaction does not wait out a whole poll.
    void waitForCanBusFrames(int milliseconds);
    bool writeCanBusFrameState();

    // Main-thread side.
    void updateWriteCanBusFrameState(bool state);
    void updateCanBusFrameBuffer(const QList<QCanBusFrame>& frames);

    // Held by a main-thread slot of this thread's signals while it looks at
    // what the thread handed over: the frame of s_writeCanBusFrame, or what
    // the thread wrote before markHandOver(). Qt's queue orders a hand-over
    // with a lock that the thread sanitizer cannot see; this shows it that
    // order, and does nothing in a build without the sanitizer.
    class HandOver
    {
    public:
        explicit HandOver(Thread* writer);
        ~HandOver();
        HandOver(const HandOver&) = delete;
        HandOver& operator=(const HandOver&) = delete;

    private:
        Thread* m_writer;
    };

    // Called on the main thread once a thread has finished, before it is
    // deleted: Qt orders a thread's end before wait() returns with a lock the
    // thread sanitizer cannot see; this shows it that what the thread wrote
    // up to markRunEnd() came first. Nothing in a build without the sanitizer.
    static void seeRunEnd(const QThread* thread);

signals:
    void s_writeCanBusFrame(const QCanBusFrame& canBusFrame);

protected:
    // Right before a queued signal whose main-thread slot reads what this
    // thread wrote (its report, its error text); see HandOver.
    void markHandOver();
    // Last in run(); see seeRunEnd().
    void markRunEnd();

    QString m_error;

private:
    void handOver(const QCanBusFrame& frame);
    bool writeCommand(uchar hub, uchar hardwareIdentifier, const QByteArray& payload, const QString& context);

    // Standard mutexes: ThreadSanitizer sees their hand-overs, which it
    // cannot follow into an uninstrumented Qt library.
    bool m_writeCanBusFrameState = false;
    std::mutex m_writeCanBusFrameStateMutex;
    QList<QCanBusFrame> m_canBusFrameBuffer;
    std::mutex m_canBusFrameBufferMutex;
    std::condition_variable m_canBusFramesArrived;
};
