/*
 * Drives receivers, switches, the transmitter and its controller through fixed sequences of bus
 * operations with waits in between. A test first asks the units it needs for a response, sets them
 * up where that is called for, then runs its loop or its single measurement. The first bus
 * operation that returns false ends the method before it writes to m_labReport, so the closing
 * setText or setSamples is reached only by a complete run. With zero cycles a loop is skipped and
 * the run still counts as complete.
 */
#include "procedures/service/LabThread.h"

#include "bus/Assistant.h"
#include "bus/ReceiversData.h"
#include "model/Hardware.h"

// Each test works one kind of unit on its own and judges nothing: it ends
// with "OK" (test 2 with its samples) unless a bus operation fails.

namespace {

// In ms, waited after each change of state: one on-and-off in moduleToggleTest takes at least 200
// ms, whatever the unit.
constexpr unsigned short ToggleStep = 100;
constexpr unsigned short GarlandSamples = 25;

} // namespace

// The response check, the switching off and the sampling rate are done once for the whole set;
// then each receiver gets a burst of its own. rxStart takes no identifier, so a receiver is
// switched on just before its burst and off right after it, or the next burst would find two of
// them on.
void LabThread::moduleReceiverGarlandTest()
{
    const QSet<unsigned char>& receivers = Assistant::inputVoltageReceiversHardwareIdentifiers();
    if (!hardResponse(MainUnit, receivers) || !rxSet(receivers, false) || !rateAndSettle(receivers))
        return;
    // Nothing reads the samples back, so no reply marks the end of a burst: the loop has to wait
    // out the whole measurement time before it switches the receiver off.
    const unsigned short burst = Assistant::measurementTimeout(GarlandSamples);
    // In ascending order, one at a time; the samples are left in the buffer.
    for (const unsigned char receiver : Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers) {
        if (!rxSet(receiver, true) || !rxStart(GarlandSamples) || !delay(burst) || !rxSet(receiver, false))
            return;
    }
    m_labReport.setText(m_ok);
}

// Records samples from one receiver while the others that answer are switched off. The tested
// receiver has to respond; the others need not. hz500 selects both the rate command and the
// matching timeout, so the two must change together.
void LabThread::moduleReceiverTest(uchar hardwareIdentifier, ushort samples, bool hz500, bool convert)
{
    // Only a Ping that cannot be written fails here; a silent receiver is
    // simply left alone.
    QSet<unsigned char> answering;
    if (!softResponse(MainUnit, Assistant::receiversHardwareIdentifiers(), answering))
        return;
    // Without this the switch-off below would include the receiver under test, which gets a check
    // of its own through hardResponse.
    answering.remove(hardwareIdentifier);

    ReceiversData data(hardwareIdentifier, samples);
    // At 500 samples per second a sample takes 2 ms: 300 samples give 300 * 2000 / 1000 = 600 ms,
    // plus SoftTimeout. The sum has to fit in 16 bits, so samples must stay below 32768 by at
    // least half of SoftTimeout.
    const unsigned short timeOut =
        hz500 ? static_cast<unsigned short>(static_cast<unsigned int>(samples * 2000 / 1000.0f)
                                            + Hardware::Property::SoftTimeout)
              : Assistant::measurementTimeout(samples);

    if (!hardResponse(MainUnit, hardwareIdentifier))
        return;
    if (!answering.isEmpty() && !rxSet(answering, false))
        return;
    if (!rxSet(hardwareIdentifier, true))
        return;
    if (hz500) {
        bool status = false;
        // The settling wait is spent only when rxRate500 hands back a true status.
        if (!rxRate500(hardwareIdentifier, status) || (status && !delay(RateSettle)))
            return;
    } else if (!rateAndSettle({hardwareIdentifier})) {
        return;
    }
    if (!rxStart(samples) || !rxGet(data, timeOut, convert))
        return;
    m_labReport.setSamples(data.receiverData(hardwareIdentifier));
}

// Works in stages: reset, configuration, then a single swApply for everything configured. rows
// lists the rows to turn off, rowsRelays the (row, relay) pairs to set; with both empty the apply
// still follows the reset.
void LabThread::moduleSwitchTest(uchar hub, uchar hardwareIdentifier, const QVector<QPair<uchar, uchar>>& rowsRelays,
                                 const QVector<uchar>& rows)
{
    if (!hardResponse(hub, hardwareIdentifier) || !swReset(hub, hardwareIdentifier))
        return;
    delay(SwitchSettle);
    for (const uchar row : rows) {
        if (!swOff(hub, hardwareIdentifier, row))
            return;
    }
    // The pairs come after the rows, so a row named in both lists gets its swOff first and its
    // relay afterwards.
    for (const QPair<uchar, uchar>& rowRelay : rowsRelays) {
        if (!swConfigure(hub, hardwareIdentifier, rowRelay.first, rowRelay.second))
            return;
    }
    // Left applied: the operator looks at the relays.
    if (!swApply(hub, hardwareIdentifier))
        return;
    delay(SwitchSettle);
    m_labReport.setText(m_ok);
}

void LabThread::moduleToggleTest(uchar hub, uchar hardwareIdentifier, ushort cycles)
{
    if (Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)) {
        if (!hardResponse(hub, hardwareIdentifier))
            return;
        for (ushort cycle = 0; cycle < cycles; ++cycle) {
            if (!rxSwap(hardwareIdentifier, true) || !delay(ToggleStep) || !rxSwap(hardwareIdentifier, false)
                || !delay(ToggleStep))
                return;
        }
    } else if (Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)) {
        // Index into the Offs, FirstRelays and LastRelays tables, which describe what this switch
        // can do.
        const unsigned char block = Assistant::switchHardwareIdentifierToBlock(hardwareIdentifier);
        if (!hardResponse(hub, hardwareIdentifier) || !swReset(hub, hardwareIdentifier))
            return;
        delay(SwitchSettle);
        // Shows the current configuration for one step and resets it for another, so that one
        // relay is released before the next is configured.
        const auto pulse = [this, hub, hardwareIdentifier] {
            return swApply(hub, hardwareIdentifier) && delay(ToggleStep) && swReset(hub, hardwareIdentifier)
                   && delay(ToggleStep);
        };
        for (ushort cycle = 0; cycle < cycles; ++cycle) {
            if (Hardware::Switch::Property::Offs[block]) {
                for (uchar row = 0; row < Hardware::Switch::Property::Rows; ++row) {
                    if (!swOff(hub, hardwareIdentifier, row))
                        return;
                }
                if (!pulse())
                    return;
            }
            // Both bounds are included: a block with relays 10 to 14 gives five pulses a cycle,
            // about one second of waiting. The counter is wider than uchar because a uchar could
            // never exceed a last relay of 255 and the loop would not end.
            for (uint relay = Hardware::Switch::Property::FirstRelays[block];
                 relay <= Hardware::Switch::Property::LastRelays[block]; ++relay) {
                for (uchar row = 0; row < Hardware::Switch::Property::Rows; ++row) {
                    if (!swConfigure(hub, hardwareIdentifier, row, static_cast<uchar>(relay)))
                        return;
                }
                if (!pulse())
                    return;
            }
        }
    } else if (hardwareIdentifier == TransmitterIdentifier) {
        if (!hardResponse(hub, TransmitterIdentifier))
            return;
        bool status = false;
        for (ushort cycle = 0; cycle < cycles; ++cycle) {
            // Each cycle closes at the minimum index, so a complete run leaves the transmitter
            // there.
            if (!txSet(Hardware::Transmitter::Property::MaxVoltageIndex, status) || !delay(ToggleStep)
                || !txSet(Hardware::Transmitter::Property::MinVoltageIndex, status) || !delay(ToggleStep))
                return;
        }
    } else if (hardwareIdentifier == TransmitterControllerIdentifier) {
        if (!hardResponse(hub, TransmitterControllerIdentifier))
            return;
        bool status = false;
        for (ushort cycle = 0; cycle < cycles; ++cycle) {
            if (!tcSet(true, status) || !delay(ToggleStep) || !tcSet(false, status) || !delay(ToggleStep))
                return;
        }
    } else {
        return;
    }
    m_labReport.setText(m_ok);
}

void LabThread::moduleTransmitterControllerTest(ushort pulse, ushort pause, ushort cycles)
{
    if (!hardResponse(MainUnit, TransmitterControllerIdentifier) || !switchControllerAndSettle(true))
        return;
    for (ushort cycle = 0; cycle < cycles; ++cycle) {
        // tcStop and the pause part the two polarities. With a pulse of 50 and a pause of 150 a
        // cycle waits 400 ms.
        if (!tcPositive() || !delay(pulse) || !tcStop() || !delay(pause) || !tcNegative() || !delay(pulse)
            || !tcStop() || !delay(pause))
            return;
    }
    if (!switchControllerAndSettle(false))
        return;
    m_labReport.setText(m_ok);
}

void LabThread::moduleTransmitterTest(ushort pulse, ushort pause, ushort voltageIndex, ushort cycles)
{
    if (!hardResponse(MainUnit, TransmitterIdentifier) || !setVoltageAndSettle(voltageIndex))
        return;
    for (ushort cycle = 0; cycle < cycles; ++cycle) {
        // Each pulse is stopped and then discharged before the pause, so the opposite polarity
        // starts from a discharged output. The voltage index is set once, ahead of the loop, and
        // serves all cycles.
        if (!txPositive() || !delay(pulse) || !txStop() || !txDischarge() || !delay(pause) || !txNegative()
            || !delay(pulse) || !txStop() || !txDischarge() || !delay(pause))
            return;
    }
    m_labReport.setText(m_ok);
}
