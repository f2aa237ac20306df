#pragma once

#include "SimulatedJig.h"

// The jig of the cable integrity test (test 8): a cable plugged in with both
// ends, its conductor n on lines n and n + 16 (n from 1 to 16), so that the
// pulse between two neighbouring lines of the first end comes back on the
// same two lines of the other. A broken conductor is a cut line.
class SimulatedLoopJig : public SimulatedJig
{
public:
    static constexpr quint8 FirstConductor = 1;
    static constexpr quint8 Conductors = 16;
    static constexpr double ConductorResistance = 1.0;

    SimulatedLoopJig();
};
