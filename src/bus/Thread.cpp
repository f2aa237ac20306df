#include "bus/Thread.h"

#include "bus/HandOverAnnotations.h"

#include "model/Errors.h"

#include <QElapsedTimer>
#include <QMetaType>

namespace {

#ifndef MS_REPLY_WAIT_MARGIN
#define MS_REPLY_WAIT_MARGIN 0
#endif
// More time for a reply in the sanitizer builds only (see CMakeLists.txt);
// the error text names the limit itself.
constexpr qint64 ReplyWaitMargin = MS_REPLY_WAIT_MARGIN;

quint32 frameIdentifier(uchar hub, uchar hardwareIdentifier)
{
    return quint32(hub) * 100u + quint32(hardwareIdentifier);
}

QString hex(quint32 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

QString argumentBytes(const QByteArray& data)
{
    QString text;
    for (const char byte : data)
        text += QStringLiteral(".0x") + hex(quint8(byte), 2);
    return text;
}

} // namespace

Thread::Thread(QObject* parent)
    : QThread(parent)
{
    // The frame crosses to the main thread through a queued connection.
    qRegisterMetaType<QCanBusFrame>("QCanBusFrame");
}

bool Thread::sendCommand(uchar hub, uchar hardwareIdentifier, uchar command, const QByteArray& data)
{
    QByteArray payload;
    payload.append(char(quint8(command)));
    payload.append(data);
    const QString context = QStringLiteral("[0x%1|0x%2%3]")
                                .arg(hex(frameIdentifier(hub, hardwareIdentifier), 8), hex(quint8(command), 2),
                                     argumentBytes(data));
    return writeCommand(hub, hardwareIdentifier, payload, context);
}

bool Thread::sendCommand(uchar hub, uchar hardwareIdentifier, uchar command, uchar commandIdentifier,
                         const QByteArray& data)
{
    QByteArray payload;
    payload.append(char(quint8(command)));
    payload.append(char(quint8(commandIdentifier)));
    payload.append(data);
    const QString context = QStringLiteral("[0x%1|0x%2.0x%3%4]")
                                .arg(hex(frameIdentifier(hub, hardwareIdentifier), 8), hex(quint8(command), 2),
                                     hex(quint8(commandIdentifier), 2), argumentBytes(data));
    return writeCommand(hub, hardwareIdentifier, payload, context);
}

bool Thread::writeCommand(uchar hub, uchar hardwareIdentifier, const QByteArray& payload, const QString& context)
{
    const QCanBusFrame frame(frameIdentifier(hub, hardwareIdentifier), payload);
    // When nothing writes the frame (the thread was disposed of), an earlier
    // write's result must not make this send look written.
    updateWriteCanBusFrameState(false);
    handOver(frame);
    if (writeCanBusFrameState())
        return true;
    m_error = Hardware::ServerSide::Error::CanNotSendFrame() + QStringLiteral("\n")
              + QStringLiteral("Thread::sendCommand, !writeCanBusFrameState()") + QStringLiteral("\n") + context;
    return false;
}

void Thread::handOver(const QCanBusFrame& frame)
{
    // Everything written before is seen by the slot (HandOver), and all the
    // slot did is seen here afterwards. The signal's argument array, which
    // the generated emitter fills in behind the release, is read by the main
    // thread before the slot begins: this thread's accesses during the emit,
    // reads as well as writes, are left out.
    HandOverAnnotations::release(this);
    HandOverAnnotations::ignoreWritesBegin();
    emit s_writeCanBusFrame(frame);
    HandOverAnnotations::ignoreWritesEnd();
    HandOverAnnotations::acquire(this);
}

void Thread::markHandOver()
{
    HandOverAnnotations::release(this);
}

void Thread::markRunEnd()
{
    HandOverAnnotations::release(static_cast<const QThread*>(this));
}

void Thread::seeRunEnd(const QThread* thread)
{
    HandOverAnnotations::acquire(thread);
}

Thread::HandOver::HandOver(Thread* writer)
    : m_writer(writer)
{
    if (m_writer != nullptr)
        HandOverAnnotations::acquire(m_writer);
}

Thread::HandOver::~HandOver()
{
    if (m_writer != nullptr)
        HandOverAnnotations::release(m_writer);
}

bool Thread::waitMessage(uchar hub, uchar hardwareIdentifier, uchar message, uchar commandIdentifier,
                         ushort timeOut, QByteArray& data)
{
    const int expected = data.size();
    const qint64 limit = qint64(timeOut) + 20 * qint64(hub);
    const qint64 waited = limit + ReplyWaitMargin;
    const quint32 awaited = frameIdentifier(hub, hardwareIdentifier);
    QElapsedTimer time;
    time.start();
    for (;;) {
        waitForCanBusFrames(1);
        const QList<QCanBusFrame> frames = canBusFrameBuffer();
        // Everything else taken here, including a second reply, is dropped.
        for (const QCanBusFrame& frame : frames) {
            const QByteArray payload = frame.payload();
            if (frame.frameId() == awaited && payload.size() == expected + 2 && quint8(payload.at(0)) == message
                && quint8(payload.at(1)) == commandIdentifier) {
                data = payload.mid(2);
                return true;
            }
        }
        // Looked at after the buffer: a reply that is already there when
        // the time is up counts, even if this thread wakes up late to see it
        // (a busy controller), rather than failing a measurement it has.
        if (time.elapsed() >= waited)
            break;
    }
    QString placeholders;
    for (int i = 0; i < expected; ++i)
        placeholders += QStringLiteral(".0xXX");
    m_error = Hardware::ServerSide::Error::CanNotReceiveFrame() + QStringLiteral("\n")
              + QStringLiteral("Thread::waitMessage, timeOut == %1, time.elapsed() >= timeOut").arg(limit)
              + QStringLiteral("\n")
              + QStringLiteral("[0x%1|0x%2.0x%3%4]")
                    .arg(hex(awaited, 8), hex(quint8(message), 2), hex(quint8(commandIdentifier), 2), placeholders);
    return false;
}

bool Thread::waitMessage(uchar hub, uchar hardwareIdentifier, uchar message, uchar commandIdentifier,
                         ushort timeOut)
{
    QByteArray data;
    return waitMessage(hub, hardwareIdentifier, message, commandIdentifier, timeOut, data);
}

QList<QCanBusFrame> Thread::canBusFrameBuffer()
{
    const std::lock_guard<std::mutex> locker(m_canBusFrameBufferMutex);
    QList<QCanBusFrame> frames;
    frames.swap(m_canBusFrameBuffer);
    return frames;
}

void Thread::waitForCanBusFrames(int milliseconds)
{
    std::unique_lock<std::mutex> locker(m_canBusFrameBufferMutex);
    m_canBusFramesArrived.wait_for(locker, std::chrono::milliseconds(milliseconds),
                                   [this] { return !m_canBusFrameBuffer.isEmpty(); });
}

bool Thread::writeCanBusFrameState()
{
    const std::lock_guard<std::mutex> locker(m_writeCanBusFrameStateMutex);
    return m_writeCanBusFrameState;
}

void Thread::updateWriteCanBusFrameState(bool state)
{
    const std::lock_guard<std::mutex> locker(m_writeCanBusFrameStateMutex);
    m_writeCanBusFrameState = state;
}

void Thread::updateCanBusFrameBuffer(const QList<QCanBusFrame>& frames)
{
    {
        const std::lock_guard<std::mutex> locker(m_canBusFrameBufferMutex);
        m_canBusFrameBuffer.append(frames);
    }
    m_canBusFramesArrived.notify_all();
}
