#pragma once

#include "SimulatedReaction.h"

#include <QHash>
#include <QtGlobal>

// The per-test faults: a reaction for a whole unit, or for one command code
// of a unit, which takes precedence.
class SimulatedScript
{
public:
    void setReaction(quint8 hub, quint8 hardwareIdentifier, const SimulatedReaction& reaction);
    void setReaction(quint8 hub, quint8 hardwareIdentifier, quint8 command, const SimulatedReaction& reaction);
    void clear();

    SimulatedReaction reaction(quint8 hub, quint8 hardwareIdentifier, quint8 command) const;

private:
    static quint32 unitKey(quint8 hub, quint8 hardwareIdentifier);
    static quint32 commandKey(quint8 hub, quint8 hardwareIdentifier, quint8 command);

    QHash<quint32, SimulatedReaction> m_unitReactions;
    QHash<quint32, SimulatedReaction> m_commandReactions;
};
