#pragma once

#include <QByteArray>
#include <QtGlobal>

// A command as a unit reads it off the bus: code, command identifier and the
// argument bytes that follow.
struct SimulatedCommand
{
    quint8 code = 0;
    quint8 commandIdentifier = 0;
    QByteArray arguments;
};
