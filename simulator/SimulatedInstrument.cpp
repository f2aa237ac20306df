/*
 * Acts as a CAN bus device with the whole instrument behind it. A written frame is logged and
 * carried out at once; the addressed unit's reply is shaped and delayed by the scripted reaction
 * and reaches the receive queue on a later turn of the event loop. A start broadcast sets the
 * receivers sampling, and their samples leave through the same delivery path, either whole or
 * paced by a timer. The main unit is always first in the hub list, which the accessors that skip a
 * null check rely on.
 */
#include "SimulatedInstrument.h"

#include "SimulatedCircuit.h"
#include "SimulatedEnvironment.h"
#include "SimulatedHub.h"
#include "SimulatedLhTransceiver.h"
#include "SimulatedMessage.h"
#include "SimulatedPayload.h"
#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "SimulatedTransmitterController.h"
#include "SimulatedUnit.h"
#include "model/Hardware.h"

#include <QMap>
#include <QThread>

#include <algorithm>

namespace {
const QString OpenFailureText = QStringLiteral("Simulated instrument: connection refused");
const QString WriteFailureText = QStringLiteral("Simulated instrument: write failed");
// Fine enough for 2 ms between samples at 500 per second.
constexpr int SampleTick = 1;
} // namespace

SimulatedInstrument::SimulatedInstrument(QObject* parent)
    : QCanBusDevice(parent)
{
    // One clock times the log, the circuit and the sampling, so their times can be compared.
    // Opening and closing the device do not restart it.
    m_clock.start();
    // A hub's place in the list is its number, so the main unit has to go in first.
    m_hubs.push_back(SimulatedHub::mainUnit());
    m_sampleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sampleTimer, &QTimer::timeout, this, &SimulatedInstrument::on_sampleTimerTimeout);
}

SimulatedInstrument::~SimulatedInstrument() = default;

bool SimulatedInstrument::open()
{
    // Only the error is set here: connectDevice() itself returns the state to unconnected when
    // this function reports failure.
    if (m_openFails) {
        setError(OpenFailureText, QCanBusDevice::ConnectionError);
        return false;
    }
    setState(QCanBusDevice::ConnectedState);
    return true;
}

void SimulatedInstrument::close()
{
    // A burst ends with the connection. Replies already waiting for their delay are not cancelled:
    // they are dropped if the device is closed when they fall due, but delivered if it has been
    // opened again by then.
    m_sampleTimer.stop();
    for (SimulatedReceiver* receiver : receivers())
        receiver->stop();
    setState(QCanBusDevice::UnconnectedState);
}

bool SimulatedInstrument::writeFrame(const QCanBusFrame& frame)
{
    // The delivery and sample timers run on this object's thread and share the hubs and the log
    // with this function without a lock, so writes have to come from that thread too.
    Q_ASSERT(QThread::currentThread() == thread());
    const qint64 time = elapsed();
    // Like socketcan: a closed device refuses without an error of its own.
    if (state() != QCanBusDevice::ConnectedState) {
        // Refused frames are logged as well, with false as their mark, so a test can see the
        // attempt.
        m_frameLog.record(time, RecordedFrame::Direction::Written, frame, false);
        return false;
    }
    if (!frame.isValid()) {
        m_frameLog.record(time, RecordedFrame::Direction::Written, frame, false);
        setError(tr("Cannot write invalid QCanBusFrame"), QCanBusDevice::WriteError);
        return false;
    }
    // A failure set without a predicate applies to every frame.
    if (m_writeFailure.active && (!m_writeFailure.matches || m_writeFailure.matches(frame))) {
        m_frameLog.record(time, RecordedFrame::Direction::Written, frame, false);
        // With NoError the write is refused silently: the caller sees false, but no error is
        // raised.
        if (m_writeFailure.error != QCanBusDevice::NoError)
            setError(m_writeFailure.errorText.isEmpty() ? WriteFailureText : m_writeFailure.errorText,
                     m_writeFailure.error);
        return false;
    }
    // The write is logged before the unit acts, and replies pass through a timer even without a
    // delay. The log therefore shows a command ahead of its reply, and no reply arrives from
    // inside this call.
    m_frameLog.record(time, RecordedFrame::Direction::Written, frame, true);
    emit framesWritten(1);
    carryOut(frame);
    return true;
}

QString SimulatedInstrument::interpretErrorFrame(const QCanBusFrame& errorFrame)
{
    if (errorFrame.frameType() != QCanBusFrame::ErrorFrame)
        return QString();
    return QStringLiteral("Error frame, flags 0x%1").arg(quint32(errorFrame.error()), 0, 16);
}

int SimulatedInstrument::electrodeHubs() const
{
    return int(m_hubs.size()) - 1;
}

void SimulatedInstrument::setElectrodeHubs(int hubs)
{
    // The main unit counts as one more entry: 3 electrode hubs make a list of 4, numbered 0 to 3.
    // A negative count leaves just the main unit.
    const size_t wanted = size_t(qBound(0, hubs, MaxElectrodeHubs)) + 1;
    // Hubs go from the end, so the remaining ones keep their numbers and state. Pointers to a
    // removed hub or its units dangle afterwards.
    while (m_hubs.size() > wanted)
        m_hubs.pop_back();
    // The size before the insertion is the new hub's number: with only the main unit present, the
    // next hub becomes number 1.
    while (m_hubs.size() < wanted)
        m_hubs.push_back(SimulatedHub::electrodeHub(quint8(m_hubs.size())));
}

void SimulatedInstrument::setTransmitterControllerPresent(bool present)
{
    m_hubs.front()->setTransmitterControllerPresent(present);
}

SimulatedHub* SimulatedInstrument::hub(quint8 number) const
{
    return number < m_hubs.size() ? m_hubs[number].get() : nullptr;
}

SimulatedUnit* SimulatedInstrument::unit(quint8 hub, quint8 hardwareIdentifier) const
{
    const SimulatedHub* found = this->hub(hub);
    return found ? found->unit(hardwareIdentifier) : nullptr;
}

SimulatedSupplyManager* SimulatedInstrument::supplyManager(quint8 hub) const
{
    const SimulatedHub* found = this->hub(hub);
    return found ? &found->supplyManager() : nullptr;
}

SimulatedSwitchBlock* SimulatedInstrument::switchBlock(quint8 hub, quint8 hardwareIdentifier) const
{
    const SimulatedHub* found = this->hub(hub);
    return found ? found->switchBlock(hardwareIdentifier) : nullptr;
}

SimulatedLhTransceiver* SimulatedInstrument::lhTransceiver(quint8 hub) const
{
    const SimulatedHub* found = this->hub(hub);
    return found ? found->lhTransceiver() : nullptr;
}

SimulatedReceiver* SimulatedInstrument::receiver(quint8 hardwareIdentifier) const
{
    return m_hubs.front()->receiver(hardwareIdentifier);
}

SimulatedTransmitterController* SimulatedInstrument::transmitterController() const
{
    return m_hubs.front()->transmitterController();
}

SimulatedTransmitter& SimulatedInstrument::transmitter() const
{
    return *m_hubs.front()->transmitter();
}

const QVector<SimulatedReceiver*>& SimulatedInstrument::receivers() const
{
    return m_hubs.front()->receivers();
}

void SimulatedInstrument::setReaction(quint8 hub, quint8 hardwareIdentifier, const SimulatedReaction& reaction)
{
    m_script.setReaction(hub, hardwareIdentifier, reaction);
}

void SimulatedInstrument::setReaction(quint8 hub, quint8 hardwareIdentifier, quint8 command,
                                      const SimulatedReaction& reaction)
{
    m_script.setReaction(hub, hardwareIdentifier, command, reaction);
}

void SimulatedInstrument::clearReactions()
{
    m_script.clear();
}

void SimulatedInstrument::setEnvironment(const std::shared_ptr<SimulatedEnvironment>& environment)
{
    m_environment = environment;
}

const std::shared_ptr<SimulatedEnvironment>& SimulatedInstrument::environment() const
{
    return m_environment;
}

SimulatedCircuit SimulatedInstrument::circuit() const
{
    SimulatedCircuit circuit;
    const SimulatedTransmitter& transmitter = this->transmitter();
    circuit.output = transmitter.output();
    circuit.voltageIndex = transmitter.voltageIndex();
    // The cast comes first so that the division is not an integer one, which would give 0 below
    // the highest index. Index 1024 of 2047 gives about 125061 mV.
    circuit.outputVoltage = double(transmitter.voltageIndex()) / Hardware::Transmitter::Property::MaxVoltageIndex
                            * double(Hardware::Transmitter::Limit::MaxVoltage);
    for (const quint8 identifier : Hardware::Switch::Property::HardwareIdentifiers) {
        const SimulatedSwitchBlock* block = switchBlock(0, identifier);
        if (!block)
            continue;
        for (const SwitchConnection& connection : block->appliedConnections()) {
            if (connection.row < SimulatedCircuit::Rows)
                circuit.rows[connection.row].append(connection.relay);
        }
    }
    // Both switch blocks may add relays to the same row, so sorting waits until both are read.
    // lowestRelay and highestRelay take the ends of the row and depend on it.
    for (QVector<quint8>& row : circuit.rows)
        std::sort(row.begin(), row.end());
    circuit.nanoseconds = m_clock.nsecsElapsed();
    return circuit;
}

SamplePacing SimulatedInstrument::samplePacing() const
{
    return m_samplePacing;
}

void SimulatedInstrument::setSamplePacing(SamplePacing pacing)
{
    m_samplePacing = pacing;
    // A burst already running at its rate goes out whole at the next tick.
}

// Only the message is sent: the supply manager's own state does not change, and no scripted
// reaction shapes or delays it. The same holds for injectTransmitterOff.
void SimulatedInstrument::injectSupplyManagerOff(quint8 reason)
{
    QByteArray payload;
    SimulatedPayload::appendByte(payload, Hardware::SupplyManager::Message::SMOff);
    SimulatedPayload::appendByte(payload, reason);
    injectFrame(QCanBusFrame(supplyManager(0)->frameIdentifier(), payload));
}

void SimulatedInstrument::injectTransmitterOff(quint8 reason)
{
    QByteArray payload;
    SimulatedPayload::appendByte(payload, Hardware::Transmitter::Message::TOff);
    SimulatedPayload::appendByte(payload, reason);
    injectFrame(QCanBusFrame(transmitter().frameIdentifier(), payload));
}

void SimulatedInstrument::injectFrame(const QCanBusFrame& frame)
{
    injectFrames({frame});
}

void SimulatedInstrument::injectFrames(const QVector<QCanBusFrame>& frames)
{
    // Even with no delay the frames wait for the event loop, and they arrive together as one
    // batch.
    deliver(frames, 0);
}

void SimulatedInstrument::setOpenFailure(bool fails)
{
    m_openFails = fails;
}

void SimulatedInstrument::setWriteFailure(const FramePredicate& matches, QCanBusDevice::CanBusError error,
                                          const QString& errorText)
{
    // The new failure replaces the previous one and stays in force until clearWriteFailure().
    m_writeFailure = WriteFailure{true, matches, error, errorText};
}

void SimulatedInstrument::clearWriteFailure()
{
    m_writeFailure = WriteFailure();
}

FrameRecorder& SimulatedInstrument::frameLog()
{
    return m_frameLog;
}

const FrameRecorder& SimulatedInstrument::frameLog() const
{
    return m_frameLog;
}

qint64 SimulatedInstrument::elapsed() const
{
    return m_clock.elapsed();
}

void SimulatedInstrument::carryOut(const QCanBusFrame& frame)
{
    // Remote requests and error frames mean nothing to the units.
    if (frame.frameType() != QCanBusFrame::DataFrame)
        return;
    if (frame.frameId() == AllReceivers) {
        broadcast(frame.payload());
        return;
    }
    // A frame identifier that belongs to no unit gets no answer, though the write itself has
    // succeeded, as on a bus where nobody listens.
    for (const auto& hub : m_hubs) {
        SimulatedUnit* addressee = hub->unitWithFrameIdentifier(frame.frameId());
        if (!addressee)
            continue;
        // The unit handles the command now and only its reply waits for the reaction's delay, so a
        // command written in the meantime reaches a unit that has already handled this one.
        const std::optional<SimulatedMessage> reply = addressee->receive(frame.payload());
        if (reply) {
            const quint8 command = SimulatedPayload::byteAt(frame.payload(), 0);
            send(m_script.reaction(addressee->hub(), addressee->hardwareIdentifier(), command), *reply);
        }
        return;
    }
}

void SimulatedInstrument::broadcast(const QByteArray& payload)
{
    namespace Command = Hardware::Receiver::Command;
    // Start and stop carry no command identifier.
    if (payload.size() == 3 && SimulatedPayload::byteAt(payload, 0) == Command::RStart) {
        // The count follows the command code, high byte first: 0x01 0x2C asks for 300 samples.
        const quint16 samples = SimulatedPayload::readBigEndian16(payload, 1);
        // The receivers share one start time, so those with equal rates stay in step.
        const qint64 now = m_clock.nsecsElapsed();
        for (SimulatedReceiver* receiver : receivers())
            receiver->start(samples, now);
        // All at once: the burst is taken now and queued behind the replies
        // written before it, so nothing about it depends on a clock.
        if (m_samplePacing == SamplePacing::AllAtOnce)
            sendDueSamples();
        else
            startSampling();
    } else if (payload.size() == 1 && SimulatedPayload::byteAt(payload, 0) == Command::RStop) {
        // The sample timer is left alone here; its next tick stops it once no receiver reports
        // that it is sampling.
        for (SimulatedReceiver* receiver : receivers())
            receiver->stop();
    }
}

void SimulatedInstrument::send(const SimulatedReaction& reaction, const SimulatedMessage& message)
{
    deliver(reaction.shape(message), reaction.delay());
}

void SimulatedInstrument::deliver(const QVector<QCanBusFrame>& frames, int delay)
{
    // A reaction may shape a message into no frames at all, which is how a unit stays silent.
    if (frames.isEmpty())
        return;
    // The lambda holds its own copy of the frames, as the caller's are gone by then. With this
    // object as context, the call is dropped if the instrument is destroyed first.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, frames] { deliverNow(frames); });
}

void SimulatedInstrument::deliverNow(const QVector<QCanBusFrame>& frames)
{
    // A closed device hears nothing.
    if (state() != QCanBusDevice::ConnectedState)
        return;
    // The log carries the time of delivery, after the delay, not the time at which the unit
    // answered.
    const qint64 time = elapsed();
    // Logging comes before queueing because enqueueReceivedFrames() emits framesReceived, and a
    // slot reading the log should already find these frames.
    for (const QCanBusFrame& frame : frames)
        m_frameLog.record(time, RecordedFrame::Direction::Delivered, frame);
    enqueueReceivedFrames(frames);
}

void SimulatedInstrument::startSampling()
{
    // The timer starts only if a receiver is really sampling, so a start that sets none going
    // causes no idle ticks.
    for (const SimulatedReceiver* receiver : receivers()) {
        if (receiver->sampling()) {
            m_sampleTimer.start(SampleTick);
            return;
        }
    }
}

void SimulatedInstrument::on_sampleTimerTimeout()
{
    sendDueSamples();
}

void SimulatedInstrument::sendDueSamples()
{
    // Each receiver is asked what is due at the same instant, so their counts do not drift apart
    // while the loop runs.
    const qint64 now = m_clock.nsecsElapsed();
    const QVector<SimulatedReceiver*>& sampling = receivers();
    QVector<int> due(sampling.size());
    int most = 0;
    for (int i = 0; i < sampling.size(); ++i) {
        due[i] = sampling[i]->samplesDue(now, m_samplePacing);
        most = qMax(most, due[i]);
    }
    // The receivers sample side by side, so their messages interleave; a late
    // receiver's go out in a batch of their own.
    QMap<int, QVector<QCanBusFrame>> batches;
    // The circuit is read once per call, so the samples sent together see the same relays, drive
    // and time. A burst sent all at once is thus measured at a single instant, and a contact that
    // changes with time stays constant throughout it.
    const SimulatedCircuit circuit = this->circuit();
    // Each round takes at most one sample per receiver. With 2, 2, 1 and 0 samples due, the first
    // round takes one from each of the first three and the second round one from each of the first
    // two.
    for (int round = 0; round < most; ++round) {
        for (int i = 0; i < sampling.size(); ++i) {
            if (round >= due[i])
                continue;
            SimulatedReceiver* receiver = sampling[i];
            // Samples have no command of their own to answer, so their reactions are looked up
            // under the start command. The lookup is repeated for each sample.
            const SimulatedReaction reaction = m_script.reaction(
                receiver->hub(), receiver->hardwareIdentifier(), Hardware::Receiver::Command::RStart);
            // The sample is taken before the reaction shapes it, so a message that is scripted to
            // vanish still uses up its sample.
            batches[reaction.delay()] += reaction.shape(receiver->takeSample(m_environment.get(), &circuit));
        }
    }
    // The map is ordered by delay, so the batches are scheduled from the shortest delay to the
    // longest, and frames with equal delays share one delivery.
    for (auto batch = batches.cbegin(); batch != batches.cend(); ++batch)
        deliver(batch.value(), batch.key());

    bool more = false;
    for (const SimulatedReceiver* receiver : sampling)
        more = more || receiver->sampling();
    // The timer keeps ticking until the last receiver has finished. When a burst goes out at once
    // the timer may not be running, and stopping it then does nothing.
    if (!more)
        m_sampleTimer.stop();
}
