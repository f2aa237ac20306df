/*
 * Turns a finished message into the frames that go out, intact or with one chosen fault. A factory
 * fixes the kind and the delay, and shape() applies the kind to its own copy, so the caller's
 * message stays as it was. The delay is only carried along: shape() gives a late answer the same
 * frames as a normal one.
 */
#include "SimulatedReaction.h"

#include <QtGlobal>

SimulatedReaction::SimulatedReaction(Kind kind, int delay)
    : m_kind(kind), m_delay(delay)
{
}

SimulatedReaction SimulatedReaction::answer()
{
    return SimulatedReaction(Kind::Answer, 0);
}

SimulatedReaction SimulatedReaction::silent()
{
    return SimulatedReaction(Kind::Silent, 0);
}

SimulatedReaction SimulatedReaction::late(int milliseconds)
{
    // A negative delay is stored as 0, so late(-5) has no wait.
    return SimulatedReaction(Kind::Late, qMax(0, milliseconds));
}

SimulatedReaction SimulatedReaction::wrongCommandIdentifier()
{
    return SimulatedReaction(Kind::WrongCommandIdentifier, 0);
}

SimulatedReaction SimulatedReaction::wrongMessageCode()
{
    return SimulatedReaction(Kind::WrongMessageCode, 0);
}

SimulatedReaction SimulatedReaction::oneByteTooMany()
{
    return SimulatedReaction(Kind::OneByteTooMany, 0);
}

SimulatedReaction SimulatedReaction::oneByteTooFew()
{
    return SimulatedReaction(Kind::OneByteTooFew, 0);
}

SimulatedReaction SimulatedReaction::duplicate()
{
    return SimulatedReaction(Kind::Duplicate, 0);
}

QVector<QCanBusFrame> SimulatedReaction::shape(const SimulatedMessage& message) const
{
    SimulatedMessage sent = message;
    switch (m_kind) {
    case Kind::Answer:
    case Kind::Late:
        break;
    case Kind::Silent:
        return {};
    // The sum is cut to one byte, so identifier 255 becomes 0 and still differs from the true one.
    case Kind::WrongCommandIdentifier:
        // A message without identifier (a sample) has nothing to get wrong.
        sent.commandIdentifier = quint8(sent.commandIdentifier + 1);
        break;
    case Kind::WrongMessageCode:
        // Bit 7 set lies outside every unit group, so it can never match.
        sent.code = quint8(sent.code ^ 0x80);
        break;
    case Kind::OneByteTooMany:
        sent.data.append(char(0));
        break;
    case Kind::OneByteTooFew: {
        // A bare acknowledgement loses its echoed identifier instead.
        QByteArray payload = sent.payload();
        // The cut is made on the built payload, since data alone may have no byte to lose.
        payload.chop(1);
        return {QCanBusFrame(sent.frameIdentifier, payload)};
    }
    case Kind::Duplicate:
        return {sent.toFrame(), sent.toFrame()};
    }
    return {sent.toFrame()};
}

bool SimulatedReaction::operator==(const SimulatedReaction& other) const
{
    return m_kind == other.m_kind && m_delay == other.m_delay;
}
