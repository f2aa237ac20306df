#pragma once

#include "SimulatedJig.h"

// The jig of the relay walks (tests 9 and 12): every two neighbouring lines
// joined by 1 kohm, so that the transmitter drives a current through any two
// adjacent relays and the voltage between them reaches the receivers that
// the same relays connect on rows 1 and 2.
class SimulatedSwitchJig : public SimulatedJig
{
public:
    static constexpr double LinkResistance = 1000.0;

    SimulatedSwitchJig();
};
