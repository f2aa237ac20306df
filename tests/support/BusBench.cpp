#include "BusBench.h"

#include "ProcedureThread.h"

#include "bus/UsualThread.h"
#include "messages/Report.h"

#include <QCoreApplication>
#include <QTest>

namespace {
// Generous: sanitizers and emulation slow everything down.
constexpr int RunLimit = 120000;
} // namespace

BusBench::BusBench()
{
    connect(&m_instrument, &QCanBusDevice::framesReceived, this, &BusBench::on_framesReceived);
    m_instrument.connectDevice();
}

BusBench::~BusBench()
{
    dispose();
}

SimulatedInstrument& BusBench::instrument()
{
    return m_instrument;
}

void BusBench::silence(quint8 hub, quint8 hardwareIdentifier)
{
    m_instrument.setReaction(hub, hardwareIdentifier, SimulatedReaction::silent());
}

void BusBench::silence(quint8 hub, quint8 hardwareIdentifier, quint8 command)
{
    m_instrument.setReaction(hub, hardwareIdentifier, command, SimulatedReaction::silent());
}

void BusBench::attach(Thread* thread)
{
    if (m_thread == thread)
        return;
    dispose();
    m_thread = thread;
    connect(thread, &Thread::s_writeCanBusFrame, this, &BusBench::on_writeCanBusFrame,
            Qt::BlockingQueuedConnection);
    if (auto* usualThread = qobject_cast<UsualThread*>(thread)) {
        connect(usualThread, &UsualThread::s_report, this, &BusBench::on_report, Qt::QueuedConnection);
        connect(usualThread, &UsualThread::s_error, this, &BusBench::on_error, Qt::QueuedConnection);
    }
}

void BusBench::dispose()
{
    if (m_thread)
        disconnect(m_thread, nullptr, this, nullptr);
    m_thread = nullptr;
}

bool BusBench::run(ProcedureThread& thread)
{
    return run(thread, [&thread] { return thread.done(); });
}

bool BusBench::run(UsualThread& thread, const std::function<bool()>& done)
{
    attach(&thread);
    thread.start();
    // The event loop keeps running: every hand-over needs the main thread.
    const bool finished = QTest::qWaitFor([&] { return done() && m_reports + m_errors > 0; }, RunLimit);
    if (!finished)
        return false;
    // Past run(), the thread still winds down inside QThread.
    thread.wait();
    Thread::seeRunEnd(&thread);
    // Anything the thread emitted besides its one outcome arrives by now.
    QCoreApplication::processEvents();
    return true;
}

void BusBench::on_writeCanBusFrame(const QCanBusFrame& frame)
{
    // As the task core does: the frame lives on the worker's stack.
    const Thread::HandOver handOver(qobject_cast<Thread*>(sender()));
    m_handedOver.append(frame);
    const bool written = m_instrument.writeFrame(frame);
    m_writeResults.append(written);
    // Only the sender gets the result: a frame of a disposed thread stays unwritten.
    if (auto* thread = qobject_cast<Thread*>(sender()))
        thread->updateWriteCanBusFrameState(written);
    // Replies the instrument has ready reach the thread's buffer before the
    // thread goes on, so that on a slow machine (sanitizers, emulation) an
    // answer never misses the 10 to 15 ms reply windows. Silence still is
    // silence: nothing here makes a missing reply come.
    QCoreApplication::processEvents();
}

void BusBench::on_framesReceived()
{
    const QVector<QCanBusFrame> frames = m_instrument.readAllFrames();
    QList<QCanBusFrame> dataFrames;
    for (const QCanBusFrame& frame : frames) {
        if (frame.frameType() == QCanBusFrame::DataFrame)
            dataFrames.append(frame);
    }
    if (m_thread && !dataFrames.isEmpty())
        m_thread->updateCanBusFrameBuffer(dataFrames);
}

void BusBench::on_report(Report* report)
{
    const Thread::HandOver handOver(qobject_cast<Thread*>(sender()));
    ++m_reports;
    m_report = report;
}

void BusBench::on_error(const QString& error)
{
    const Thread::HandOver handOver(qobject_cast<Thread*>(sender()));
    ++m_errors;
    m_error = error;
}

const QList<QCanBusFrame>& BusBench::handedOver() const
{
    return m_handedOver;
}

const QList<bool>& BusBench::writeResults() const
{
    return m_writeResults;
}

QList<QCanBusFrame> BusBench::handedOver(quint8 command) const
{
    QList<QCanBusFrame> frames;
    for (const QCanBusFrame& frame : m_handedOver) {
        if (!frame.payload().isEmpty() && quint8(frame.payload().at(0)) == command)
            frames.append(frame);
    }
    return frames;
}

int BusBench::reports() const
{
    return m_reports;
}

int BusBench::errors() const
{
    return m_errors;
}

QString BusBench::error() const
{
    return m_error;
}

Report* BusBench::report() const
{
    return m_report;
}
