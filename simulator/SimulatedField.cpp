/*
 * Computes what the receivers measure over a homogeneous ground. A reading first turns the circuit
 * into a drive, that is electrodes A and B and the signed current between them, and then subtracts
 * the potentials of two input terminals under that drive and adds noise. The contact,
 * self-potential and broken-electrode settings are looked up afresh for each reading, so a change
 * shows in the next sample. Noise comes from one generator shared by the receivers, so a seeded
 * run repeats only if the readings are asked for in the same order.
 */
#include "SimulatedField.h"

#include "SimulatedCircuit.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"

#include <cmath>
#include <limits>

namespace {
constexpr double Pi = 3.14159265358979323846;
// Below this the ground would drive an unbounded (or, with a negative sum,
// reversed) current: tiny contacts close to each other only short the output.
constexpr double MinimumResistance = 0.001;
constexpr quint8 OutputCurrentReceiver = 4;
constexpr quint8 FirstInputVoltageReceiver = 5;
constexpr quint8 LastInputVoltageReceiver = 7;

bool validElectrode(quint8 electrode)
{
    return electrode < SimulatedField::Electrodes;
}
} // namespace

SimulatedField::SimulatedField()
    : m_generator(DefaultSeed)
{
}

double SimulatedField::resistivity() const
{
    return m_resistivity;
}

void SimulatedField::setResistivity(double ohmMetres)
{
    m_resistivity = ohmMetres;
}

double SimulatedField::spacing() const
{
    return m_spacing;
}

void SimulatedField::setSpacing(double metres)
{
    m_spacing = metres;
}

void SimulatedField::setContactResistance(double ohms)
{
    m_contactResistance = ohms;
}

void SimulatedField::setContactResistanceOf(quint8 electrode, double ohms)
{
    if (!validElectrode(electrode))
        return;
    // A fixed value has to remove the course, because contactResistanceOf looks at the courses
    // first and would go on hiding the new value.
    m_contactCourses.remove(electrode);
    m_contactResistances.insert(electrode, ohms);
}

void SimulatedField::setContactCourseOf(quint8 electrode, const ContactCourse& course)
{
    if (!validElectrode(electrode))
        return;
    // An empty function takes the course away; the electrode then falls back to its own fixed
    // value or, without one, to the common value.
    if (course)
        m_contactCourses.insert(electrode, course);
    else
        m_contactCourses.remove(electrode);
}

double SimulatedField::contactResistanceOf(quint8 electrode, qint64 nanoseconds) const
{
    const auto course = m_contactCourses.constFind(electrode);
    if (course != m_contactCourses.constEnd())
        return course.value()(nanoseconds);
    return m_contactResistances.value(electrode, m_contactResistance);
}

void SimulatedField::setBroken(quint8 electrode, bool broken)
{
    if (!validElectrode(electrode))
        return;
    if (broken)
        m_broken.insert(electrode);
    else
        m_broken.remove(electrode);
}

bool SimulatedField::broken(quint8 electrode) const
{
    return m_broken.contains(electrode);
}

void SimulatedField::setSelfPotentialOf(quint8 electrode, double millivolts)
{
    if (validElectrode(electrode))
        m_selfPotentials.insert(electrode, millivolts);
}

double SimulatedField::selfPotentialOf(quint8 electrode) const
{
    return m_selfPotentials.value(electrode, 10.0 + 2.0 * electrode);
}

void SimulatedField::setNoise(double fraction)
{
    m_noise = fraction;
}

void SimulatedField::setSeed(quint32 seed)
{
    m_generator.seed(seed);
    // The distribution may hold back a value from its last draw. Without the reset, the first
    // sample after seeding could still come from the old sequence.
    m_normal.reset();
}

void SimulatedField::setTransmitterReversed(bool reversed)
{
    m_transmitterReversed = reversed;
}

// Millivolts over ohms give milliamperes. With the default ground, electrodes 0 and 1 have 1000 +
// 1000 - 100 / pi = 1968.17 ohm, so 250000 mV drive about 127.02 mA.
double SimulatedField::currentOf(quint8 a, quint8 b, double millivolts, qint64 nanoseconds) const
{
    const double resistance = resistanceOf(a, b, nanoseconds);
    return std::isinf(resistance) ? 0.0 : millivolts / resistance;
}

double SimulatedField::potentialOf(quint8 electrode, quint8 a, quint8 b, double milliamperes,
                                   qint64 nanoseconds) const
{
    // At a current electrode its contact takes the place of the point
    // source's unbounded term, so that phi(A) - phi(B) = I R_AB.
    const double x = electrode * m_spacing;
    const double fromA = electrode == a ? milliamperes * contactResistanceOf(a, nanoseconds)
                                        : m_resistivity * milliamperes / (2.0 * Pi * std::fabs(x - a * m_spacing));
    const double fromB = electrode == b ? milliamperes * contactResistanceOf(b, nanoseconds)
                                        : m_resistivity * milliamperes / (2.0 * Pi * std::fabs(x - b * m_spacing));
    // B takes out the current that A puts in, hence the minus. For 127.02 mA from electrode 0 to 1
    // in the default ground, electrode 2 gets 1010.8 mV from A, 2 m away, less 2021.6 mV from B, 1
    // m away, plus its 14 mV self potential: about -996.8 mV.
    return fromA - fromB + selfPotentialOf(electrode);
}

double SimulatedField::resistanceOf(quint8 a, quint8 b, qint64 nanoseconds) const
{
    // Equal electrodes have to leave here, since the distance below would be zero.
    if (a == b || !validElectrode(a) || !validElectrode(b) || broken(a) || broken(b))
        return std::numeric_limits<double>::infinity();
    // Each electrode lies in the other's field, which takes rho / (2 pi d) off its side; the two
    // shares together make the rho / (pi d) subtracted here.
    const double resistance = contactResistanceOf(a, nanoseconds) + contactResistanceOf(b, nanoseconds)
                              - m_resistivity / (Pi * std::fabs(double(a) - double(b)) * m_spacing);
    // A contact that is not a number carries nothing; an infinite one
    // (dried out) stays infinite and drives no current.
    if (std::isnan(resistance))
        return std::numeric_limits<double>::infinity();
    // The check for a number has to come first: comparisons with NaN are false, so the floor alone
    // would not catch it.
    return qMax(resistance, MinimumResistance);
}

void SimulatedField::fitReceivers(SimulatedInstrument& instrument)
{
    if (SimulatedReceiver* receiver = instrument.receiver(OutputCurrentReceiver))
        receiver->setCalibrationFactor(OutputCurrentFactor);
    for (quint8 identifier = FirstInputVoltageReceiver; identifier <= LastInputVoltageReceiver; ++identifier) {
        if (SimulatedReceiver* receiver = instrument.receiver(identifier))
            receiver->setCalibrationFactor(InputVoltageFactor);
    }
}

double SimulatedField::reading(quint8 receiver, const SimulatedCircuit& circuit)
{
    const Drive drive = driveOf(circuit);
    switch (receiver) {
    case OutputCurrentReceiver:
        return noisy(drive.milliamperes);
    // With relays 3 and 5 on row 1 and 7 and 9 on row 2, the three inputs read 3 against 5, 5
    // against 7 and 7 against 9.
    case 5:
        return noisy(inputVoltage(circuit, 1, false, 1, true, drive));
    case 6:
        return noisy(inputVoltage(circuit, 1, true, 2, false, drive));
    case 7:
        return noisy(inputVoltage(circuit, 2, false, 2, true, drive));
    default:
        return 0.0;
    }
}

SimulatedField::Drive SimulatedField::driveOf(const SimulatedCircuit& circuit) const
{
    Drive drive;
    if (circuit.output == SimulatedTransmitter::Output::Off || !circuit.lowestRelay(0, drive.a)
        || !circuit.highestRelay(0, drive.b))
        return drive;
    // Relays of row 0 between A and B share its conductor and add nothing.
    double current = currentOf(drive.a, drive.b, circuit.outputVoltage, circuit.nanoseconds);
    // A and B remain the lower and the higher relay in either polarity and only the sign of the
    // current turns. Reversed polarity with reversed leads therefore gives a positive current
    // again.
    if (circuit.output == SimulatedTransmitter::Output::BToA)
        current = -current;
    if (m_transmitterReversed)
        current = -current;
    // A single relay on row 0 is both A and B, which gives no current. Counting that as not
    // driving keeps potentialOf from multiplying a zero current by an infinite contact resistance,
    // which would give NaN.
    drive.driving = current != 0.0;
    drive.milliamperes = current;
    return drive;
}

double SimulatedField::inputVoltage(const SimulatedCircuit& circuit, int plusRow, bool plusHighest, int minusRow,
                                    bool minusHighest, const Drive& drive) const
{
    quint8 plus = 0;
    quint8 minus = 0;
    const bool plusFound = plusHighest ? circuit.highestRelay(plusRow, plus) : circuit.lowestRelay(plusRow, plus);
    const bool minusFound =
        minusHighest ? circuit.highestRelay(minusRow, minus) : circuit.lowestRelay(minusRow, minus);
    if (!plusFound || !minusFound || broken(plus) || broken(minus))
        return 0.0;
    const auto potential = [&](quint8 electrode) {
        return drive.driving ? potentialOf(electrode, drive.a, drive.b, drive.milliamperes, circuit.nanoseconds)
                             : selfPotentialOf(electrode);
    };
    // Without a drive only the self potentials remain: by default electrodes 3 and 5 hold 16 and
    // 20 mV, so the input reads -4 mV.
    return potential(plus) - potential(minus);
}

double SimulatedField::noisy(double value)
{
    // Without noise nothing is drawn, so the generator's sequence does not advance.
    if (m_noise <= 0.0)
        return value;
    // The noise scales with the value: at 0.001 a draw of 1.5 turns 100 into 100.15, and an exact
    // 0 stays 0.
    return value * (1.0 + m_noise * m_normal(m_generator));
}
