/*
 * Switches the units off over the bus and keeps the current step for state() to read. On hub 0 the
 * order is transmitter, switches, receivers; the first step to fail resets that hub's supply
 * manager and ends the chain. The switches of the other hubs follow in either case. With the tool
 * board on, only two stop commands go out and no reply is awaited.
 */
#include "server/CrashThread.h"

#include "bus/Assistant.h"
#include "messages/Hubs.h"
#include "model/Hardware.h"
#include "model/ToolBoard.h"


namespace {
constexpr quint8 RecoveryCommandIdentifier = 0xFF;
constexpr int Tries = 3;
constexpr unsigned long RetryPause = 10;
constexpr quint16 ReplyTimeout = 15;
constexpr quint8 AllReceivers = 0xFF;
} // namespace

CrashThread::CrashThread(QObject* parent)
    : Thread(parent)
{
}

QString CrashThread::state()
{
    State state;
    {
        // Only the copy needs the lock; the text is looked up after its release.
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        state = m_state;
    }
    switch (state) {
    case SwitchingOffTransmitter: return tr("Trying to switch off the transmitter...");
    case SwitchingOffTransmitterController: return tr("Trying to switch off the transmitter controller...");
    case SwitchingOffSwitches: return tr("Trying to switch off the switches...");
    case SwitchingOffReceivers: return tr("Trying to switch off the receivers...");
    case SwitchingOffSupply: return tr("Trying to switch off the supply...");
    default: return tr("Mining bitcoin...");
    }
}

void CrashThread::setState(State state)
{
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    m_state = state;
}

void CrashThread::run()
{
    if (ToolBoard::on()) {
        sendCommand(0, 1, Hardware::Transmitter::Command::TStop, RecoveryCommandIdentifier, QByteArray());
        sendCommand(0, AllReceivers, Hardware::Receiver::Command::RStop, QByteArray());
    } else {
        // A failed step has already reset hub 0, so the chain stops there: without the
        // transmitter's reply, neither switches nor receivers are tried.
        if (transmitter() && transmitterController() && switches())
            receivers();
        externalSwitches();
        setState(Idle);
    }
    markRunEnd();
}

bool CrashThread::exchange(quint8 hub, quint8 hardwareIdentifier, quint8 command, quint8 reply)
{
    // A command that cannot be sent uses up a try like a missing reply. The pause follows the last
    // try too: a failure adds 3 * 10 = 30 ms.
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (sendCommand(hub, hardwareIdentifier, command, RecoveryCommandIdentifier, QByteArray())
            && waitMessage(hub, hardwareIdentifier, reply, RecoveryCommandIdentifier, ReplyTimeout))
            return true;
        msleep(RetryPause);
    }
    return false;
}

// A try covers two commands, so if the discharge cannot be sent, the next try begins with the stop
// again. No reply to the discharge is awaited.
bool CrashThread::transmitter()
{
    setState(SwitchingOffTransmitter);
    for (int attempt = 0; attempt < Tries; ++attempt) {
        // The discharge goes out only once the stop is acknowledged.
        if (sendCommand(0, 1, Hardware::Transmitter::Command::TStop, RecoveryCommandIdentifier, QByteArray())
            && waitMessage(0, 1, Hardware::Transmitter::Message::ReTStop, RecoveryCommandIdentifier, ReplyTimeout)
            && sendCommand(0, 1, Hardware::Transmitter::Command::TDischarge, RecoveryCommandIdentifier, QByteArray()))
            return true;
        msleep(RetryPause);
    }
    reset(0);
    return false;
}

bool CrashThread::transmitterController()
{
    // This model has no transmitter controller to switch off.
    return true;
}

bool CrashThread::switches()
{
    setState(SwitchingOffSwitches);
    if (s(0, 2) && s(0, 3))
        return true;
    reset(0);
    return false;
}

bool CrashThread::receivers()
{
    setState(SwitchingOffReceivers);
    if (!sendCommand(0, AllReceivers, Hardware::Receiver::Command::RStop, QByteArray())) {
        reset(0);
        return false;
    }
    // No reply to the broadcast stop is awaited; the pings check that the receivers still answer.
    for (const quint8 receiver : Assistant::receiversHardwareIdentifiers()) {
        if (!r(receiver)) {
            reset(0);
            return false;
        }
    }
    return true;
}

void CrashThread::externalSwitches()
{
    setState(SwitchingOffSwitches);
    // Hub 0 had its turn in run(): with hubs() at 3 the loop visits 1 and 2, with 1 none.
    for (int hub = 1; hub < int(Hubs::instance()->hubs()); ++hub) {
        if (!(s(quint8(hub), 2) && s(quint8(hub), 3)))
            reset(quint8(hub));
    }
}

bool CrashThread::s(quint8 hub, quint8 hardwareIdentifier)
{
    return exchange(hub, hardwareIdentifier, Hardware::Switch::Command::SReset, Hardware::Switch::Message::ReSReset);
}

bool CrashThread::r(quint8 hardwareIdentifier)
{
    return exchange(0, hardwareIdentifier, Hardware::General::Command::Ping, Hardware::General::Message::RePing);
}

void CrashThread::reset(quint8 hub)
{
    setState(SwitchingOffSupply);
    if (hub == 0)
        msleep(100);
    // The 5 s pause follows only an acknowledged reset; after three failed tries the sequence goes
    // on at once.
    if (exchange(hub, 0, Hardware::SupplyManager::Command::SMReset, Hardware::SupplyManager::Message::ReSMReset))
        msleep(5000);
}
