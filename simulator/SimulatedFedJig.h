#pragma once

#include "SimulatedJig.h"

// A jig with the transmitter's output plugged straight into it: while the
// transmitter drives, its A lead holds the feed line and its B lead the
// return line, whatever relays row 0 closes (the other rows' relays still
// decide what the input receivers see). The feed, the lower of the two, may
// be a line the test never closes a relay on, standing for a terminal of
// the jig's own.
class SimulatedFedJig : public SimulatedJig
{
public:
    SimulatedFedJig(quint8 feed, quint8 back);

    double reading(quint8 receiver, const SimulatedCircuit& circuit) override;

private:
    quint8 m_feed;
    quint8 m_back;
};
