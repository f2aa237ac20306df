#pragma once

#include "SimulatedEnvironment.h"

#include <QMap>
#include <QSet>
#include <QtGlobal>

#include <array>

struct SimulatedCircuit;

// A laboratory jig plugged into the instrument's 34 line terminals in place of
// the field: line K is relay K of hub 0. The jig joins lines by resistances;
// the instrument's side is wired as on the field: while the transmitter
// drives, it holds row 0's lowest relay A at +V and its highest relay B at 0
// (TAB; TBA the reverse), an ideal source; receiver 4 reads the current from
// A into the jig, receiver 5 phi(row 1 low) - phi(row 1 high), 6
// phi(row 1 high) - phi(row 2 low), 7 phi(row 2 low) - phi(row 2 high). An
// input with an open terminal (an empty row, a line the jig leaves
// unconnected to the drive) reads 0, and so does everything while the
// transmitter is off. Readings carry no noise.
//
// A defect of the instrument's own side may come with the jig: a relay that
// never closes on a row, a receiver with a wrong gain (-1: its leads
// reversed). Units: mV, mA, ohm.
class SimulatedJig : public SimulatedEnvironment
{
public:
    static constexpr int Lines = 34;

    // A resistance between two lines, beside any joined before.
    void join(quint8 first, quint8 second, double ohms);
    // Takes every resistance off the line: a line broken inside the jig.
    void cut(quint8 line);

    void setStuckOpen(int row, quint8 relay);
    void setGain(quint8 receiver, double gain);

    double reading(quint8 receiver, const SimulatedCircuit& circuit) override;

    // The line potentials the drive sets, NaN for a line it does not reach,
    // and the current it drives from A; what reading() builds on, for jigs
    // that wire the instrument's side otherwise.
    struct Solution
    {
        bool driving = false;
        double milliamperes = 0.0;
        std::array<double, Lines> potentials{};
    };
    Solution solve(const SimulatedCircuit& circuit) const;

    // The circuit with the instrument's defects applied.
    SimulatedCircuit seen(const SimulatedCircuit& circuit) const;

private:
    // Between every two lines, in siemens; 0 where the jig joins nothing.
    std::array<std::array<double, Lines>, Lines> m_conductances{};
    std::array<QSet<quint8>, 3> m_stuckOpen;
    QMap<quint8, double> m_gains;
};
