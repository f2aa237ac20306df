#pragma once

#include "SimulatedMessage.h"

#include <QCanBusFrame>
#include <QVector>

// How a unit's answer reaches the bus: as it should, or with one of the
// faults a real line shows. The unit has carried out the command either way;
// the reaction only shapes what goes back.
class SimulatedReaction
{
public:
    enum class Kind {
        Answer,
        Silent,
        Late,
        WrongCommandIdentifier,
        WrongMessageCode,
        OneByteTooMany,
        OneByteTooFew,
        Duplicate
    };

    SimulatedReaction() = default;

    static SimulatedReaction answer();
    static SimulatedReaction silent();
    static SimulatedReaction late(int milliseconds);
    static SimulatedReaction wrongCommandIdentifier();
    static SimulatedReaction wrongMessageCode();
    static SimulatedReaction oneByteTooMany();
    static SimulatedReaction oneByteTooFew();
    static SimulatedReaction duplicate();

    Kind kind() const { return m_kind; }
    // How long after the command the frames go out, in ms.
    int delay() const { return m_delay; }

    // The frames that go out for the message (none when silent).
    QVector<QCanBusFrame> shape(const SimulatedMessage& message) const;

    bool operator==(const SimulatedReaction& other) const;

private:
    SimulatedReaction(Kind kind, int delay);

    Kind m_kind = Kind::Answer;
    int m_delay = 0;
};
