#pragma once

#include "SimulatedJig.h"

// The jig of the insulation test (test 7): a sound cable, every line
// insulated from its neighbours by 200 Mohm, so that any two relays see far
// more than the 1 Mohm an insulation must hold.
class SimulatedInsulationJig : public SimulatedJig
{
public:
    static constexpr double InsulationResistance = 2.0e8;

    SimulatedInsulationJig();
};
