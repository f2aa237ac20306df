/*
 * Picks the frames written by the tasks out of the simulated instrument's log and takes their
 * payloads apart. Both written() overloads keep the log's order, and the other queries build on
 * them, so recovery frames are dropped in one place. The last function hooks into the writes
 * themselves.
 */
#include "TaskFrames.h"

#include "SimulatedInstrument.h"
#include "model/Hardware.h"

namespace TaskFrames {

namespace {

constexpr quint8 RecoveryCommandIdentifier = 0xFF;

bool isRecoveryFrame(const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    // Broadcasts are decided here, by a lone stop code, and do not reach the test of the second
    // byte.
    if (frame.frameId() == SimulatedInstrument::AllReceivers)
        return payload.size() == 1 && quint8(payload.at(0)) == Hardware::Receiver::Command::RStop;
    return payload.size() >= 2 && quint8(payload.at(1)) == RecoveryCommandIdentifier;
}

} // namespace

QVector<Written> written(const SimulatedInstrument& instrument)
{
    QVector<Written> result;
    for (const RecordedFrame& record : instrument.frameLog().records()) {
        if (record.direction == RecordedFrame::Direction::Written && !isRecoveryFrame(record.frame))
            result.append({record.time, record.frame});
    }
    return result;
}

QVector<Written> written(const SimulatedInstrument& instrument, quint8 command)
{
    QVector<Written> result;
    for (const Written& entry : written(instrument)) {
        if (codeOf(entry.frame) == command)
            result.append(entry);
    }
    return result;
}

quint8 codeOf(const QCanBusFrame& frame)
{
    return frame.payload().isEmpty() ? 0 : quint8(frame.payload().at(0));
}

QByteArray argumentsOf(const QCanBusFrame& frame)
{
    // Empty for a payload of two bytes or fewer.
    return frame.payload().mid(2);
}

quint16 burstOf(const QCanBusFrame& start)
{
    const QByteArray payload = start.payload();
    // High byte first: 0x01 and 0x2C give 300. A payload too short to hold a count gives 0.
    return payload.size() < 3 ? 0 : quint16(quint8(payload.at(1)) << 8 | quint8(payload.at(2)));
}

// A later switching off does not take a unit out again, and repeated commands count once.
QSet<quint8> unitsTurnedOn(const SimulatedInstrument& instrument, quint8 command)
{
    QSet<quint8> units;
    for (const Written& entry : written(instrument, command)) {
        const QByteArray arguments = argumentsOf(entry.frame);
        if (!arguments.isEmpty() && arguments.at(0) != 0)
            units.insert(quint8(entry.frame.frameId()));
    }
    return units;
}

void onEveryWrite(SimulatedInstrument& instrument, const std::function<bool(const QCanBusFrame&)>& which,
                  const std::function<void(const QCanBusFrame&)>& action)
{
    // Both functions are captured by value, because the hook outlives this call.
    instrument.setWriteFailure([which, action](const QCanBusFrame& frame) {
        if (which(frame))
            action(frame);
        return false; // the frame itself is written
    });
}

} // namespace TaskFrames
