/*
 * Keeps the transmitter's state as plain fields that execute() changes command by command: voltage
 * index, output direction, the stopped and discharged flags, and a register word. No order between
 * commands is enforced, so TAB is accepted without an earlier TSet. A wrong argument count leaves
 * the switch before any field is touched, and no reply is sent.
 */
#include "SimulatedTransmitter.h"

#include "SimulatedPayload.h"
#include "model/Hardware.h"

namespace Command = Hardware::Transmitter::Command;
namespace Message = Hardware::Transmitter::Message;

SimulatedTransmitter::SimulatedTransmitter()
    : SimulatedUnit(0, 1, DefaultFirmware)
{
}

void SimulatedTransmitter::setRegisterWord(quint16 word)
{
    m_registerWord = word;
}

void SimulatedTransmitter::setSetStatus(quint8 status)
{
    m_setStatus = status;
}

void SimulatedTransmitter::powerUp()
{
    // The register word and the status byte for ReTSet are not reset here, so values set earlier
    // survive a power cycle.
    m_voltageIndex = 0;
    m_output = Output::Off;
    m_stopped = true;
    m_discharged = true;
}

std::optional<SimulatedMessage> SimulatedTransmitter::execute(const SimulatedCommand& command)
{
    const int arguments = command.arguments.size();
    switch (command.code) {
    case Command::TSet:
        if (arguments != 2)
            break;
        m_voltageIndex = SimulatedPayload::readBigEndian16(command.arguments, 0);
        // Setting an index already counts as charging the output, though it stays stopped until
        // TAB or TBA.
        m_discharged = false;
        return reply(Message::ReTSet, command, QByteArray(1, char(m_setStatus)));
    case Command::TAB:
    case Command::TBA:
        if (arguments != 0)
            break;
        m_output = command.code == Command::TAB ? Output::AToB : Output::BToA;
        m_stopped = false;
        m_discharged = false;
        return reply(command.code == Command::TAB ? Message::ReTAB : Message::ReTBA, command);
    case Command::TDischarge:
        if (arguments != 0)
            break;
        m_discharged = true;
        return reply(Message::ReTDischarge, command);
    case Command::TStop:
        if (arguments != 0)
            break;
        // Stopping does not discharge: m_discharged stays false until TDischarge or a power-up.
        m_output = Output::Off;
        m_stopped = true;
        return reply(Message::ReTStop, command);
    case Command::TRead:
        if (arguments != 0)
            break;
        return reply(Message::ReTRead, command, SimulatedPayload::bigEndian16(m_registerWord));
    case Command::TWrite:
        if (arguments != 2)
            break;
        m_registerWord = SimulatedPayload::readBigEndian16(command.arguments, 0);
        return reply(Message::ReTWrite, command);
    default:
        break;
    }
    return std::nullopt;
}
