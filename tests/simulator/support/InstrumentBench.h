#pragma once

#include "SimulatedInstrument.h"

#include <QByteArray>
#include <QCanBusFrame>
#include <QObject>
#include <QVector>

#include <initializer_list>

// A connected simulated instrument with everything it delivers collected,
// batch by batch, the way the task core reads it.
class InstrumentBench : public QObject
{
    Q_OBJECT

public:
    // Replies wait for this long at most; never a bound on how fast they come.
    static constexpr int Patience = 30000;

    InstrumentBench();

    SimulatedInstrument& instrument() { return m_instrument; }

    static QByteArray bytes(std::initializer_list<int> values);
    static QCanBusFrame commandFrame(quint8 hub, quint8 hardwareIdentifier, quint8 code, quint8 commandIdentifier,
                                     const QByteArray& arguments = QByteArray());
    static QCanBusFrame broadcastFrame(const QByteArray& payload);
    // Frames have no equality of their own.
    static QVector<QByteArray> payloads(const QVector<QCanBusFrame>& frames);

    bool write(const QCanBusFrame& frame);
    bool command(quint8 hub, quint8 hardwareIdentifier, quint8 code, quint8 commandIdentifier,
                 const QByteArray& arguments = QByteArray());

    // Waits until everything the instrument answers at once has arrived: a
    // Ping to the fence unit is answered behind every reply queued before it.
    // Its own reply is taken away again. False when the fence got no answer.
    bool fence();
    void setFenceUnit(quint8 hub, quint8 hardwareIdentifier);

    // Waits until at least that many frames have arrived in all.
    bool waitForFrames(int count);

    const QVector<QCanBusFrame>& received() const { return m_received; }
    const QVector<QVector<QCanBusFrame>>& batches() const { return m_batches; }
    QVector<QCanBusFrame> receivedFrom(quint32 frameIdentifier) const;
    void clearReceived();

private:
    void on_framesReceived();

    SimulatedInstrument m_instrument;
    QVector<QCanBusFrame> m_received;
    QVector<QVector<QCanBusFrame>> m_batches;
    quint8 m_fenceHub = 0;
    quint8 m_fenceUnit = 0;
};
