/*
 * Puts a 600 ohm and 47 ohm divider between the feed and return lines.
 */
#include "SimulatedCalibrationJig.h"

SimulatedCalibrationJig::SimulatedCalibrationJig()
    : SimulatedFedJig(Feed, High)
{
    join(Feed, Low, SeriesResistance);
    join(Low, High, ReferenceResistance);
}
