#pragma once

#include "SimulatedTransmitter.h"

#include <QVector>
#include <QtGlobal>

#include <array>

// What the main unit's outputs do at one instant: the transmitter's drive and
// the relays its switch blocks hold closed. It decides what the receivers
// read, whatever the terminals are connected to.
struct SimulatedCircuit
{
    static constexpr int Rows = 3;

    SimulatedTransmitter::Output output = SimulatedTransmitter::Output::Off;
    // Nominal output of the set voltage index: index / 2047 x 250000 mV.
    double outputVoltage = 0.0;
    quint16 voltageIndex = 0;
    // Relays of hub 0 closed onto each switch row, ascending.
    std::array<QVector<quint8>, Rows> rows;
    // The instrument's clock, ns since it was built.
    qint64 nanoseconds = 0;

    // The lowest and the highest relay of a row; false for an empty row.
    bool lowestRelay(int row, quint8& relay) const;
    bool highestRelay(int row, quint8& relay) const;
};
