#pragma once

#include "SimulatedUnit.h"

// LH transceiver of an electrode hub (hardware identifier 0xEF): carries the
// line on to the next hub. It only answers Ping and Firmware.
class SimulatedLhTransceiver : public SimulatedUnit
{
public:
    static constexpr quint8 HardwareIdentifier = 0xEF;
    static constexpr quint16 DefaultFirmware = 0x0503;

    explicit SimulatedLhTransceiver(quint8 hub);

protected:
    std::optional<SimulatedMessage> execute(const SimulatedCommand& command) override;
};
