#pragma once

#include "SimulatedFedJig.h"

// The jig of the receiver calibration test (test 13): the transmitter's
// output through a series resistance into the 47 ohm reference between lines
// 0 and 33, which rows 1 and 2 connect to the input receivers. The series
// resistance keeps the reference's voltage inside the receivers' 20 V and
// the current inside receiver 4's range at every voltage index.
class SimulatedCalibrationJig : public SimulatedFedJig
{
public:
    static constexpr quint8 Feed = 1;
    static constexpr quint8 Low = 0;
    static constexpr quint8 High = 33;
    static constexpr double SeriesResistance = 600.0;
    static constexpr double ReferenceResistance = 47.0;

    SimulatedCalibrationJig();
};
