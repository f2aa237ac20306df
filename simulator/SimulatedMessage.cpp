#include "SimulatedMessage.h"

#include "SimulatedPayload.h"

QByteArray SimulatedMessage::payload() const
{
    QByteArray bytes;
    SimulatedPayload::appendByte(bytes, code);
    if (hasCommandIdentifier)
        SimulatedPayload::appendByte(bytes, commandIdentifier);
    bytes.append(data);
    return bytes;
}

QCanBusFrame SimulatedMessage::toFrame() const
{
    // The frame picks the extended format by itself above 0x7FF.
    return QCanBusFrame(frameIdentifier, payload());
}
