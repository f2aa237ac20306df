/*
 * Chains the lines in series; the last is not joined to the first.
 */
#include "SimulatedSwitchJig.h"

SimulatedSwitchJig::SimulatedSwitchJig()
{
    for (quint8 line = 0; line + 1 < Lines; ++line)
        join(line, quint8(line + 1), LinkResistance);
}
