/*
 * Carries out the bus sequences that the survey threads share. A measurement first runs
 * makeCheck() and makeInitAll(), then connectPotentialElectrodes(), which turns the channels into
 * pairs on two switch rows through rowPairs() and configures them. Steps return false at the first
 * failed bus call, and callers pass that on without trying the rest. Fixed waits after switching
 * are part of the sequences and let relays, sample rate and voltage settle.
 */
#include "procedures/survey/SurveyThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "messages/Hubs.h"
#include "model/Errors.h"
#include "model/Hardware.h"
#include "model/Settings.h"

namespace {

// The main unit is hub 0. Loops over the electrode hubs start at 1, while those that reset or
// apply switches start at 0 and include it.
constexpr unsigned char MainUnit = 0;
constexpr unsigned short SwitchSettle = 10;
constexpr unsigned short RateSettle = 100;
constexpr unsigned short VoltageSettle = 10;
constexpr unsigned short PulseStart = 40;
constexpr unsigned short AfterPulse = 20;

QString number(float value)
{
    return QString::number(double(value), 'g', 6);
}

// Gives hub and electrode as one word for diagnostics: hub 1 with electrode 12 becomes "1:12".
QString address(const HubElectrode& hubElectrode)
{
    return QStringLiteral("%1:%2").arg(uint(hubElectrode.hub())).arg(uint(hubElectrode.electrode()));
}

} // namespace

SurveyThread::SurveyThread(QObject* parent)
    : UsualThread(parent)
{
}

// metaObject() is virtual, so this yields the name of the derived class, for instance SpThread,
// provided that class has Q_OBJECT. Without the macro the name of its nearest base that has it
// would appear.
QString SurveyThread::className() const
{
    return QLatin1String(metaObject()->className());
}

// Key 0 gives 0 / 2 + 1 = 1 and key 2 gives 2 / 2 + 1 = 2. Row 0 never results; it belongs to the
// current.
unsigned char SurveyThread::rowOfKey(unsigned char key)
{
    return static_cast<unsigned char>(key / 2 + 1);
}

// A row key equals the even channel whose pair lies on that row, so the channel table serves here
// too: key 0 gives receiver 5 and key 2 gives receiver 7. The key is not checked against the
// table.
unsigned char SurveyThread::swapReceiverOfKey(unsigned char key)
{
    return Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers[key];
}

unsigned char SurveyThread::receiverOfChannel(unsigned char channel)
{
    return Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers[channel];
}

// Relies on QMap running through the channels in ascending order. Channels 0 (1:1, 1:2), 1 (1:2,
// 1:3) and 2 (1:3, 1:4) give key 0 (1:1, 1:2) and key 2 (1:3, 1:4). Channel 1 alone gives key 0
// (1:2, 1:2) and key 2 (1:3, 1:3), where equal halves mark a single electrode.
SurveyThread::RowPairs SurveyThread::rowPairs(const Channels& channels)
{
    RowPairs pairs;
    for (auto channel = channels.cbegin(); channel != channels.cend(); ++channel) {
        const unsigned char k = channel.key();
        const HubElectrode& m = channel.value().first;
        const HubElectrode& n = channel.value().second;
        if (k % 2 == 0) {
            // Replaces a single electrode that channel 1 may have left on key 2. Nothing is lost,
            // since validateElectrodeChain() has made sure that channel 1's N is this channel's M.
            pairs.insert(k, qMakePair(m, n));
            continue;
        }
        const unsigned char left = static_cast<unsigned char>(k - 1);
        const unsigned char right = static_cast<unsigned char>(k + 1);
        // With channel 0 present this writes the electrode that is already there, again thanks to
        // the chain check.
        if (pairs.contains(left))
            pairs[left].second = m;
        else
            pairs.insert(left, qMakePair(m, m));
        if (pairs.contains(right))
            pairs[right].first = n;
        else
            pairs.insert(right, qMakePair(n, n));
    }
    return pairs;
}

bool SurveyThread::refuse(const QString& diagnostic)
{
    m_error = Hardware::ServerSide::Error::InvalidTask() + QStringLiteral("\n") + diagnostic;
    return false;
}

// Looking at odd channels is enough, because of two neighbouring channels one is always odd. A
// missing neighbour is no error. Without this check rowPairs() would silently replace one of two
// differing electrodes, and a channel would be measured between the wrong points.
bool SurveyThread::validateElectrodeChain(const Channels& channels)
{
    for (auto channel = channels.cbegin(); channel != channels.cend(); ++channel) {
        const unsigned char k = channel.key();
        if (k % 2 == 0)
            continue;
        const HubElectrode& m = channel.value().first;
        const HubElectrode& n = channel.value().second;
        const auto left = channels.constFind(static_cast<unsigned char>(k - 1));
        // The end test must come first, as an iterator at the end has no value to read.
        if (left != channels.cend() && left.value().second != m)
            return refuse(QStringLiteral("%1::validateTask, channel == %2, leftN == %3, channelM == %4, leftN != channelM")
                              .arg(className())
                              .arg(uint(k))
                              .arg(address(left.value().second), address(m)));
        const auto right = channels.constFind(static_cast<unsigned char>(k + 1));
        if (right != channels.cend() && right.value().first != n)
            return refuse(QStringLiteral("%1::validateTask, channel == %2, rightM == %3, channelN == %4, rightM != channelN")
                              .arg(className())
                              .arg(uint(k))
                              .arg(address(right.value().first), address(n)));
    }
    return true;
}

// The main unit comes first; if it fails, no electrode hub is addressed.
bool SurveyThread::makeCheck()
{
    return checkHead() && checkHubs();
}

bool SurveyThread::checkHead()
{
    if (!hardResponse(MainUnit, Assistant::hardwareIdentifiers(MainUnit)) || !smCharge(MainUnit, true))
        return false;
    float external = 0.0f;
    float internal = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    if (!smSupplyVoltage(MainUnit, external, internal, circuitBreaker, batteryCharge))
        return false;
    const float minimum = Hardware::SupplyManager::Property::MinSupplyVoltage;
    // The external supply is judged first, so when both are low the report names the external one.
    // A voltage equal to the minimum passes.
    if (external < minimum) {
        m_error = Hardware::ServerSide::Error::LowExternalSupplyVoltage() + QStringLiteral("\n")
                  + QStringLiteral("%1::checkHead, extSupplyVoltage == %2, "
                                   "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
                        .arg(className(), number(external));
        return false;
    }
    if (internal < minimum) {
        m_error = Hardware::ServerSide::Error::LowInternalSupplyVoltage() + QStringLiteral("\n")
                  + QStringLiteral("%1::checkHead, intSupplyVoltage == %2, "
                                   "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
                        .arg(className(), number(internal));
        return false;
    }
    // True means that the breaker is closed; false is the tripped state.
    if (!circuitBreaker) {
        m_error = Hardware::ServerSide::Error::CircuitBreakerTripped() + QStringLiteral("\n")
                  + QStringLiteral("%1::checkHead, !circuitBreaker").arg(className());
        return false;
    }
    return true;
}

bool SurveyThread::checkHubs()
{
    // With only the main unit in use, hubs() is 1, the loop does not run and the check succeeds.
    // The counter is wider than a hub number, so it cannot wrap around at 255.
    for (unsigned int hub = 1; hub < Hubs::instance()->hubs(); ++hub) {
        if (!checkHub(static_cast<unsigned char>(hub)))
            return false;
    }
    return true;
}

bool SurveyThread::checkHub(unsigned char hub)
{
    if (!hardResponse(hub, Assistant::hardwareIdentifiers(hub)))
        return false;
    float external = 0.0f;
    float internal = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    if (!smSupplyVoltage(hub, external, internal, circuitBreaker, batteryCharge))
        return false;
    const float minimum = Hardware::SupplyManager::Property::MinSupplyVoltage;
    // Milder than checkHead(): a hub needs just one good supply. External 0 V with internal at the
    // minimum passes here, whereas the main unit would be refused. The breaker and charge states
    // are read along but not judged.
    if (external < minimum && internal < minimum) {
        m_error = Hardware::ServerSide::Error::LowExternalSupplyVoltage() + QStringLiteral("\n")
                  + QStringLiteral("%1::checkHub, hub == %2, extSupplyVoltage == %3, intSupplyVoltage == %4, "
                                   "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage && "
                                   "intSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
                        .arg(className())
                        .arg(uint(hub))
                        .arg(number(external), number(internal));
        return false;
    }
    return true;
}

// Used both before a measurement and after it. The receivers are switched off before their rate
// and swap are changed, and the switches are reset last.
bool SurveyThread::makeInitAll()
{
    const QSet<unsigned char>& receivers = Assistant::receiversHardwareIdentifiers();
    if (!rxSet(receivers, false) || !setSampleRate(receivers))
        return false;
    if (!rxSwap(receivers, false))
        return false;
    delay(SwitchSettle);
    return reset();
}

// Starts at hub 0 because the main unit has switches too. A hub that fails ends the loop, so the
// hubs after it are not reset.
bool SurveyThread::reset()
{
    for (unsigned int hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!swReset(static_cast<unsigned char>(hub)))
            return false;
    }
    return delay(SwitchSettle);
}

// Belongs after the last swConfigure() of a switching step, and goes to every hub, including those
// for which nothing was configured.
bool SurveyThread::apply()
{
    for (unsigned int hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        if (!swApply(static_cast<unsigned char>(hub)))
            return false;
    }
    return delay(SwitchSettle);
}

bool SurveyThread::setSampleRate(const QSet<unsigned char>& receivers)
{
    bool changed = false;
    if (!rxRate(receivers, Settings::instance()->sixtySamplesPerSecond(), changed))
        return false;
    // The wait is spent only after a real change, so repeated measurements at one rate do not lose
    // 100 ms each.
    if (changed)
        delay(RateSettle);
    return true;
}

bool SurveyThread::tctx(unsigned short voltageIndex)
{
    bool changed = false;
    if (!txSet(voltageIndex, changed))
        return false;
    if (changed)
        delay(VoltageSettle);
    return true;
}

// The current stays on while rxGet() waits for the burst, so every sample falls within the pulse.
// The discharge comes only after the current has been stopped.
bool SurveyThread::halfCycle(bool positive, unsigned short samples, ReceiversData& data)
{
    if (!(positive ? txPositive() : txNegative()))
        return false;
    // No sample is taken during the first 40 ms after the current is switched on.
    delay(PulseStart);
    if (!rxStart(samples) || !rxGet(data, Assistant::measurementTimeout(samples), true) || !txStop()
        || !txDischarge())
        return false;
    return delay(AfterPulse);
}

// Needs makeInitAll() beforehand: swaps are only ever set here, never cleared, so one left from an
// earlier task would remain. All rows are configured first and take effect together through
// apply().
bool SurveyThread::connectPotentialElectrodes(const Channels& channels)
{
    const RowPairs pairs = rowPairs(channels);
    for (auto pair = pairs.cbegin(); pair != pairs.cend(); ++pair) {
        const unsigned char row = rowOfKey(pair.key());
        const HubElectrode& first = pair.value().first;
        const HubElectrode& second = pair.value().second;
        if (!swConfigure(first.hub(), row, first.electrode()))
            return false;
        // Equal halves stand for a single electrode, which is configured once. Such a pair also
        // passes the tests below without a swap or a switch-off.
        if (second != first && !swConfigure(second.hub(), row, second.electrode()))
            return false;
        if (first.hub() == second.hub()) {
            // On one hub the relay numbers decide: first 1:5 with second 1:3 sets the swap on the
            // row's receiver, first 1:3 with second 1:5 does not. Pairs on two hubs are never
            // swapped; there each hub switches off one side of the row, BN on the first
            // electrode's hub and AM on the second's.
            if (second.electrode() < first.electrode() && !rxSwap(swapReceiverOfKey(pair.key()), true))
                return false;
        } else if (!swBNOff(first.hub(), row) || !swAMOff(second.hub(), row)) {
            return false;
        }
    }
    delay(SwitchSettle);
    return apply();
}
