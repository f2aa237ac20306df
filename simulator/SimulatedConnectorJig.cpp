/*
 * Chains the lines pair by pair, with a second join where two connectors run in parallel.
 */
#include "SimulatedConnectorJig.h"

SimulatedConnectorJig::SimulatedConnectorJig()
{
    for (quint8 line = 0; line + 1 < Lines; ++line) {
        join(line, quint8(line + 1), ConnectorResistance);
        if (line == FirstDoubled || line == LastDoubled)
            join(line, quint8(line + 1), ConnectorResistance);
    }
}
