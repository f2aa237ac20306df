#pragma once

#include "SimulatedFedJig.h"

// The jig of the transmitter test (test 17): a 1 kohm load across the
// transmitter's output, which draws at most 250 mA at the highest index.
class SimulatedLoadJig : public SimulatedFedJig
{
public:
    static constexpr quint8 Feed = 0;
    static constexpr quint8 Back = 33;
    static constexpr double LoadResistance = 1000.0;

    SimulatedLoadJig();
};
