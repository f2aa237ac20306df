#include "SimulatedFedJig.h"

#include "SimulatedCircuit.h"

SimulatedFedJig::SimulatedFedJig(quint8 feed, quint8 back)
    : m_feed(feed)
    , m_back(back)
{
}

double SimulatedFedJig::reading(quint8 receiver, const SimulatedCircuit& circuit)
{
    // The drive as if row 0 held exactly the two leads.
    SimulatedCircuit fed = circuit;
    fed.rows[0] = {m_feed, m_back};
    return SimulatedJig::reading(receiver, fed);
}
