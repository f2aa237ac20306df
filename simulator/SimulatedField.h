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
// R_AB = Rc_A + Rc_B - rho / (pi |x_A - x_B|), kept at 0.001 ohm at least so
// that tiny contacts never drive an unbounded or reversed current, and the
// potential of an electrode P is
// rho I / (2 pi) (1 / |x_P - x_A| - 1 / |x_P - x_B|) + SP_P; at A and B the
// contact takes the place of the unbounded term, so that
// phi(A) - phi(B) = I R_AB + SP_A - SP_B. No current flows with fewer than two
// electrodes on row 0, with A or B broken, or while the transmitter is off.
// Receiver 4 reads I; receiver 5 reads phi(row 1 low) - phi(row 1 high),
// 6 phi(row 1 high) - phi(row 2 low), 7 phi(row 2 low) - phi(row 2 high) (a row
// with one electrode has it as both); an input with an open terminal (an
// empty row, a broken electrode) reads 0. Every sample carries seeded
// Gaussian noise relative to its value: v (1 + noise N(0, 1)).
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
    // the given voltage, for tests and benchmarks to compare with (leads as
    // they should be). A pair that carries no current (one electrode, a
    // broken one) has an infinite resistance.
    double currentOf(quint8 a, quint8 b, double millivolts, qint64 nanoseconds = 0) const;
    double potentialOf(quint8 electrode, quint8 a, quint8 b, double milliamperes, qint64 nanoseconds = 0) const;
    double resistanceOf(quint8 a, quint8 b, qint64 nanoseconds = 0) const;

    // Writes the field's calibration factors into the receivers' registers,
    // where the initialisation reads them.
    static void fitReceivers(SimulatedInstrument& instrument);

    double reading(quint8 receiver, const SimulatedCircuit& circuit) override;

private:
    // The current the transmitter drives now, positive from A to B.
    struct Drive
    {
        bool driving = false;
        quint8 a = 0;
        quint8 b = 0;
        double milliamperes = 0.0;
    };

    Drive driveOf(const SimulatedCircuit& circuit) const;
    // What a receiver's input between two relays reads; 0 while a terminal
    // is open (an empty row or a broken electrode).
    double inputVoltage(const SimulatedCircuit& circuit, int plusRow, bool plusHighest, int minusRow,
                        bool minusHighest, const Drive& drive) const;
    double noisy(double value);

    double m_resistivity = DefaultResistivity;
    double m_spacing = DefaultSpacing;
    double m_contactResistance = DefaultContactResistance;
    QMap<quint8, double> m_contactResistances;
    QMap<quint8, ContactCourse> m_contactCourses;
    QSet<quint8> m_broken;
    QMap<quint8, double> m_selfPotentials;
    double m_noise = DefaultNoise;
    bool m_transmitterReversed = false;
    std::mt19937 m_generator;
    std::normal_distribution<double> m_normal;
};
