/*
 * Keeps the chosen reactions in two hashes and looks them up per command. Setting one again for
 * the same key replaces the earlier one.
 */
#include "SimulatedScript.h"

void SimulatedScript::setReaction(quint8 hub, quint8 hardwareIdentifier, const SimulatedReaction& reaction)
{
    m_unitReactions.insert(unitKey(hub, hardwareIdentifier), reaction);
}

void SimulatedScript::setReaction(quint8 hub, quint8 hardwareIdentifier, quint8 command,
                                  const SimulatedReaction& reaction)
{
    m_commandReactions.insert(commandKey(hub, hardwareIdentifier, command), reaction);
}

void SimulatedScript::clear()
{
    m_unitReactions.clear();
    m_commandReactions.clear();
}

SimulatedReaction SimulatedScript::reaction(quint8 hub, quint8 hardwareIdentifier, quint8 command) const
{
    // The command's own entry wins even when it is a plain answer, so one command can still work
    // on an otherwise silent unit.
    const auto byCommand = m_commandReactions.constFind(commandKey(hub, hardwareIdentifier, command));
    if (byCommand != m_commandReactions.constEnd())
        return byCommand.value();
    return m_unitReactions.value(unitKey(hub, hardwareIdentifier), SimulatedReaction::answer());
}

quint32 SimulatedScript::unitKey(quint8 hub, quint8 hardwareIdentifier)
{
    return (quint32(hub) << 8) | hardwareIdentifier;
}

quint32 SimulatedScript::commandKey(quint8 hub, quint8 hardwareIdentifier, quint8 command)
{
    // Hub 1, unit 5 and hub 0, unit 1, command 5 both give 0x105, hence the separate hashes.
    return (unitKey(hub, hardwareIdentifier) << 8) | command;
}
