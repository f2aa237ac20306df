/*
 * Answers the controller's own four commands and hands every other command that reaches execute()
 * to the voltage reading, a receiver held as a member. A case that returns has handled its
 * command; a break, which a wrong argument count also takes, leads to the reading.
 */
#include "SimulatedTransmitterController.h"

#include "SimulatedPayload.h"
#include "model/Hardware.h"

namespace Command = Hardware::TransmitterController::Command;
namespace Message = Hardware::TransmitterController::Message;

SimulatedTransmitterController::SimulatedTransmitterController()
    : SimulatedUnit(0, HardwareIdentifier, DefaultFirmware), m_voltageReading(HardwareIdentifier)
{
}

void SimulatedTransmitterController::setSetStatus(quint8 status)
{
    m_setStatus = status;
}

void SimulatedTransmitterController::powerUp()
{
    // The set status is kept across a power cycle; only setSetStatus() changes it.
    m_on = false;
    m_output = Output::Off;
    m_voltageReading.powerUp();
}

std::optional<SimulatedMessage> SimulatedTransmitterController::execute(const SimulatedCommand& command)
{
    const int arguments = command.arguments.size();
    switch (command.code) {
    case Command::TCSet:
        if (arguments != 1)
            break;
        // Any non-zero byte means on, 0x02 as well as 0x01. The direction stays as it was, and
        // TCAB and TCBA in turn do not look at m_on.
        m_on = SimulatedPayload::byteAt(command.arguments, 0) != 0;
        return reply(Message::ReTCSet, command, QByteArray(1, char(m_setStatus)));
    case Command::TCAB:
        if (arguments != 0)
            break;
        m_output = Output::AToB;
        return reply(Message::ReTCAB, command);
    case Command::TCBA:
        if (arguments != 0)
            break;
        m_output = Output::BToA;
        return reply(Message::ReTCBA, command);
    case Command::TCStop:
        if (arguments != 0)
            break;
        m_output = Output::Off;
        return reply(Message::ReTCStop, command);
    default:
        break;
    }
    // The reading shares the address, so its replies come from 0xEF too.
    QByteArray payload;
    // receive() takes a whole payload, so code and identifier go back in front of the arguments.
    SimulatedPayload::appendByte(payload, command.code);
    SimulatedPayload::appendByte(payload, command.commandIdentifier);
    return m_voltageReading.receive(payload + command.arguments);
}
