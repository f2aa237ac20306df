#include "SimulatedLoopJig.h"

SimulatedLoopJig::SimulatedLoopJig()
{
    for (quint8 line = FirstConductor; line < FirstConductor + Conductors; ++line)
        join(line, quint8(line + Conductors), ConductorResistance);
}
