/*
 * Checks the simulated test jigs as resistor networks. A circuit gives the transmitter's output,
 * its voltage in millivolts and the lines whose relays are closed on three rows; a jig turns it
 * into the reading of one receiver. With resistances in ohms, receiver 4 reads a current in mA,
 * while receivers 5, 6 and 7 read mV on row 1, between rows 1 and 2, and on row 2. One table wires
 * a plain SimulatedJig by hand; another asks SimulatedJigs for the jig of a test, sound and with
 * its fault.
 */
#include "SimulatedCalibrationJig.h"
#include "SimulatedCircuit.h"
#include "SimulatedConnectorJig.h"
#include "SimulatedInsulationJig.h"
#include "SimulatedJig.h"
#include "SimulatedJigs.h"
#include "SimulatedLoadJig.h"
#include "SimulatedLoopJig.h"
#include "SimulatedSwitchJig.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Wiring = std::function<void(SimulatedJig&)>;

SimulatedCircuit circuitOf(SimulatedTransmitter::Output output, double millivolts,
                           const std::array<QVector<quint8>, SimulatedCircuit::Rows>& rows)
{
    SimulatedCircuit circuit;
    circuit.output = output;
    circuit.outputVoltage = millivolts;
    circuit.rows = rows;
    return circuit;
}

void chain(SimulatedJig& jig)
{
    for (quint8 line = 0; line < 33; ++line)
        jig.join(line, quint8(line + 1), 1000.0);
}

} // namespace

// addColumn and QFETCH carry these types through QVariant, so both need a meta-type. Wiring(...)
// in the rows turns a function or lambda into the exact type of the column.
Q_DECLARE_METATYPE(Wiring)
Q_DECLARE_METATYPE(SimulatedCircuit)

class tst_SimulatedJigs : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void jigsOfTheTests();
    void wiringOfTheJigs_data();
    void wiringOfTheJigs();
};

void tst_SimulatedJigs::readings_data()
{
    QTest::addColumn<Wiring>("wiring");
    QTest::addColumn<SimulatedCircuit>("circuit");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<double>("expected");

    using Output = SimulatedTransmitter::Output;
    const Wiring bridge = [](SimulatedJig& jig) {
        jig.join(0, 1, 1000.0);
        jig.join(0, 2, 2000.0);
        jig.join(1, 3, 2000.0);
        jig.join(2, 3, 1000.0);
        jig.join(1, 2, 1000.0);
    };
    const SimulatedCircuit bridged = circuitOf(Output::AToB, 1000.0, {{{0, 3}, {1, 2}, {}}});
    // phi(1) = 4000 / 7, phi(2) = 3000 / 7 mV.
    QTest::newRow("bridge: current") << bridge << bridged << 4 << 5.0 / 7.0;
    QTest::newRow("bridge: across the bridge") << bridge << bridged << 5 << 1000.0 / 7.0;

    // One link lies between the driven lines, so 25000 mV / 1000 ohm = 25 mA; the other links hang
    // loose and carry nothing.
    const SimulatedCircuit adjacent = circuitOf(Output::AToB, 25000.0, {{{4, 5}, {4, 5}, {4, 5}}});
    QTest::newRow("chain: current of one link") << Wiring(chain) << adjacent << 4 << 25.0;
    QTest::newRow("chain: voltage of one link") << Wiring(chain) << adjacent << 7 << 25000.0;
    QTest::newRow("chain: reversed drive") << Wiring(chain) << circuitOf(Output::BToA, 25000.0, {{{4, 5}, {4, 5}, {}}})
                                           << 5 << -25000.0;
    QTest::newRow("chain: part of the drive")
        << Wiring(chain) << circuitOf(Output::AToB, 33000.0, {{{0, 33}, {10, 20}, {}}}) << 5 << 10000.0;
    QTest::newRow("chain: receiver 6 between the rows")
        << Wiring(chain) << circuitOf(Output::AToB, 33000.0, {{{0, 33}, {0, 10}, {20, 30}}}) << 6 << 10000.0;
    QTest::newRow("chain: lines beyond the drive take its ends")
        << Wiring(chain) << circuitOf(Output::AToB, 25000.0, {{{10, 11}, {2, 30}, {}}}) << 5 << 25000.0;
    // A second join of the same lines adds a resistor instead of replacing the first, whichever
    // end is named first: 500 ohm, hence 50 mA.
    QTest::newRow("parallel resistances")
        << Wiring([](SimulatedJig& jig) {
               jig.join(3, 8, 1000.0);
               jig.join(8, 3, 1000.0);
           })
        << circuitOf(Output::AToB, 25000.0, {{{3, 8}, {}, {}}}) << 4 << 50.0;
    QTest::newRow("a floating line reads nothing")
        << Wiring([](SimulatedJig& jig) { jig.join(0, 1, 1000.0); })
        << circuitOf(Output::AToB, 25000.0, {{{0, 1}, {0, 5}, {}}}) << 5 << 0.0;
    QTest::newRow("a cut line carries no current")
        << Wiring([](SimulatedJig& jig) {
               chain(jig);
               jig.cut(5);
           })
        << circuitOf(Output::AToB, 25000.0, {{{4, 5}, {}, {}}}) << 4 << 0.0;
    // The instrument's source holds its voltage whatever the jig draws.
    QTest::newRow("a cut line still shows the source")
        << Wiring([](SimulatedJig& jig) {
               chain(jig);
               jig.cut(5);
           })
        << circuitOf(Output::AToB, 25000.0, {{{4, 5}, {4, 5}, {}}}) << 5 << 25000.0;
    QTest::newRow("transmitter off") << Wiring(chain) << circuitOf(Output::Off, 25000.0, {{{4, 5}, {4, 5}, {}}}) << 5
                                     << 0.0;
    QTest::newRow("one relay on row 0 drives nothing")
        << Wiring(chain) << circuitOf(Output::AToB, 25000.0, {{{4}, {4, 5}, {}}}) << 5 << 0.0;
    QTest::newRow("an empty row leaves the input open")
        << Wiring(chain) << circuitOf(Output::AToB, 25000.0, {{{4, 5}, {}, {4, 5}}}) << 5 << 0.0;
    QTest::newRow("relay stuck open on row 1")
        << Wiring([](SimulatedJig& jig) {
               chain(jig);
               jig.setStuckOpen(1, 5);
           })
        << circuitOf(Output::AToB, 25000.0, {{{4, 5}, {4, 5}, {4, 5}}}) << 5 << 0.0;
    QTest::newRow("relay stuck open on row 1 leaves row 2")
        << Wiring([](SimulatedJig& jig) {
               chain(jig);
               jig.setStuckOpen(1, 5);
           })
        << circuitOf(Output::AToB, 25000.0, {{{4, 5}, {4, 5}, {4, 5}}}) << 7 << 25000.0;
    QTest::newRow("receiver reversed")
        << Wiring([](SimulatedJig& jig) {
               chain(jig);
               jig.setGain(7, -1.0);
           })
        << circuitOf(Output::AToB, 25000.0, {{{4, 5}, {}, {4, 5}}}) << 7 << -25000.0;
}

void tst_SimulatedJigs::readings()
{
    QFETCH(Wiring, wiring);
    QFETCH(SimulatedCircuit, circuit);
    QFETCH(int, receiver);
    QFETCH(double, expected);

    SimulatedJig jig;
    wiring(jig);
    const double reading = jig.reading(quint8(receiver), circuit);
    // The tolerance is relative for large readings and 1e-9 absolute below 1, so cases that expect
    // 0 can pass with rounding left over. At 25000 it is 0.000025.
    QVERIFY2(qAbs(reading - expected) <= 1e-9 * qMax(1.0, qAbs(expected)),
             qPrintable(QStringLiteral("%1 instead of %2").arg(reading, 0, 'g', 12).arg(expected, 0, 'g', 12)));
}

void tst_SimulatedJigs::jigsOfTheTests()
{
    for (const int test : {9, 12, 14}) {
        QVERIFY(SimulatedJigs::hasJig(test));
        QVERIFY(std::dynamic_pointer_cast<SimulatedSwitchJig>(SimulatedJigs::make(test, false)));
        QVERIFY(std::dynamic_pointer_cast<SimulatedSwitchJig>(SimulatedJigs::make(test, true)));
    }
    for (const bool withFault : {false, true}) {
        QVERIFY(std::dynamic_pointer_cast<SimulatedInsulationJig>(SimulatedJigs::make(7, withFault)));
        QVERIFY(std::dynamic_pointer_cast<SimulatedLoopJig>(SimulatedJigs::make(8, withFault)));
        QVERIFY(std::dynamic_pointer_cast<SimulatedConnectorJig>(SimulatedJigs::make(11, withFault)));
        QVERIFY(std::dynamic_pointer_cast<SimulatedCalibrationJig>(SimulatedJigs::make(13, withFault)));
        QVERIFY(std::dynamic_pointer_cast<SimulatedLoadJig>(SimulatedJigs::make(17, withFault)));
    }
    for (const int test : {2, 6, 10, 15, 16})
        QVERIFY(!SimulatedJigs::hasJig(test));
    QVERIFY(!SimulatedJigs::hasJig(1));
    // make() returns null for a test without a jig, so callers must ask hasJig() first or check
    // the pointer.
    QVERIFY(!SimulatedJigs::make(1, true));
    QVERIFY(!SimulatedJigs::make(0, false));

    // The sound jig and the defective one differ where the defect is.
    const SimulatedCircuit pair = circuitOf(SimulatedTransmitter::Output::AToB, 25037.0, {{{11, 12}, {11}, {11, 12}}});
    // Receiver 7 reads row 2. In the faulty jig of test 9 relay 12 does not close there, so one
    // lead hangs open and the reading drops to 0.
    QCOMPARE(SimulatedJigs::make(9, false)->reading(7, pair), 25037.0);
    QCOMPARE(SimulatedJigs::make(9, true)->reading(7, pair), 0.0);

    const QString help = SimulatedJigs::help();
    QVERIFY(help.contains(QStringLiteral("\n   9  switch jig")));
    QVERIFY(help.contains(QStringLiteral("relay 12 does not close on row 2")));
    QVERIFY(help.contains(QStringLiteral("\n  12  switch jig")));
    QVERIFY(help.contains(QStringLiteral("relay 20 does not close on row 1")));
    QVERIFY(help.contains(QStringLiteral("\n   7  insulation jig")));
    QVERIFY(help.contains(QStringLiteral("lines 5 and 6 leak through 250 kohm")));
    QVERIFY(help.contains(QStringLiteral("\n   8  loop jig")));
    QVERIFY(help.contains(QStringLiteral("the conductor on line 20 broken")));
    QVERIFY(help.contains(QStringLiteral("\n  11  connector jig")));
    QVERIFY(help.contains(QStringLiteral("connectors 7 - 8 at 800 ohm")));
    QVERIFY(help.contains(QStringLiteral("\n  13  calibration jig")));
    QVERIFY(help.contains(QStringLiteral("receiver 6 reads 2 % high")));
    QVERIFY(help.contains(QStringLiteral("\n  14  switch jig")));
    QVERIFY(help.contains(QStringLiteral("receiver 7 with its leads reversed")));
    QVERIFY(help.contains(QStringLiteral("\n  17  load jig")));
}

void tst_SimulatedJigs::wiringOfTheJigs_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<SimulatedCircuit>("circuit");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<double>("sound");
    QTest::addColumn<double>("faulty");

    using Output = SimulatedTransmitter::Output;
    const double volts = 25000.0;
    // Neighbouring lines are 2.0e8 ohm apart. The fault adds 250000 ohm in parallel, so its
    // current adds to the sound one: 0.000125 mA becomes 0.100125 mA.
    QTest::newRow("7: the leaky pair") << 7 << circuitOf(Output::AToB, volts, {{{5, 6}, {}, {}}}) << 4
                                       << volts / 2.0e8 << volts / 2.0e8 + volts / 250000.0;
    QTest::newRow("7: three insulations in a row")
        << 7 << circuitOf(Output::AToB, volts, {{{10, 13}, {}, {}}}) << 4 << volts / 6.0e8 << volts / 6.0e8;
    QTest::newRow("8: the pulse comes back on the other end")
        << 8 << circuitOf(Output::AToB, volts, {{{3, 4}, {19, 20}, {}}}) << 5 << volts << 0.0;
    QTest::newRow("8: the other end of a sound conductor")
        << 8 << circuitOf(Output::AToB, volts, {{{14, 15}, {30, 31}, {}}}) << 5 << volts << volts;
    QTest::newRow("8: no current flows between two conductors")
        << 8 << circuitOf(Output::AToB, volts, {{{3, 4}, {}, {}}}) << 4 << 0.0 << 0.0;
    QTest::newRow("11: a doubled pair") << 11 << circuitOf(Output::AToB, volts, {{{31, 32}, {}, {}}}) << 4
                                        << volts / 500.0 << volts / 500.0;
    QTest::newRow("11: the pair out of tolerance")
        << 11 << circuitOf(Output::AToB, volts, {{{7, 8}, {}, {}}}) << 4 << volts / 1000.0 << volts / 800.0;
    // Driven although row 0 holds no relay.
    const SimulatedCircuit reference = circuitOf(Output::AToB, volts, {{{}, {0, 33}, {0, 33}}});
    // The loop is 647 ohm in total, of which 47 lie between the measured lines: 25000 / 647 is
    // about 38.64 mA, and 25000 * 47 / 647 about 1816.07 mV.
    QTest::newRow("13: the current through the reference") << 13 << reference << 4 << volts / 647.0 << volts / 647.0;
    QTest::newRow("13: channel 1 across the reference")
        << 13 << reference << 5 << volts * 47.0 / 647.0 << volts * 47.0 / 647.0;
    QTest::newRow("13: channel 2 across it the other way")
        << 13 << reference << 6 << -volts * 47.0 / 647.0 << -1.02 * volts * 47.0 / 647.0;
    QTest::newRow("13: reversed drive") << 13 << circuitOf(Output::BToA, volts, {{{}, {0, 33}, {0, 33}}}) << 7
                                        << -volts * 47.0 / 647.0 << -volts * 47.0 / 647.0;
    QTest::newRow("13: transmitter off") << 13 << circuitOf(Output::Off, volts, {{{}, {0, 33}, {0, 33}}}) << 5
                                         << 0.0 << 0.0;
    const SimulatedCircuit throughAll = circuitOf(Output::AToB, volts, {{{0, 33}, {0, 33}, {0, 33}}});
    QTest::newRow("14: channel 1") << 14 << throughAll << 5 << volts << volts;
    QTest::newRow("14: channel 3 reversed") << 14 << throughAll << 7 << volts << -volts;
    QTest::newRow("17: the load, whatever row 0 holds")
        << 17 << circuitOf(Output::AToB, volts, {{{5, 6}, {}, {}}}) << 4 << volts / 1000.0 << volts / 1000.0;
    QTest::newRow("17: no relay closed") << 17 << circuitOf(Output::BToA, volts, {{{}, {}, {}}}) << 4
                                         << -volts / 1000.0 << -volts / 1000.0;
}

void tst_SimulatedJigs::wiringOfTheJigs()
{
    QFETCH(int, test);
    QFETCH(SimulatedCircuit, circuit);
    QFETCH(int, receiver);
    QFETCH(double, sound);
    QFETCH(double, faulty);

    const auto close = [](double reading, double expected) {
        return qAbs(reading - expected) <= 1e-9 * qMax(1.0, qAbs(expected));
    };
    const double soundReading = SimulatedJigs::make(test, false)->reading(quint8(receiver), circuit);
    QVERIFY2(close(soundReading, sound), qPrintable(QString::number(soundReading, 'g', 12)));
    const double faultyReading = SimulatedJigs::make(test, true)->reading(quint8(receiver), circuit);
    QVERIFY2(close(faultyReading, faulty), qPrintable(QString::number(faultyReading, 'g', 12)));
}

QTEST_MAIN(tst_SimulatedJigs)
#include "tst_simulatedjigs.moc"
