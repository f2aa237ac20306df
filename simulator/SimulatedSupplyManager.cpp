/*
 * Simulates a supply manager that answers queries from values set beforehand. The setters decide
 * what the voltage, breaker and charge queries report, and execute() reads them when a command
 * arrives. Commands themselves change only the charge switch and the reset count, and a reset also
 * calls the handler if one was set.
 */
#include "SimulatedSupplyManager.h"

#include "SimulatedPayload.h"
#include "model/Hardware.h"

namespace Command = Hardware::SupplyManager::Command;
namespace Message = Hardware::SupplyManager::Message;

SimulatedSupplyManager::SimulatedSupplyManager(quint8 hub)
    : SimulatedUnit(hub, 0, DefaultFirmware)
{
}

void SimulatedSupplyManager::setExternalSupplyVoltage(quint16 millivolts)
{
    m_externalSupplyVoltage = millivolts;
}

void SimulatedSupplyManager::setInternalSupplyVoltage(quint16 millivolts)
{
    m_internalSupplyVoltage = millivolts;
}

void SimulatedSupplyManager::setCircuitBreakerClosed(bool closed)
{
    m_circuitBreakerClosed = closed;
}

void SimulatedSupplyManager::setBatteryCharge(bool charge)
{
    m_batteryCharge = charge;
}

void SimulatedSupplyManager::setResetHandler(const std::function<void()>& handler)
{
    m_resetHandler = handler;
}

// Only the charge switch falls back; the set voltages, breaker state and battery charge are kept.
void SimulatedSupplyManager::powerUp()
{
    m_chargeSwitch = false;
}

// Wrong argument counts and unknown codes leave the switch and give nullopt, as does SMFuse on a
// hub other than 0.
std::optional<SimulatedMessage> SimulatedSupplyManager::execute(const SimulatedCommand& command)
{
    const int arguments = command.arguments.size();
    switch (command.code) {
    case Command::SMExt:
        if (arguments != 0)
            break;
        return reply(Message::ReSMExt, command, SimulatedPayload::bigEndian16(m_externalSupplyVoltage));
    case Command::SMInt:
        if (arguments != 0)
            break;
        return reply(Message::ReSMInt, command, SimulatedPayload::bigEndian16(m_internalSupplyVoltage));
    case Command::SMReset: {
        if (arguments != 0)
            break;
        // The answer is built before the handler runs, so whatever the handler resets cannot alter
        // it.
        const SimulatedMessage answer = reply(Message::ReSMReset, command);
        ++m_resets;
        if (m_resetHandler)
            m_resetHandler();
        return answer;
    }
    case Command::SMFuse:
        // The electrode hubs have no breaker of their own.
        if (arguments != 0 || hub() != 0)
            break;
        return reply(Message::ReSMFuse, command, QByteArray(1, char(m_circuitBreakerClosed ? 1 : 0)));
    case Command::SMSetC:
        if (arguments != 1)
            break;
        m_chargeSwitch = SimulatedPayload::byteAt(command.arguments, 0) != 0;
        return reply(Message::ReSMSetC, command);
    case Command::SMGetC:
        if (arguments != 0)
            break;
        // Reports what setBatteryCharge() stored; SMSetC writes the switch and does not touch this
        // value.
        return reply(Message::ReSMGetC, command, QByteArray(1, char(m_batteryCharge ? 1 : 0)));
    default:
        break;
    }
    return std::nullopt;
}
