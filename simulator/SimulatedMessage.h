#pragma once

#include <QByteArray>
#include <QCanBusFrame>
#include <QtGlobal>

// A message a unit puts on the bus: its own frame identifier, the message
// code, for replies the echoed command identifier, then the data bytes.
struct SimulatedMessage
{
    quint32 frameIdentifier = 0;
    quint8 code = 0;
    bool hasCommandIdentifier = true;
    quint8 commandIdentifier = 0;
    QByteArray data;

    QByteArray payload() const;
    QCanBusFrame toFrame() const;
};
