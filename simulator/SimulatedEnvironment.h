#pragma once

#include <QtGlobal>

struct SimulatedCircuit;

// What the instrument's terminals are connected to: the ground under the
// electrode line, or a laboratory jig. The receivers ask it for every sample
// they take while no test has given them samples of their own.
class SimulatedEnvironment
{
public:
    virtual ~SimulatedEnvironment() = default;

    // What the receiver (hardware identifier 4: output current in mA; 5 to 7:
    // input voltage of channels 0 to 2 in mV) measures now, before its own
    // polarity swap and calibration factor.
    virtual double reading(quint8 receiver, const SimulatedCircuit& circuit) = 0;
};
