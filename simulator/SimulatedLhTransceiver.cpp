/*
 * Returns no message for any command that reaches execute(), whatever its content.
 */
#include "SimulatedLhTransceiver.h"

SimulatedLhTransceiver::SimulatedLhTransceiver(quint8 hub)
    : SimulatedUnit(hub, HardwareIdentifier, DefaultFirmware)
{
}

std::optional<SimulatedMessage> SimulatedLhTransceiver::execute(const SimulatedCommand&)
{
    return std::nullopt;
}
