/*
 * Talks to the supply manager of a hub and records its readings in the shared Sensors object.
 * smSupplyVoltage runs the whole sequence: it resets the hub's record, reads the external and
 * internal voltage, then the flags, and stores each value as soon as it is known.
 * readSupplyVoltage uses a hard exchange, so a missing reply ends the sequence, while
 * readSupplyFlag uses a soft one and carries on with true.
 */
#include "bus/UsualThread.h"

#include "bus/PayloadBytes.h"
#include "model/Hardware.h"
#include "model/Sensors.h"

namespace {
constexpr unsigned char SupplyManager = 0;
// Only the main unit's supply manager carries the circuit breaker.
constexpr unsigned char MainUnit = 0;
} // namespace

bool UsualThread::smCharge(unsigned char hub, bool on)
{
    // An empty buffer asks for a reply without data bytes. Since answered is dropped, true does
    // not prove that the unit confirmed the change.
    QByteArray reply;
    bool answered = false;
    return softExchange(hub, SupplyManager, Hardware::SupplyManager::Command::SMSetC,
                        PayloadBytes::bytes({quint8(on ? 1 : 0)}), Hardware::SupplyManager::Message::ReSMSetC,
                        Hardware::Property::SoftTimeout, reply, answered);
}

bool UsualThread::smReset(unsigned char hub)
{
    return hardExchange(hub, SupplyManager, Hardware::SupplyManager::Command::SMReset, QByteArray(),
                        Hardware::SupplyManager::Message::ReSMReset, Hardware::Property::SoftTimeout);
}

bool UsualThread::readSupplyVoltage(unsigned char hub, unsigned char command, unsigned char message, float& voltage)
{
    // Two data bytes are expected, high byte first: 2E E0 is 12000 and reads as 12000 mV.
    QByteArray reply(2, '\0');
    if (!hardExchange(hub, SupplyManager, command, QByteArray(), message, Hardware::Property::SoftTimeout, reply))
        return false;
    // mV, unscaled.
    voltage = float(PayloadBytes::readBigEndian16(reply, 0));
    return true;
}

bool UsualThread::readSupplyFlag(unsigned char hub, unsigned char command, unsigned char message, bool& flag)
{
    QByteArray reply(1, '\0');
    // Decides before the reply byte counts: silence gives true, a received 0 gives false and any
    // other received byte true.
    bool answered = false;
    if (!softExchange(hub, SupplyManager, command, QByteArray(), message, Hardware::Property::SoftTimeout, reply,
                      answered))
        return false;
    // A unit that keeps silent reads as the harmless state.
    flag = !answered || PayloadBytes::byteAt(reply, 0) != 0;
    return true;
}

bool UsualThread::smSupplyVoltage(unsigned char hub, float& externalSupplyVoltage, float& internalSupplyVoltage,
                                  bool& circuitBreaker, bool& batteryCharge)
{
    Sensors* const sensors = Sensors::instance();
    // Must precede the first store, as a later reset would discard readings of this pass.
    sensors->reset(hub);

    float external = 0.0f;
    if (!readSupplyVoltage(hub, Hardware::SupplyManager::Command::SMExt, Hardware::SupplyManager::Message::ReSMExt,
                           external))
        return false;
    sensors->setExternalSupplyVoltage(hub, external);

    float internal = 0.0f;
    if (!readSupplyVoltage(hub, Hardware::SupplyManager::Command::SMInt, Hardware::SupplyManager::Message::ReSMInt,
                           internal))
        return false;
    sensors->setInternalSupplyVoltage(hub, internal);

    // On other hubs this step is skipped and circuitBreaker is not written, so the caller's
    // variable keeps the value it had.
    if (hub == MainUnit) {
        bool closed = true;
        if (!readSupplyFlag(hub, Hardware::SupplyManager::Command::SMFuse, Hardware::SupplyManager::Message::ReSMFuse,
                            closed))
            return false;
        circuitBreaker = closed;
        sensors->setCircuitBreaker(MainUnit, closed);
    }

    bool charge = true;
    if (!readSupplyFlag(hub, Hardware::SupplyManager::Command::SMGetC, Hardware::SupplyManager::Message::ReSMGetC,
                        charge))
        return false;
    batteryCharge = charge;
    sensors->setBatteryCharge(hub, charge);

    // The caller gets the voltages only once every exchange has passed, whereas Sensors already
    // holds those read before a failure.
    externalSupplyVoltage = external;
    internalSupplyVoltage = internal;
    return true;
}
