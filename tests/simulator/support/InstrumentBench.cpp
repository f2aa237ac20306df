/*
 * Drives a simulated instrument from a test and keeps what it sends back. Frames go out through
 * write(), and on_framesReceived() stores the replies twice, as one flat list and as one batch per
 * read. The two waits run the event loop so that replies can arrive. fence() and clearReceived()
 * change both lists, which must stay in step.
 */
#include "InstrumentBench.h"

#include "model/Hardware.h"

#include <QTest>

#include <algorithm>

namespace {
// Task threads never use 255; nothing else in a test uses 0xFD.
constexpr quint8 FenceIdentifier = 0xFD;
} // namespace

InstrumentBench::InstrumentBench()
{
    // Connected before the device is opened, so that a frame sent on opening is not missed.
    connect(&m_instrument, &QCanBusDevice::framesReceived, this, &InstrumentBench::on_framesReceived);
    m_instrument.connectDevice();
}

QByteArray InstrumentBench::bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(char(quint8(value)));
    return result;
}

QCanBusFrame InstrumentBench::commandFrame(quint8 hub, quint8 hardwareIdentifier, quint8 code,
                                           quint8 commandIdentifier, const QByteArray& arguments)
{
    // Hub 1 with hardware identifier 4 gives frame identifier 104. The payload holds the code, the
    // command identifier and then the arguments.
    return QCanBusFrame(quint32(hub) * 100 + hardwareIdentifier, bytes({code, commandIdentifier}) + arguments);
}

QCanBusFrame InstrumentBench::broadcastFrame(const QByteArray& payload)
{
    return QCanBusFrame(SimulatedInstrument::AllReceivers, payload);
}

QVector<QByteArray> InstrumentBench::payloads(const QVector<QCanBusFrame>& frames)
{
    QVector<QByteArray> result;
    for (const QCanBusFrame& frame : frames)
        result.append(frame.payload());
    return result;
}

bool InstrumentBench::write(const QCanBusFrame& frame)
{
    return m_instrument.writeFrame(frame);
}

bool InstrumentBench::command(quint8 hub, quint8 hardwareIdentifier, quint8 code, quint8 commandIdentifier,
                              const QByteArray& arguments)
{
    return write(commandFrame(hub, hardwareIdentifier, code, commandIdentifier, arguments));
}

bool InstrumentBench::fence()
{
    const quint32 fenceFrame = quint32(m_fenceHub) * 100 + m_fenceUnit;
    const auto isFenceReply = [fenceFrame](const QCanBusFrame& frame) {
        return frame.frameId() == fenceFrame && frame.payload() == bytes({Hardware::General::Message::RePing, FenceIdentifier});
    };
    // A refused write ends here, without waiting out Patience for a reply that cannot come.
    if (!command(m_fenceHub, m_fenceUnit, Hardware::General::Command::Ping, FenceIdentifier))
        return false;
    const bool answered = QTest::qWaitFor(
        [&] { return std::any_of(m_received.cbegin(), m_received.cend(), isFenceReply); }, Patience);
    // The next fence uses the same identifier, so a reply left here would satisfy it too early.
    m_received.erase(std::remove_if(m_received.begin(), m_received.end(), isFenceReply), m_received.end());
    for (QVector<QCanBusFrame>& batch : m_batches)
        batch.erase(std::remove_if(batch.begin(), batch.end(), isFenceReply), batch.end());
    // A batch that held nothing but the fence reply is empty now and would still count as a
    // delivery.
    m_batches.erase(std::remove_if(m_batches.begin(), m_batches.end(),
                                   [](const QVector<QCanBusFrame>& batch) { return batch.isEmpty(); }),
                    m_batches.end());
    return answered;
}

void InstrumentBench::setFenceUnit(quint8 hub, quint8 hardwareIdentifier)
{
    m_fenceHub = hub;
    m_fenceUnit = hardwareIdentifier;
}

bool InstrumentBench::waitForFrames(int count)
{
    return QTest::qWaitFor([&] { return m_received.size() >= count; }, Patience);
}

QVector<QCanBusFrame> InstrumentBench::receivedFrom(quint32 frameIdentifier) const
{
    QVector<QCanBusFrame> frames;
    for (const QCanBusFrame& frame : m_received) {
        if (frame.frameId() == frameIdentifier)
            frames.append(frame);
    }
    return frames;
}

void InstrumentBench::clearReceived()
{
    m_received.clear();
    m_batches.clear();
}

void InstrumentBench::on_framesReceived()
{
    const QVector<QCanBusFrame> frames = m_instrument.readAllFrames();
    // readAllFrames() empties the queue, so an earlier call may have taken these frames already;
    // no empty batch is recorded.
    if (frames.isEmpty())
        return;
    m_batches.append(frames);
    m_received += frames;
}
