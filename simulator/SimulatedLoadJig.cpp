/*
 * Joins the same two lines that it names to SimulatedFedJig.
 */
#include "SimulatedLoadJig.h"

SimulatedLoadJig::SimulatedLoadJig()
    : SimulatedFedJig(Feed, Back)
{
    join(Feed, Back, LoadResistance);
}
