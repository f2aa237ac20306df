/*
 * Sends lab task 17 through a ServerBench to a simulated instrument and checks the answer, the
 * exact list of bus commands and the least gaps between them. Each data row carries a Setup that
 * alters the simulated units once the jig has started and before the task goes out. means() covers
 * runs that end in a report and also checks the state the units are left in. interrupted() breaks
 * a run partway and expects an error answer, a recovery and a known last command. Sample rate and
 * language outlive a row, so init() and cleanup() reset them.
 */
#include "support/LabBench.h"
#include "SimulatedInstrument.h"
#include "SimulatedJig.h"
#include "SimulatedReceiver.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "messages/ErrorReport.h"
#include "messages/LabReport.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "model/Settings.h"
#include "server/Translate.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

using LabBench::Wait;
// Acts on the bench once the jig is in place, before the task is sent.
using Setup = std::function<void(SimulatedInstrument&)>;

constexpr quint8 TAB = Hardware::Transmitter::Command::TAB;

// The 17 is the same number both tests pass to jigOf(), so the task and the jig belong together.
// Change them as one.
LabTask transmitterTask(quint32 identifier, quint16 pulse, quint16 pause, quint16 voltageIndex, quint16 cycles)
{
    return LabBench::task(identifier, 17, [=](LabTask& task) {
        task.setPulse(pulse);
        task.setPause(pause);
        task.setVoltageIndex(voltageIndex);
        task.setCycles(cycles);
    });
}

// The preparation with the answering input receivers switched off, then
// the cycles.
QStringList cycles(const QStringList& answering, const QString& rate, const QString& index, int count)
{
    // All five units are pinged whether they answer or not; only the receivers in `answering` then
    // get a switch-off. Three answering receivers and one cycle give 5 + 3 + 2 + 9 = 19 commands,
    // receiver 6 alone gives 17.
    QStringList commands = {"1 Ping", "4 Ping", "5 Ping", "6 Ping", "7 Ping"};
    for (const QString& receiver : answering)
        commands << receiver + " RSet 00";
    commands << "4 RSet 01" << "4 RRate " + rate;
    for (int cycle = 0; cycle < count; ++cycle) {
        // The index is set once per cycle, before TAB; the TBA half runs on the same setting. Each
        // half is a pulse, one burst, a stop and a discharge.
        commands << "1 TSet " + index << "1 TAB" << "ff RStart 00 01" << "1 TStop" << "1 TDischarge" << "1 TBA"
                 << "ff RStart 00 01" << "1 TStop" << "1 TDischarge";
    }
    return commands;
}


} // namespace

// The data table keeps its columns as QVariant, which needs these types registered. The macro has
// to stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(QList<Wait>)

// The transmitter test on its load, end to end over the task channel.
class tst_LabTransmitterTests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void means_data();
    void means();
    void interrupted_data();
    void interrupted();
};

void tst_LabTransmitterTests::init()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
}

// Runs after every row, also when a failed check left the test early, so a Spanish or 60 per
// second row can't leak into the next one.
void tst_LabTransmitterTests::cleanup()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
    Translate::translate(0);
}

void tst_LabTransmitterTests::means_data()
{
    QTest::addColumn<int>("pulse");
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("voltageIndex");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("sixty");
    QTest::addColumn<int>("language");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<Wait>>("waits");

    // means() calls the setup without testing it, and an empty std::function would throw, so rows
    // without changes pass one that does nothing.
    const Setup none = [](SimulatedInstrument&) {};
    const QStringList allAnswer = {"5", "6", "7"};
    // Index 2047 is 07 ff in the TSet command. 250 V at 250 mA is 1000 ohm and 62.5 W. The gap
    // before a burst is expected to be shorter than the pulse: 20 ms for a pulse of 40 here, 30 ms
    // for one of 50 in the next row.
    QTest::newRow("its load at the highest index, one cycle")
        << 40 << 20 << 2047 << 1 << false << 0 << none
        << "OK\nOutput current: 250.000 mA\nOutput voltage: 250.000 V\nOutput power: 62.500 W\n"
           "Resistance: 1000.000 Ohm"
        << cycles(allAnswer, "00", "07 ff", 1)
        << QList<Wait>{{"1 TAB", "ff RStart 00 01", 20},
                       {"1 TDischarge", "1 TBA", 20},
                       {"1 TBA", "ff RStart 00 01", 20}};
    // The resistance is the mean of 2500 and 1250 ohm, not 250 V / 150 mA.
    QTest::newRow("means over two cycles, a set status settles")
        << 50 << 30 << 2047 << 2 << false << 0 << Setup([](SimulatedInstrument& instrument) {
               // At 250 V, 2500 and 1250 ohm mean 100 and 200 mA, so the current averages 150 mA
               // and the power (25 + 50) / 2 = 37.5 W. The set status of 1 is what calls for the
               // 10 ms between TSet and TAB.
               LabBench::currentsOfTwoCycles(instrument);
               instrument.transmitter().setSetStatus(1);
           })
        << "OK\nOutput current: 150.000 mA\nOutput voltage: 250.000 V\nOutput power: 37.500 W\n"
           "Resistance: 1875.000 Ohm"
        << cycles(allAnswer, "00", "07 ff", 2)
        << QList<Wait>{{"1 TSet 07 ff", "1 TAB", 10},
                       {"1 TAB", "ff RStart 00 01", 30},
                       {"1 TDischarge", "1 TBA", 30},
                       {"1 TDischarge", "1 TSet 07 ff", 30}};
    // Unequal halves: only (plus - minus) / 2 gives 100 mA, neither one half
    // (120 mA) nor their sum (40 mA).
    QTest::newRow("the current is the half-difference of unequal halves")
        << 40 << 20 << 2047 << 1 << false << 0 << Setup([](SimulatedInstrument& instrument) {
               // The counter is shared, so copies of the std::function continue one sequence: the
               // first call gives 600000, the second -400000. Half their difference is 500000
               // counts, which the row expects as 100 mA.
               auto halves = std::make_shared<int>(0);
               instrument.receiver(4)->setSamples(
                   [halves](quint16) { return (*halves)++ % 2 == 0 ? 600000 : -400000; });
           })
        << "OK\nOutput current: 100.000 mA\nOutput voltage: 250.000 V\nOutput power: 25.000 W\n"
           "Resistance: 2500.000 Ohm"
        << cycles(allAnswer, "00", "07 ff", 1) << QList<Wait>();
    // Index 205 is 00 cd, and 250 V x 205 / 2047 gives the 25.037 V. The rate status of 1 calls
    // for 100 ms after RRate. The same pulse of 40 now waits 24 ms before the burst instead of 20.
    QTest::newRow("at 60 per second, a rate change settles")
        << 40 << 20 << 205 << 1 << true << 0
        << Setup([](SimulatedInstrument& instrument) { instrument.receiver(4)->setRateStatus(1); })
        << "OK\nOutput current: 25.037 mA\nOutput voltage: 25.037 V\nOutput power: 0.627 W\n"
           "Resistance: 1000.002 Ohm"
        << cycles(allAnswer, "01", "00 cd", 1)
        << QList<Wait>{{"4 RRate 01", "1 TSet 00 cd", 100}, {"1 TAB", "ff RStart 00 01", 24}};
    QTest::newRow("input receivers that do not answer are left alone")
        << 40 << 20 << 2047 << 1 << false << 0 << Setup([](SimulatedInstrument& instrument) {
               // Receivers 5 and 7 still appear among the expected pings, but only 6 is expected
               // to get RSet 00.
               instrument.setReaction(0, 5, SimulatedReaction::silent());
               instrument.setReaction(0, 7, SimulatedReaction::silent());
           })
        << "OK\nOutput current: 250.000 mA\nOutput voltage: 250.000 V\nOutput power: 62.500 W\n"
           "Resistance: 1000.000 Ohm"
        << cycles({"6"}, "00", "07 ff", 1) << QList<Wait>();
    // Nothing is judged: no current gives an infinite resistance, still OK.
    QTest::newRow("no current, in Spanish")
        << 40 << 20 << 2047 << 1 << false << 2
        << Setup([](SimulatedInstrument& instrument) { instrument.receiver(4)->setSamples([](quint16) { return 0; }); })
        << QStringLiteral("OK\nCorriente de salida: 0.000 mA\nTensión de salida: 250.000 V\n"
                          "Potencia de salida: 0.000 W\nResistencia: inf Ohm")
        << cycles(allAnswer, "00", "07 ff", 1) << QList<Wait>();
}

void tst_LabTransmitterTests::means()
{
    QFETCH(int, pulse);
    QFETCH(int, pause);
    QFETCH(int, voltageIndex);
    QFETCH(int, count);
    QFETCH(bool, sixty);
    QFETCH(int, language);
    QFETCH(Setup, setup);
    QFETCH(QString, text);
    QFETCH(QStringList, commands);
    QFETCH(QList<Wait>, waits);

    ServerBench bench;
    QVERIFY(LabBench::startOnJig(bench, LabBench::jigOf(17, false)));
    // Rate and language are set before the task is sent, since both shape its outcome: the rate
    // shows in the RRate command, the language in the report text.
    Settings::instance()->setSixtySamplesPerSecond(sixty);
    Translate::translate(quint8(language));
    SimulatedInstrument& instrument = bench.instrument();
    setup(instrument);

    ReceivedFrame answer;
    QVERIFY(bench.perform(
        transmitterTask(1, quint16(pulse), quint16(pause), quint16(voltageIndex), quint16(count)), &answer));
    // Checked before the body is parsed, because an error answer carries an ErrorReport and not a
    // LabReport.
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.text(), text);
    QCOMPARE(LabBench::commands(instrument), commands);
    LabBench::checkWaits(instrument, waits);

    // Left as the test ends: receiver 4 on, the transmitter at the index,
    // stopped and discharged; no recovery.
    QVERIFY(bench.client().staysQuiet(100));
    QVERIFY(!LabBench::recoveryRan(instrument));
    QVERIFY(instrument.receiver(4)->on());
    QCOMPARE(int(instrument.receiver(4)->rate()), sixty ? 1 : 0);
    // This also holds where 5 and 7 are silent: they get no RSet at all, so they must not have
    // been on to begin with.
    for (const quint8 receiver : {5, 6, 7})
        QVERIFY(!instrument.receiver(receiver)->on());
    QCOMPARE(instrument.transmitter().voltageIndex(), quint16(voltageIndex));
    QVERIFY(instrument.transmitter().stopped());
    QVERIFY(instrument.transmitter().discharged());
}

void tst_LabTransmitterTests::interrupted_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("lastCommand");
    QTest::addColumn<int>("pulses");

    QTest::newRow("receiver 4 silent in the second cycle")
        << Setup([](SimulatedInstrument& instrument) {
               // The write action runs after this setup has returned, so it captures a plain
               // pointer by value; the instrument belongs to the bench, which lives until the test
               // ends.
               SimulatedInstrument* unit = &instrument;
               // Counting TAB writes, the second one opens cycle two. Its burst then gets no
               // reply, after the pulses TAB, TBA and TAB: three in all.
               LabBench::onWrite(instrument, LabBench::command(TAB), 2, [unit] {
                   unit->setReaction(0, 4, Hardware::Receiver::Command::RStart, SimulatedReaction::silent());
               });
           })
        << "Can not receive frame\nUsualThread::rxGet, t == 35, time.elapsed() >= t\n[0xff|0x4a.0xXX.0xXX.0xXX]"
        << "ff RStart 00 01" << 3;
    QTest::newRow("transmitter too hot in the first cycle")
        << Setup([](SimulatedInstrument& instrument) {
               SimulatedInstrument* unit = &instrument;
               // The transmitter drops out inside the first TAB write, so that is the last command
               // expected: no burst follows and one pulse is counted.
               LabBench::onWrite(instrument, LabBench::command(TAB), 1, [unit] {
                   unit->injectTransmitterOff(Hardware::Transmitter::Fail::HighTemperature);
               });
           })
        << "Transmitter detected high temperature\n"
           "Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason\n"
        << "1 TAB" << 1;
    // Unit 1 is pinged first, so nothing else is sent and no pulse is driven.
    QTest::newRow("transmitter silent at its ping")
        << Setup([](SimulatedInstrument& instrument) { instrument.setReaction(0, 1, SimulatedReaction::silent()); })
        << "Device does not respond\nUsualThread::hardResponse, hub == 0, hardwareIdentifier == 0x01,"
        << "1 Ping" << 0;
}

void tst_LabTransmitterTests::interrupted()
{
    QFETCH(Setup, setup);
    QFETCH(QString, error);
    QFETCH(QString, lastCommand);
    QFETCH(int, pulses);

    ServerBench bench;
    QVERIFY(LabBench::startOnJig(bench, LabBench::jigOf(17, false)));
    // Faults go in only after the start has succeeded, so that the task meets them and not
    // startOnJig().
    setup(bench.instrument());

    ReceivedFrame answer;
    // Two cycles would drive four pulses, so the expected counts of 3, 1 and 0 each show a run cut
    // short.
    QVERIFY(bench.perform(transmitterTask(2, 40, 20, 2047, 2), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    ErrorReport report;
    report.fromByteArray(answer.body);
    // Only the beginning is compared, as a row may give just the first part of the error text.
    QVERIFY2(report.errorString().startsWith(error), qPrintable(report.errorString()));

    // The test went no further; the recovery sequence switched everything off.
    const QStringList commands = LabBench::commandsAfterRecovery(bench);
    // A failed check inside a helper returns from the helper only. Without this exit, last() could
    // be called on an empty list.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(commands.last(), lastCommand);
    QCOMPARE(commands.count(QStringLiteral("1 TAB")) + commands.count(QStringLiteral("1 TBA")), pulses);
}

QTEST_MAIN(tst_LabTransmitterTests)
#include "tst_labtransmittertests.moc"
