#pragma once

#include "SimulatedJig.h"

// The jig of the panel connector test (test 11): neighbouring lines joined
// by 1 kohm, except the pairs 1 - 2 and 31 - 32, whose two connectors are
// wired in parallel: 500 ohm.
class SimulatedConnectorJig : public SimulatedJig
{
public:
    static constexpr double ConnectorResistance = 1000.0;
    static constexpr quint8 FirstDoubled = 1;
    static constexpr quint8 LastDoubled = 31;

    SimulatedConnectorJig();
};
