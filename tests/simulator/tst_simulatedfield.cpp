/*
 * Checks the simulated ground in two ways: directly, by handing a SimulatedField a hand-built
 * circuit and comparing its readings with worked-out numbers, and end to end, by sending commands
 * through an InstrumentBench and decoding the samples that come back. Voltages are in millivolts
 * and resistances in ohms, so their quotient is a current in milliamperes. A new field is noisy,
 * so noise is set to 0 before a reading is compared with an exact value. Each data function fills
 * the columns that the test of the same name fetches.
 */
#include "SimulatedCircuit.h"
#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "model/Hardware.h"
#include "support/InstrumentBench.h"

#include <QTest>
#include <QVector>

#include <cmath>
#include <limits>

using Output = SimulatedTransmitter::Output;
// Lets Output be a column type, since QTest keeps test data as meta-type values. The macro has to
// stand at global scope, ahead of the first addColumn<Output>().
Q_DECLARE_METATYPE(Output)

namespace Receiver = Hardware::Receiver;
namespace Switch = Hardware::Switch;
namespace Transmitter = Hardware::Transmitter;

namespace {
// The expected readings are written with nine or ten significant digits, so their own rounding
// stays below this.
constexpr double Tolerance = 1e-8;

// Relative above a magnitude of 1 and absolute below it: 97.66 may be off by about 9.8e-7, and 0
// by 1e-8. A NaN fails, but an infinite expected value would let any finite one pass and needs a
// check of its own.
bool near(double actual, double expected, double tolerance = Tolerance)
{
    return std::fabs(actual - expected) <= tolerance * qMax(1.0, std::fabs(expected));
}

// Values must lie in 0 to 255; a larger one would wrap in the cast.
QVector<quint8> relays(const QVector<int>& values)
{
    QVector<quint8> result;
    for (const int value : values)
        result.append(quint8(value));
    return result;
}

// Row 0 feeds the current, rows 1 and 2 carry the potential electrodes. The voltage follows from
// the index, with 2047 standing for 250000 mV: index 102 gives 102 / 2047 * 250000 = 12457.25 mV.
// The time matters for contacts that change with it.
SimulatedCircuit circuitOf(Output output, quint16 voltageIndex, const QVector<int>& row0, const QVector<int>& row1,
                           const QVector<int>& row2, qint64 nanoseconds = 0)
{
    SimulatedCircuit circuit;
    circuit.output = output;
    circuit.voltageIndex = voltageIndex;
    circuit.outputVoltage = voltageIndex / 2047.0 * 250000.0;
    circuit.rows = {relays(row0), relays(row1), relays(row2)};
    circuit.nanoseconds = nanoseconds;
    return circuit;
}

// Four electrodes at equal distances, the current pair outside and the potential pair inside. With
// 100 ohm metres and 1 m between them, V = 100 * I / (2 * pi).
const QVector<int> WennerCurrent{0, 3};
const QVector<int> WennerPotential{1, 2};

// Decodes the signed 24-bit count in bytes 1 to 3, high byte first, so the payload needs at least
// four bytes. The casts to quint8 keep a byte such as 0xFF from being sign-extended. FF FF FE is
// 16777214, which is not below 0x800000, so 0x1000000 is taken off and -2 remains.
qint32 readingOf(const QCanBusFrame& sample)
{
    const QByteArray payload = sample.payload();
    qint32 value = qint32(quint8(payload.at(1))) << 16 | qint32(quint8(payload.at(2))) << 8 | quint8(payload.at(3));
    return value >= 0x800000 ? value - 0x1000000 : value;
}
} // namespace

// The ground under the electrode line: what each receiver reads for a given
// state of the outputs, checked against the half-space's closed forms.
class tst_SimulatedField : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void wennerGivesTheResistivity();
    void pairResistance_data();
    void pairResistance();
    void noiseIsRelativeAndSeeded();
    void contactCourseFollowsTheClock();
    void settersKeepElectrodesInRange();
    void receiversThroughTheInstrument_data();
    void receiversThroughTheInstrument();
};

// Each row streams its values in the order of the columns. Receiver 4 reads the current, 5 the
// voltage across row 1, 6 the voltage from the last electrode of row 1 to the first of row 2, and
// 7 the voltage across row 2. A voltage is the first electrode minus the second and includes the
// difference of their self potentials.
void tst_SimulatedField::readings_data()
{
    QTest::addColumn<double>("resistivity");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("contact");
    // -1: no electrode of its own.
    QTest::addColumn<int>("raised");
    QTest::addColumn<QVector<int>>("broken");
    QTest::addColumn<Output>("output");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVector<int>>("row0");
    QTest::addColumn<QVector<int>>("row1");
    QTest::addColumn<QVector<int>>("row2");
    // Receivers 4, 5, 6, 7; self potentials 10 + 2 K mV.
    QTest::addColumn<QVector<double>>("expected");

    const QVector<int> none;
    const QVector<int> chain0{0, 1};
    const QVector<int> chain1{3, 4};
    const QVector<int> chain2{5, 6};
    // The pair resistance is 1000 + 1000 - 100 / (3 * pi) = 1989.39 ohm, so 12457.25 mV drive
    // 6.2618 mA. The ground gives 100 * 6.2618 / (2 * pi) = 99.66 mV between electrodes 1 and 2,
    // and their self potentials, 12 - 14, take off 2.
    QTest::newRow("Wenner a = 1 m") << 100.0 << 1.0 << 1000.0 << -1 << none << Output::AToB << false << 102
                                    << WennerCurrent << WennerPotential << none
                                    << QVector<double>{6.261847392, 97.66039653, 0, 0};
    QTest::newRow("three-channel chain") << 250.0 << 2.0 << 1000.0 << -1 << none << Output::AToB << false << 2047
                                         << chain0 << chain1 << chain2
                                         << QVector<double>{127.5372734, -213.4394531, -86.57578123, -44.28789062};
    // Turning the current flips the ground's part alone: on receiver 5, -211.44 - 2 becomes 211.44
    // - 2.
    QTest::newRow("three-channel chain, B to A")
        << 250.0 << 2.0 << 1000.0 << -1 << none << Output::BToA << false << 2047 << chain0 << chain1 << chain2
        << QVector<double>{-127.5372734, 209.4394531, 82.57578123, 40.28789062};
    // The potential electrodes lie symmetrically about 15, the middle of A and B, so receivers 5
    // and 7 read the same.
    QTest::newRow("channels between A and B")
        << 40.0 << 5.0 << 1000.0 << -1 << none << Output::AToB << false << 500 << QVector<int>{10, 20}
        << QVector<int>{12, 14} << QVector<int>{16, 18}
        << QVector<double>{30.53637458, 7.340034902, 2.480019944, 7.340034902};
    // A single electrode has no partner in its row, so receiver 5 reads 0, yet it still serves
    // receiver 6: 99.66 * ((1/5 - 1/2) - (1/7 - 1/4)) = -19.22 mV, and the self potentials 20 - 24
    // make it -23.22.
    QTest::newRow("row of one electrode") << 100.0 << 1.0 << 1000.0 << -1 << none << Output::AToB << false << 102
                                          << WennerCurrent << QVector<int>{5} << QVector<int>{7, 9}
                                          << QVector<double>{6.261847392, 0, -23.22021933, -9.141210932};
    // Electrode 5 takes no part: A and B are 9 m apart, which gives 2000 - 100 / (9 * pi) =
    // 1996.46 ohm and 6.2397 mA.
    QTest::newRow("three relays on row 0: A and B outermost")
        << 100.0 << 1.0 << 1000.0 << -1 << none << Output::AToB << false << 102 << QVector<int>{0, 5, 9}
        << WennerPotential << none << QVector<double>{6.239661403, 49.42699234, 0, 0};
    // B has 5000 ohm here, so 6000 - 10.61 = 5989.39 ohm let 2.0799 mA through.
    QTest::newRow("raised contact of B") << 100.0 << 1.0 << 1000.0 << 3 << none << Output::AToB << false << 102
                                         << WennerCurrent << WennerPotential << none
                                         << QVector<double>{2.079887134, 31.10243185, 0, 0};
    // A and B on rows 0 and 1: the receiver reads the transmitter's voltage
    // across the ground.
    QTest::newRow("current electrodes as potential electrodes")
        << 100.0 << 1.0 << 1000.0 << -1 << none << Output::AToB << false << 102 << QVector<int>{4, 9}
        << QVector<int>{4, 9} << none << QVector<double>{6.248516906, 12447.25452, 0, 0};
    // Without contact resistance the sum would be negative, 0 - 100 / pi, so the floor of 0.001
    // ohm applies and 12457.25 mV give 12457254.52 mA.
    QTest::newRow("tiny contacts: resistance floor") << 100.0 << 1.0 << 0.0 << -1 << none << Output::AToB << false
                                                     << 102 << chain0 << QVector<int>{2, 3} << none
                                                     << QVector<double>{12457254.52, -66087789.8, 0, 0};
    // Reversed leads negate the current just as B to A does, so the voltage is -99.66 - 2. Both
    // together, in the next row, cancel out.
    QTest::newRow("leads reversed") << 100.0 << 1.0 << 1000.0 << -1 << none << Output::AToB << true << 102
                                    << WennerCurrent << WennerPotential << none
                                    << QVector<double>{-6.261847392, -101.6603965, 0, 0};
    QTest::newRow("leads reversed, B to A") << 100.0 << 1.0 << 1000.0 << -1 << none << Output::BToA << true << 102
                                            << WennerCurrent << WennerPotential << none
                                            << QVector<double>{6.261847392, 97.66039653, 0, 0};
    // Without current only the self potentials remain.
    QTest::newRow("transmitter off") << 100.0 << 1.0 << 1000.0 << -1 << none << Output::Off << false << 102
                                     << WennerCurrent << WennerPotential << chain2
                                     << QVector<double>{0, -2, 14 - 20, -2};
    QTest::newRow("index 0") << 100.0 << 1.0 << 1000.0 << -1 << none << Output::AToB << false << 0 << WennerCurrent
                             << WennerPotential << none << QVector<double>{0, -2, 0, 0};
    QTest::newRow("one electrode on row 0") << 100.0 << 1.0 << 1000.0 << -1 << none << Output::AToB << false << 102
                                            << QVector<int>{0} << WennerPotential << none
                                            << QVector<double>{0, -2, 0, 0};
    QTest::newRow("row 0 empty") << 100.0 << 1.0 << 1000.0 << -1 << none << Output::AToB << false << 102 << none
                                 << WennerPotential << none << QVector<double>{0, -2, 0, 0};
    QTest::newRow("A broken") << 100.0 << 1.0 << 1000.0 << -1 << QVector<int>{0} << Output::AToB << false << 102
                              << WennerCurrent << WennerPotential << none << QVector<double>{0, -2, 0, 0};
    QTest::newRow("B broken") << 100.0 << 1.0 << 1000.0 << -1 << QVector<int>{3} << Output::BToA << false << 102
                              << WennerCurrent << WennerPotential << none << QVector<double>{0, -2, 0, 0};
    // An open input reads nothing, whatever the current.
    QTest::newRow("M broken") << 100.0 << 1.0 << 1000.0 << -1 << QVector<int>{1} << Output::AToB << false << 102
                              << WennerCurrent << WennerPotential << none
                              << QVector<double>{6.261847392, 0, 0, 0};
    // Electrode 4 ends row 1 and also feeds receiver 6, so both channels drop to 0, while receiver
    // 7 on electrodes 5 and 6 is unaffected.
    QTest::newRow("shared electrode broken") << 250.0 << 2.0 << 1000.0 << -1 << QVector<int>{4} << Output::AToB
                                             << false << 2047 << chain0 << chain1 << chain2
                                             << QVector<double>{127.5372734, 0, 0, -44.28789062};
}

// Sets up a noiseless field from the row, builds one circuit and asks receivers 4 to 7 in turn.
// The expected list must hold four values, receiver 4 first.
void tst_SimulatedField::readings()
{
    QFETCH(double, resistivity);
    QFETCH(double, spacing);
    QFETCH(double, contact);
    QFETCH(int, raised);
    QFETCH(QVector<int>, broken);
    QFETCH(Output, output);
    QFETCH(bool, reversed);
    QFETCH(int, index);
    QFETCH(QVector<int>, row0);
    QFETCH(QVector<int>, row1);
    QFETCH(QVector<int>, row2);
    QFETCH(QVector<double>, expected);

    SimulatedField field;
    field.setNoise(0.0);
    field.setResistivity(resistivity);
    field.setSpacing(spacing);
    field.setContactResistance(contact);
    if (raised >= 0)
        field.setContactResistanceOf(quint8(raised), 5000.0);
    for (const int electrode : broken)
        field.setBroken(quint8(electrode));
    field.setTransmitterReversed(reversed);

    const SimulatedCircuit circuit = circuitOf(output, quint16(index), row0, row1, row2);
    for (int receiver = 4; receiver <= 7; ++receiver) {
        const double reading = field.reading(quint8(receiver), circuit);
        // A potential electrode may also be A or B. Its distance to itself is 0, and a plain
        // division by it would show up here as infinity or NaN.
        QVERIFY2(std::isfinite(reading), qPrintable(QStringLiteral("receiver %1").arg(receiver)));
        QVERIFY2(near(reading, expected.at(receiver - 4)),
                 qPrintable(QStringLiteral("receiver %1 read %2, expected %3")
                                .arg(receiver)
                                .arg(reading, 0, 'g', 12)
                                .arg(expected.at(receiver - 4), 0, 'g', 12)));
    }
    // Nothing else on the line measures the ground.
    QCOMPARE(field.reading(1, circuit), 0.0);
}

// Works back from readings to the resistivity with 2 * pi * a * V / I, which must return the
// field's default of 100 ohm metres for a = 1 m.
void tst_SimulatedField::wennerGivesTheResistivity()
{
    SimulatedField field;
    field.setNoise(0.0);
    const SimulatedCircuit positive = circuitOf(Output::AToB, 102, WennerCurrent, WennerPotential, {});
    const SimulatedCircuit negative = circuitOf(Output::BToA, 102, WennerCurrent, WennerPotential, {});

    // The two polarities cancel the self potentials, as a measurement does.
    const double current = (field.reading(4, positive) - field.reading(4, negative)) / 2;
    // (97.66 - (-101.66)) / 2 = 99.66 mV: the -2 mV is the same in both readings and drops out.
    const double voltage = (field.reading(5, positive) - field.reading(5, negative)) / 2;
    QVERIFY(near(current, 6.2618, 1e-5));
    QVERIFY(near(voltage, 99.66, 1e-4));
    QVERIFY(near(2 * M_PI * 1.0 * voltage / current, 100.0));

    QVERIFY(near(field.currentOf(0, 3, positive.outputVoltage), current));
    // potentialOf() includes the electrode's self potential, so the difference still holds the 12
    // - 14 = -2 mV that the two polarities removed from the voltage.
    QVERIFY(near(field.potentialOf(1, 0, 3, current) - field.potentialOf(2, 0, 3, current), voltage - 2));
    // Quantisation stays well below the noise.
    QVERIFY(SimulatedField::OutputCurrentFactor / current < SimulatedField::DefaultNoise / 10);
    QVERIFY(SimulatedField::InputVoltageFactor / voltage < SimulatedField::DefaultNoise / 10);
}

// The expected resistance is Ra + Rb - 100 / (pi * d), with d in metres at the default spacing of
// 1 m. Neighbours give 2000 - 31.83 = 1968.17 ohm. Infinity stands for a pair that carries no
// current.
void tst_SimulatedField::pairResistance_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<double>("contactOfA");
    QTest::addColumn<double>("contactOfB");
    QTest::addColumn<bool>("bBroken");
    QTest::addColumn<double>("expected");

    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("neighbours") << 4 << 5 << 1000.0 << 1000.0 << false << 2000.0 - 100.0 / M_PI;
    QTest::newRow("either order") << 5 << 4 << 1000.0 << 1000.0 << false << 2000.0 - 100.0 / M_PI;
    QTest::newRow("far apart") << 0 << 33 << 1000.0 << 1000.0 << false << 2000.0 - 100.0 / (33 * M_PI);
    QTest::newRow("raised contact") << 0 << 1 << 9000.0 << 1000.0 << false << 10000.0 - 100.0 / M_PI;
    // 0 + 0 - 31.83 would be negative; the floor holds the result at 0.001 ohm.
    QTest::newRow("floor") << 0 << 1 << 0.0 << 0.0 << false << 0.001;
    QTest::newRow("broken") << 0 << 1 << 1000.0 << 1000.0 << true << infinity;
    QTest::newRow("one electrode") << 7 << 7 << 1000.0 << 1000.0 << false << infinity;
    // The line runs from electrode 0 to 33, so 34 is the first number outside it.
    QTest::newRow("outside the line") << 0 << 34 << 1000.0 << 1000.0 << false << infinity;
    // A NaN contact has to count as open; left in the sum, it would spread to the current.
    QTest::newRow("contact not a number") << 0 << 1 << std::nan("") << 1000.0 << false << infinity;
    QTest::newRow("dried out") << 0 << 1 << infinity << 1000.0 << false << infinity;
}

void tst_SimulatedField::pairResistance()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(double, contactOfA);
    QFETCH(double, contactOfB);
    QFETCH(bool, bBroken);
    QFETCH(double, expected);

    SimulatedField field;
    field.setContactResistanceOf(quint8(a), contactOfA);
    // With a and b the same electrode, this call would overwrite contactOfA.
    if (b != a)
        field.setContactResistanceOf(quint8(b), contactOfB);
    field.setBroken(quint8(b), bBroken);

    const double voltage = 12457.25;
    const double resistance = field.resistanceOf(quint8(a), quint8(b));
    // near() cannot judge an infinite expected value, so the sign of the infinity and the zero
    // current are checked directly.
    if (std::isinf(expected)) {
        QVERIFY(std::isinf(resistance) && resistance > 0);
        QCOMPARE(field.currentOf(quint8(a), quint8(b), voltage), 0.0);
    } else {
        QVERIFY2(near(resistance, expected), qPrintable(QString::number(resistance, 'g', 12)));
        QVERIFY(near(field.currentOf(quint8(a), quint8(b), voltage), voltage / expected));
    }
}

// Draws many readings of a current whose true value is known and compares their mean and relative
// spread with the noise setting. The seed is fixed, so the outcome does not change from run to
// run.
void tst_SimulatedField::noiseIsRelativeAndSeeded()
{
    constexpr int Samples = 20000;
    constexpr double Noise = 0.01;
    const SimulatedCircuit circuit = circuitOf(Output::AToB, 102, WennerCurrent, WennerPotential, {});
    const double value = 6.261847392;

    SimulatedField field;
    field.setNoise(Noise);
    field.setSeed(7);
    QVector<double> readings;
    double sum = 0.0;
    for (int i = 0; i < Samples; ++i) {
        readings.append(field.reading(4, circuit));
        sum += readings.last();
    }
    const double mean = sum / Samples;
    double squares = 0.0;
    for (const double reading : readings)
        squares += (reading - mean) * (reading - mean);
    // Divided by Samples - 1, because the mean was taken from the same samples.
    const double deviation = std::sqrt(squares / (Samples - 1));
    // Within four standard errors of the value and of the noise.
    QVERIFY2(std::fabs(mean - value) < 4 * Noise * value / std::sqrt(double(Samples)),
             qPrintable(QString::number(mean)));
    // The limit is 4 * 0.01 / 200 = 0.0002, so the measured ratio has to lie between 0.0098 and
    // 0.0102.
    QVERIFY2(std::fabs(deviation / value - Noise) < 4 * Noise / std::sqrt(2.0 * Samples),
             qPrintable(QString::number(deviation / value)));

    // The same seed gives the same samples, also after a reseed.
    SimulatedField again;
    again.setNoise(Noise);
    again.setSeed(7);
    // A noisy reading advances the generator, so the two sequences match as long as both fields
    // are asked for the same readings in the same order.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(again.reading(4, circuit), readings.at(i));
    // The field is 20000 readings ahead by now; reseeding has to take it back to the first one.
    field.setSeed(7);
    QCOMPARE(field.reading(4, circuit), readings.first());
    SimulatedField other;
    other.setNoise(Noise);
    other.setSeed(8);
    QVERIFY(other.reading(4, circuit) != readings.first());

    // A value of 0 stays 0; no noise leaves the value as it is.
    const SimulatedCircuit off = circuitOf(Output::Off, 102, WennerCurrent, WennerPotential, {});
    // QCOMPARE on doubles has a relative margin, which vanishes at 0, so the reading must be
    // exactly 0.
    QCOMPARE(field.reading(4, off), 0.0);
    field.setNoise(0.0);
    QCOMPARE(field.reading(4, circuit), field.currentOf(0, 3, circuit.outputVoltage));

    // The default field is noisy with seed 1, as the program starts it.
    SimulatedField first;
    SimulatedField second;
    const double a = first.reading(5, circuit);
    QCOMPARE(second.reading(5, circuit), a);
    // Shows that noise is on without any setter call; the next check limits it to five times
    // DefaultNoise, relative to the noiseless 97.66 mV.
    QVERIFY(a != 97.66039653);
    QVERIFY(near(a, 97.66039653, 5 * SimulatedField::DefaultNoise));
}

// The time comes from the circuit or from the call itself, so one field answers differently for an
// early and a late circuit without being changed in between.
void tst_SimulatedField::contactCourseFollowsTheClock()
{
    SimulatedField field;
    field.setNoise(0.0);
    // Drying: 1000 ohm more every millisecond.
    field.setContactCourseOf(3, [](qint64 nanoseconds) { return 1000.0 + double(nanoseconds) / 1000.0; });
    QCOMPARE(field.contactResistanceOf(3, 0), 1000.0);
    // 2000000 ns are 2 ms, so 1000 + 2000 = 3000 ohm. Electrode 2 has no course and keeps the
    // default.
    QCOMPARE(field.contactResistanceOf(3, 2000000), 3000.0);
    QCOMPARE(field.contactResistanceOf(2, 2000000), SimulatedField::DefaultContactResistance);

    const double voltage = 102 / 2047.0 * 250000.0;
    // The ground's share for A and B 3 m apart, 10.61 ohm, which is subtracted from the two
    // contacts.
    const double geometric = 100.0 / (3 * M_PI);
    const SimulatedCircuit early = circuitOf(Output::AToB, 102, WennerCurrent, WennerPotential, {}, 0);
    const SimulatedCircuit late = circuitOf(Output::AToB, 102, WennerCurrent, WennerPotential, {}, 9000000);
    QVERIFY(near(field.reading(4, early), voltage / (2000.0 - geometric)));
    // After 9 ms B has 10000 ohm and A still 1000, so the current falls from 6.26 mA to 12457.25 /
    // 10989.39 = 1.13 mA.
    QVERIFY(near(field.reading(4, late), voltage / (11000.0 - geometric)));
    QVERIFY(near(field.resistanceOf(0, 3, 9000000), 11000.0 - geometric));
    // The contact at B also decides B's own potential.
    const SimulatedCircuit service = circuitOf(Output::AToB, 102, WennerCurrent, WennerCurrent, {}, 9000000);
    // Rows 0 and 1 hold the same pair, so receiver 5 sees the full 12457.25 mV plus the self
    // potentials 10 - 16, however far the contact has risen.
    QVERIFY(near(field.reading(5, service), voltage + 10.0 - 16.0));

    // A fixed value replaces the course, and an empty course removes it.
    field.setContactResistanceOf(3, 1500.0);
    QCOMPARE(field.contactResistanceOf(3, 9000000), 1500.0);
    field.setContactCourseOf(3, [](qint64) { return 7000.0; });
    QCOMPARE(field.contactResistanceOf(3, 1), 7000.0);
    // The fixed 1500 ohm stays stored beneath the course and returns once the course is gone.
    field.setContactCourseOf(3, SimulatedField::ContactCourse());
    QCOMPARE(field.contactResistanceOf(3, 1), 1500.0);
}

// Electrode numbers run from 0 to 33. Setting a broken state or a contact outside that range has
// no effect, and the getters still answer there: not broken, with the default contact resistance.
void tst_SimulatedField::settersKeepElectrodesInRange()
{
    SimulatedField field;
    QCOMPARE(field.selfPotentialOf(0), 10.0);
    // 10 + 2 * 33 = 76 mV at the last electrode.
    QCOMPARE(field.selfPotentialOf(33), 76.0);
    field.setSelfPotentialOf(33, -5.5);
    QCOMPARE(field.selfPotentialOf(33), -5.5);

    field.setBroken(34);
    field.setContactResistanceOf(200, 1.0);
    field.setSelfPotentialOf(34, 1.0);
    QVERIFY(!field.broken(34));
    QCOMPARE(field.contactResistanceOf(200), SimulatedField::DefaultContactResistance);

    field.setBroken(12);
    QVERIFY(field.broken(12));
    field.setBroken(12, false);
    QVERIFY(!field.broken(12));
}

// Swapping the receiver negates the whole reading, self potentials included, while turning the
// current negates the ground's part alone. A to B swapped therefore gives -97.66 mV but B to A
// gives -101.66 mV, which tells the two effects apart.
void tst_SimulatedField::receiversThroughTheInstrument_data()
{
    QTest::addColumn<quint8>("pulse");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<double>("voltage");

    // Noiseless Wenner readings: 99.66 mV of the ground, -2 mV of the self
    // potentials.
    const double ground = 99.66039653;
    QTest::newRow("A to B") << Transmitter::Command::TAB << false << ground - 2;
    QTest::newRow("A to B, receiver swapped") << Transmitter::Command::TAB << true << -(ground - 2);
    QTest::newRow("B to A") << Transmitter::Command::TBA << false << -ground - 2;
    QTest::newRow("B to A, receiver swapped") << Transmitter::Command::TBA << true << ground + 2;
}

// Runs the whole path: commands set relays, voltage, receivers and pulse, a broadcast starts the
// sampling, and the raw counts are compared with the expected values. fence() closes each stage,
// so that its replies are in before the lists are cleared or read.
void tst_SimulatedField::receiversThroughTheInstrument()
{
    QFETCH(quint8, pulse);
    QFETCH(bool, swapped);
    QFETCH(double, voltage);

    InstrumentBench bench;
    auto field = std::make_shared<SimulatedField>();
    field->setNoise(0.0);
    bench.instrument().setEnvironment(field);
    // Gives the receivers the factors between counts and milliamperes or millivolts; the
    // comparisons below divide by the same factors.
    SimulatedField::fitReceivers(bench.instrument());
    QCOMPARE(bench.instrument().receiver(4)->calibrationFactor(), SimulatedField::OutputCurrentFactor);
    for (quint8 receiver = 5; receiver <= 7; ++receiver)
        QCOMPARE(bench.instrument().receiver(receiver)->calibrationFactor(), SimulatedField::InputVoltageFactor);

    const auto b = &InstrumentBench::bytes;
    // Wenner a = 1 m: A 0 and B 3 on row 0, M 1 and N 2 on row 1 of hub 0.
    quint8 identifier = 1;
    // The first number is the row, the second the electrode. SApply is sent after all four
    // connections.
    for (const auto& connection : {std::make_pair(0, 0), std::make_pair(0, 3), std::make_pair(1, 1),
                                   std::make_pair(1, 2)})
        QVERIFY(bench.command(0, 2, Switch::Command::SCfg, identifier++, b({connection.first, connection.second})));
    QVERIFY(bench.command(0, 2, Switch::Command::SApply, identifier++));
    QVERIFY(bench.command(0, 1, Transmitter::Command::TSet, identifier++, b({0, 102})));
    QVERIFY(bench.command(0, 4, Receiver::Command::RSet, identifier++, b({1})));
    QVERIFY(bench.command(0, 5, Receiver::Command::RSet, identifier++, b({1})));
    QVERIFY(bench.command(0, 5, Receiver::Command::RSwap, identifier++, b({swapped ? 1 : 0})));
    QVERIFY(bench.command(0, 1, pulse, identifier++));
    QVERIFY(bench.fence());
    // Drops the replies to the setup commands, so that the sizes checked below count samples
    // alone.
    bench.clearReceived();

    // The arguments 0 and 3 ask for three samples, and receivers 4 and 5 deliver that many each.
    QVERIFY(bench.write(InstrumentBench::broadcastFrame(b({Receiver::Command::RStart, 0, 3}))));
    QVERIFY(bench.fence());

    const double current = pulse == Transmitter::Command::TAB ? 6.261847392 : -6.261847392;
    const QVector<QCanBusFrame> currents = bench.receivedFrom(4);
    const QVector<QCanBusFrame> voltages = bench.receivedFrom(5);
    QCOMPARE(currents.size(), 3);
    QCOMPARE(voltages.size(), 3);
    // Without noise the three samples are equal, and each must be exactly the rounded quotient of
    // value and factor.
    for (int i = 0; i < 3; ++i) {
        // The current receiver is never swapped here.
        QCOMPARE(readingOf(currents.at(i)), qint32(std::lround(current / double(SimulatedField::OutputCurrentFactor))));
        QCOMPARE(readingOf(voltages.at(i)), qint32(std::lround(voltage / double(SimulatedField::InputVoltageFactor))));
    }

    // Stopped, the inputs read the self potentials alone.
    QVERIFY(bench.command(0, 1, Transmitter::Command::TStop, identifier++));
    QVERIFY(bench.fence());
    // Removes the three earlier samples as well; otherwise first() would return one taken while
    // current was flowing.
    bench.clearReceived();
    QVERIFY(bench.write(InstrumentBench::broadcastFrame(b({Receiver::Command::RStart, 0, 1}))));
    QVERIFY(bench.fence());
    QCOMPARE(bench.receivedFrom(4).size(), 1);
    QCOMPARE(bench.receivedFrom(5).size(), 1);
    QCOMPARE(readingOf(bench.receivedFrom(4).first()), 0);
    // 12 - 14 = -2 mV, or 2 mV with the receiver swapped.
    QCOMPARE(readingOf(bench.receivedFrom(5).first()),
             qint32(std::lround((swapped ? 2.0 : -2.0) / double(SimulatedField::InputVoltageFactor))));
}

// The bench's waits need the event loop of a QCoreApplication but no GUI. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_SimulatedField)
#include "tst_simulatedfield.moc"
