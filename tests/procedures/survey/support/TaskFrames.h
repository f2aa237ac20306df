#pragma once

#include <QCanBusFrame>
#include <QSet>
#include <QVector>
#include <QtGlobal>

#include <functional>

class SimulatedInstrument;

// What the task threads wrote on the simulated bus, with the recovery
// sequence's frames (command identifier 255, the receiver stop broadcast)
// left out.
namespace TaskFrames {

struct Written
{
    // Milliseconds on the instrument's clock.
    qint64 time = 0;
    QCanBusFrame frame;
};

QVector<Written> written(const SimulatedInstrument& instrument);
// Those of one command code.
QVector<Written> written(const SimulatedInstrument& instrument, quint8 command);

quint8 codeOf(const QCanBusFrame& frame);
// The bytes after the code and the command identifier.
QByteArray argumentsOf(const QCanBusFrame& frame);
// The sample count of a receiver start.
quint16 burstOf(const QCanBusFrame& start);
// The units (hardware identifiers of the main unit) that got the command
// with its first argument true: RSet on, RSwap on.
QSet<quint8> unitsTurnedOn(const SimulatedInstrument& instrument, quint8 command);

// Calls the action inside the write of every frame that matches, while the
// writing thread waits for the write: what it shares then is stable.
void onEveryWrite(SimulatedInstrument& instrument, const std::function<bool(const QCanBusFrame&)>& which,
                  const std::function<void(const QCanBusFrame&)>& action);

} // namespace TaskFrames
