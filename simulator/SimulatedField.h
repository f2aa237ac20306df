#pragma once

#include "SimulatedEnvironment.h"

#include <QMap>
#include <QSet>
#include <QtGlobal>

#include <functional>
#include <random>

class SimulatedInstrument;

// The ground under a straight electrode line: electrode K is relay K of hub 0,
// at x = K x spacing on the surface of a homogeneous half-space. Each
// electrode has a contact resistance to remote earth and a self potential; a
// broken electrode carries no current. Units: ohm m, m, ohm, mV, mA.
//
// While the transmitter drives (TAB: from row 0's lower relay A into the
// ground and out at its higher relay B; TBA the reverse; both reversed with
// the leads reversed), I = V / R_AB with
// R_AB = Rc_A + Rc_B - rho / (pi |x_A - x_B|), and the potential of an
// electrode P is rho I / (2 pi) (1 / |x_P - x_A| - 1 / |x_P - x_B|) + SP_P.
// Receiver 4 reads I; receiver 5 reads phi(row 1 low) - phi(row 1 high),
// 6 phi(row 1 high) - phi(row 2 low), 7 phi(row 2 low) - phi(row 2 high). Every
// sample carries seeded Gaussian noise relative to its value.
class SimulatedField : public SimulatedEnvironment
{
public:
    static constexpr int Electrodes = 34;
    static constexpr double DefaultResistivity = 100.0;
    static constexpr double DefaultSpacing = 1.0;
    static constexpr double DefaultContactResistance = 1000.0;
    static constexpr double DefaultNoise = 0.001;
    static constexpr quint32 DefaultSeed = 1;
    // Calibration factors the field's receivers carry: fine enough that a
    // reading's quantisation stays below the noise. mA and mV per count.
    static constexpr float OutputCurrentFactor = 0.0002f;
    static constexpr float InputVoltageFactor = 0.0025f;

    // A contact resistance that changes with time (a drying contact): ohm at
    // ns on the instrument's clock.
    using ContactCourse = std::function<double(qint64 nanoseconds)>;

    SimulatedField();

    double resistivity() const;
    void setResistivity(double ohmMetres);
    double spacing() const;
    void setSpacing(double metres);
    // Of every electrode without a value of its own.
    void setContactResistance(double ohms);
    void setContactResistanceOf(quint8 electrode, double ohms);
    void setContactCourseOf(quint8 electrode, const ContactCourse& course);
    double contactResistanceOf(quint8 electrode, qint64 nanoseconds = 0) const;
    void setBroken(quint8 electrode, bool broken = true);
    bool broken(quint8 electrode) const;
    // Default 10 + 2 K mV.
    void setSelfPotentialOf(quint8 electrode, double millivolts);
    double selfPotentialOf(quint8 electrode) const;
    // Relative standard deviation of every sample; 0 for none.
    void setNoise(double fraction);
    void setSeed(quint32 seed);
    void setTransmitterReversed(bool reversed);

    // Noiseless values the receivers would read for a drive from A to B at
    // the given voltage, for tests and benchmarks to compare with.
    double currentOf(quint8 a, quint8 b, double millivolts, qint64 nanoseconds = 0) const;
    double potentialOf(quint8 electrode, quint8 a, quint8 b, double milliamperes) const;
    double resistanceOf(quint8 a, quint8 b, qint64 nanoseconds = 0) const;

    // Writes the field's calibration factors into the receivers' registers,
    // where the initialisation reads them.
    static void fitReceivers(SimulatedInstrument& instrument);

    double reading(quint8 receiver, const SimulatedCircuit& circuit) override;
};
