/*
 * Shared front end of the simulated units: receive() splits a payload into code, command
 * identifier and arguments, answers Ping and Firmware itself and passes the rest to the subclass's
 * execute(). Both paths build their answers with reply(), which stamps the unit's frame identifier
 * on them.
 */
#include "SimulatedUnit.h"

#include "SimulatedPayload.h"
#include "model/Hardware.h"

SimulatedUnit::SimulatedUnit(quint8 hub, quint8 hardwareIdentifier, quint16 firmware)
    : m_hub(hub), m_hardwareIdentifier(hardwareIdentifier), m_firmware(firmware)
{
}

SimulatedUnit::~SimulatedUnit() = default;

quint32 SimulatedUnit::frameIdentifier() const
{
    // Hub 2 with hardware identifier 3 gives 203.
    return quint32(m_hub) * 100u + m_hardwareIdentifier;
}

void SimulatedUnit::setFirmware(quint16 firmware)
{
    m_firmware = firmware;
}

std::optional<SimulatedMessage> SimulatedUnit::receive(const QByteArray& payload)
{
    // Every command addressed to one unit carries a command identifier.
    if (payload.size() < 2)
        return std::nullopt;
    SimulatedCommand command;
    command.code = SimulatedPayload::byteAt(payload, 0);
    command.commandIdentifier = SimulatedPayload::byteAt(payload, 1);
    command.arguments = payload.mid(2);

    namespace General = Hardware::General;
    // Tested before execute(), so a subclass cannot redefine these two codes; with stray arguments
    // they are dropped here and not passed on.
    if (command.code == General::Command::Ping) {
        if (!command.arguments.isEmpty())
            return std::nullopt;
        return reply(General::Message::RePing, command);
    }
    if (command.code == General::Command::Firmware) {
        if (!command.arguments.isEmpty())
            return std::nullopt;
        return reply(General::Message::ReFirmware, command, SimulatedPayload::bigEndian16(m_firmware));
    }
    return execute(command);
}

void SimulatedUnit::powerUp()
{
}

SimulatedMessage SimulatedUnit::reply(quint8 message, const SimulatedCommand& command, const QByteArray& data) const
{
    SimulatedMessage answer;
    answer.frameIdentifier = frameIdentifier();
    answer.code = message;
    answer.hasCommandIdentifier = true;
    // The command's own identifier is echoed, which ties the answer to its command.
    answer.commandIdentifier = command.commandIdentifier;
    answer.data = data;
    return answer;
}
