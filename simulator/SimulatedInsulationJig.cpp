/*
 * Chains the 34 lines with 33 equal resistances, from 0 - 1 to 32 - 33.
 */
#include "SimulatedInsulationJig.h"

SimulatedInsulationJig::SimulatedInsulationJig()
{
    for (quint8 line = 0; line + 1 < Lines; ++line)
        join(line, quint8(line + 1), InsulationResistance);
}
