#pragma once

#include "SimulatedCommand.h"
#include "SimulatedMessage.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// A hardware unit on the line. Every unit answers Ping with RePing and
// Firmware with its firmware word; what else it understands is its own.
// A command it does not understand, or one whose arguments have the wrong
// length, is ignored: no reply, no change.
class SimulatedUnit
{
public:
    SimulatedUnit(quint8 hub, quint8 hardwareIdentifier, quint16 firmware);
    virtual ~SimulatedUnit();

    SimulatedUnit(const SimulatedUnit&) = delete;
    SimulatedUnit& operator=(const SimulatedUnit&) = delete;

    quint8 hub() const { return m_hub; }
    quint8 hardwareIdentifier() const { return m_hardwareIdentifier; }
    // hub * 100 + hardware identifier.
    quint32 frameIdentifier() const;

    quint16 firmware() const { return m_firmware; }
    void setFirmware(quint16 firmware);

    // A command frame's payload addressed to this unit; the reply, if any.
    std::optional<SimulatedMessage> receive(const QByteArray& payload);

    // The hub's supply came back after a reset: what the unit does not keep
    // across a power cycle goes back to its state at switch-on.
    virtual void powerUp();

protected:
    // The unit's own commands (Ping and Firmware are handled here).
    virtual std::optional<SimulatedMessage> execute(const SimulatedCommand& command) = 0;

    SimulatedMessage reply(quint8 message, const SimulatedCommand& command,
                           const QByteArray& data = QByteArray()) const;

private:
    const quint8 m_hub;
    const quint8 m_hardwareIdentifier;
    quint16 m_firmware;
};
