/*
 * Models a switch block as two sets of row and relay pairs: one being configured, one closed. SCfg
 * adds to the pending set, SApply copies it over the applied set, SOff takes a row out of both,
 * and SReset or a power-up empties both. The relay range is fixed at construction from the
 * hardware identifier, and execute() gives no reply and changes nothing when a command breaks its
 * checks.
 */
#include "SimulatedSwitchBlock.h"

#include "SimulatedPayload.h"
#include "model/Hardware.h"

namespace Command = Hardware::Switch::Command;
namespace Message = Hardware::Switch::Message;
namespace Property = Hardware::Switch::Property;

namespace {
// Block index of a switch's hardware identifier; unknown identifiers get the
// first block's relays.
int blockOf(quint8 hardwareIdentifier)
{
    for (size_t block = 0; block < Property::HardwareIdentifiers.size(); ++block) {
        if (Property::HardwareIdentifiers[block] == hardwareIdentifier)
            return int(block);
    }
    return 0;
}
} // namespace

SimulatedSwitchBlock::SimulatedSwitchBlock(quint8 hub, quint8 hardwareIdentifier)
    : SimulatedUnit(hub, hardwareIdentifier, DefaultFirmware),
      m_firstRelay(Property::FirstRelays[size_t(blockOf(hardwareIdentifier))]),
      m_lastRelay(Property::LastRelays[size_t(blockOf(hardwareIdentifier))])
{
}

QVector<SwitchConnection> SimulatedSwitchBlock::pendingConnections() const
{
    return toVector(m_pending);
}

QVector<SwitchConnection> SimulatedSwitchBlock::appliedConnections() const
{
    return toVector(m_applied);
}

// Looks at the applied set alone, so a configured connection does not count until SApply.
bool SimulatedSwitchBlock::connected(quint8 row, quint8 relay) const
{
    return m_applied.count({row, relay}) > 0;
}

void SimulatedSwitchBlock::powerUp()
{
    m_pending.clear();
    m_applied.clear();
}

std::optional<SimulatedMessage> SimulatedSwitchBlock::execute(const SimulatedCommand& command)
{
    const int arguments = command.arguments.size();
    switch (command.code) {
    case Command::SCfg: {
        if (arguments != 2)
            break;
        const quint8 row = SimulatedPayload::byteAt(command.arguments, 0);
        const quint8 relay = SimulatedPayload::byteAt(command.arguments, 1);
        // A relay of the other block, or a row that does not exist, is not ours to close.
        if (row >= Property::Rows || relay < m_firstRelay || relay > m_lastRelay)
            break;
        // A set holds a pair once, so configuring the same connection again changes nothing but is
        // still answered.
        m_pending.insert({row, relay});
        return reply(Message::ReSCfg, command);
    }
    case Command::SApply:
        if (arguments != 0)
            break;
        // A copy, so the pending set survives: SCfg [0, 3], SApply, SCfg [1, 4], SApply leaves
        // both connections closed.
        m_applied = m_pending;
        return reply(Message::ReSApply, command);
    case Command::SReset:
        if (arguments != 0)
            break;
        m_pending.clear();
        m_applied.clear();
        return reply(Message::ReSReset, command);
    case Command::SOff: {
        if (arguments != 1)
            break;
        const quint8 row = SimulatedPayload::byteAt(command.arguments, 0);
        if (row >= Property::Rows)
            break;
        // The row must leave the pending set too, or the next SApply would close it again.
        removeRow(m_pending, row);
        removeRow(m_applied, row);
        return reply(Message::ReSOff, command);
    }
    default:
        break;
    }
    return std::nullopt;
}

QVector<SwitchConnection> SimulatedSwitchBlock::toVector(const Connections& connections)
{
    QVector<SwitchConnection> result;
    for (const auto& connection : connections)
        result.append(SwitchConnection{connection.first, connection.second});
    return result;
}

void SimulatedSwitchBlock::removeRow(Connections& connections, quint8 row)
{
    // erase() invalidates its iterator and returns the next one, so the loop advances by hand only
    // when it keeps an entry.
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->first == row)
            it = connections.erase(it);
        else
            ++it;
    }
}
