#pragma once

#include "FrameRecorder.h"
#include "SamplePacing.h"
#include "SimulatedReaction.h"
#include "SimulatedScript.h"

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

struct SimulatedCircuit;
class SimulatedEnvironment;
class SimulatedHub;
class SimulatedLhTransceiver;
struct SimulatedMessage;
class SimulatedReceiver;
class SimulatedSupplyManager;
class SimulatedSwitchBlock;
class SimulatedTransmitter;
class SimulatedTransmitterController;
class SimulatedUnit;

// The instrument's CAN line with its hubs and units, standing in for the
// socketcan device where there is no CAN hardware. It speaks the units'
// protocol: a frame written to hub * 100 + hardware identifier reaches that
// unit, frame identifier 0xFF reaches all receivers, and the replies come
// back later from the event loop, as from a real device, never inside
// writeFrame(). Everything runs on the thread the instrument lives on.
class SimulatedInstrument : public QCanBusDevice
{
    Q_OBJECT

public:
    using FramePredicate = std::function<bool(const QCanBusFrame&)>;

    static constexpr quint32 AllReceivers = 0xFF;
    static constexpr int MaxElectrodeHubs = 254;

    explicit SimulatedInstrument(QObject* parent = nullptr);
    ~SimulatedInstrument() override;

    bool writeFrame(const QCanBusFrame& frame) override;
    QString interpretErrorFrame(const QCanBusFrame& errorFrame) override;

    // The line: the main unit and, behind it, the electrode hubs 1 to n.
    int electrodeHubs() const;
    void setElectrodeHubs(int hubs);
    // The model has no transmitter controller; a test may fit one at 0:0xEF.
    void setTransmitterControllerPresent(bool present);

    // Null where the line has no such hub or unit.
    SimulatedHub* hub(quint8 number) const;
    SimulatedUnit* unit(quint8 hub, quint8 hardwareIdentifier) const;
    SimulatedSupplyManager* supplyManager(quint8 hub) const;
    SimulatedSwitchBlock* switchBlock(quint8 hub, quint8 hardwareIdentifier) const;
    SimulatedLhTransceiver* lhTransceiver(quint8 hub) const;
    SimulatedReceiver* receiver(quint8 hardwareIdentifier) const;
    SimulatedTransmitterController* transmitterController() const;
    // The main unit's.
    SimulatedTransmitter& transmitter() const;
    const QVector<SimulatedReceiver*>& receivers() const;

    // Per-test faults of the answers; a command's reaction wins over its unit's.
    void setReaction(quint8 hub, quint8 hardwareIdentifier, const SimulatedReaction& reaction);
    void setReaction(quint8 hub, quint8 hardwareIdentifier, quint8 command, const SimulatedReaction& reaction);
    void clearReactions();

    // What the terminals are connected to (the field, a laboratory jig);
    // none at first, so that every receiver reads DefaultSample.
    void setEnvironment(const std::shared_ptr<SimulatedEnvironment>& environment);
    const std::shared_ptr<SimulatedEnvironment>& environment() const;
    // The state of the main unit's outputs now.
    SimulatedCircuit circuit() const;

    SamplePacing samplePacing() const;
    void setSamplePacing(SamplePacing pacing);

    // Unsolicited messages, delivered on the next turn of the event loop.
    void injectSupplyManagerOff(quint8 reason);
    void injectTransmitterOff(quint8 reason);
    // Any frame (remote request, error frame, data frame of any identifier).
    void injectFrame(const QCanBusFrame& frame);
    void injectFrames(const QVector<QCanBusFrame>& frames);

    // connectDevice() fails with a ConnectionError.
    void setOpenFailure(bool fails);
    // writeFrame() refuses the frames that match (all frames without a
    // predicate); with an error other than NoError it also raises that
    // device error, from inside writeFrame() as a real device does.
    void setWriteFailure(const FramePredicate& matches = FramePredicate(),
                         QCanBusDevice::CanBusError error = QCanBusDevice::NoError,
                         const QString& errorText = QString());
    void clearWriteFailure();
    // Raises a device error now: emits errorOccurred.
    using QCanBusDevice::setError;

    // Every frame written and delivered, with its time.
    FrameRecorder& frameLog();
    const FrameRecorder& frameLog() const;
    // Milliseconds since the instrument was built.
    qint64 elapsed() const;

protected:
    bool open() override;
    void close() override;

private:
    struct WriteFailure
    {
        bool active = false;
        FramePredicate matches;
        QCanBusDevice::CanBusError error = QCanBusDevice::NoError;
        QString errorText;
    };

    void carryOut(const QCanBusFrame& frame);
    void broadcast(const QByteArray& payload);
    void send(const SimulatedReaction& reaction, const SimulatedMessage& message);
    void deliver(const QVector<QCanBusFrame>& frames, int delay);
    void deliverNow(const QVector<QCanBusFrame>& frames);
    void startSampling();
    void on_sampleTimerTimeout();
    void sendDueSamples();

    QElapsedTimer m_clock;
    std::vector<std::unique_ptr<SimulatedHub>> m_hubs;
    SimulatedScript m_script;
    std::shared_ptr<SimulatedEnvironment> m_environment;
    FrameRecorder m_frameLog;
    SamplePacing m_samplePacing = SamplePacing::AllAtOnce;
    QTimer m_sampleTimer;
    bool m_openFails = false;
    WriteFailure m_writeFailure;
};
