/*
 * Runs lab tests 1, 2, 3, 4 and 6 against a simulated instrument. Each test body starts a
 * ServerBench, prepares the units, performs one LabTask and decodes the answer as a LabReport or
 * an ErrorReport. It then compares the row's expectations with the answer and, where a row gives
 * them, with the commands sent and the state the units were left in. Rows carry functions as data:
 * a Fill completes the task, a Setup prepares the instrument beforehand and a Check inspects it
 * afterwards. The sampling rate lives in the Settings singleton, so it is put back around every
 * row.
 */
#include "support/LabBench.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "bus/ShortCircuit.h"
#include "messages/ErrorReport.h"
#include "messages/LabReport.h"
#include "messages/TaskCode.h"
#include "model/DeviceInfo.h"
#include "model/Factors.h"
#include "model/Settings.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <functional>

namespace {

using Fill = std::function<void(LabTask&)>;
using Setup = std::function<void(SimulatedInstrument&)>;
// Looks at the units once the test has ended.
using Check = Setup;

using LabBench::Wait;

// Switch 3 relay by relay, each on every row: one cycle.
QStringList toggledSwitch3()
{
    // One ping and one reset open the list, then each of the 17 relays adds three configurations,
    // an apply and a reset: 2 + 17 * 5 = 87 commands.
    QStringList commands = {"3 Ping", "3 SReset"};
    for (uint relay = 17; relay <= 33; ++relay) {
        for (uint row = 0; row < 3; ++row)
            commands << LabBench::configure(row, relay);
        commands << "3 SApply" << "3 SReset";
    }
    return commands;
}

void silence(SimulatedInstrument& instrument, const QSet<quint8>& units)
{
    // No command is named, so the reaction covers the whole unit on hub 0, its answer to a ping
    // included.
    for (const quint8 unit : units)
        instrument.setReaction(0, unit, SimulatedReaction::silent());
}

} // namespace

// QTest keeps column values in QVariant, so each column type must be a declared metatype. Check
// needs no line of its own: it is the same type as Setup, and a second declaration would not
// compile.
Q_DECLARE_METATYPE(Fill)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(QList<Wait>)

class tst_LabModuleTests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commands_data();
    void commands();
    void receiverSamples_data();
    void receiverSamples();
    void receiverFailures_data();
    void receiverFailures();
};

void tst_LabModuleTests::init()
{
    // The setting outlives a test function, so every row starts from 50 per second whatever was
    // set before it.
    Settings::instance()->setSixtySamplesPerSecond(false);
}

void tst_LabModuleTests::cleanup()
{
    // Runs even when a failed QVERIFY has left the test early, so a row at 60 per second can't
    // pass its rate on.
    Settings::instance()->setSixtySamplesPerSecond(false);
}

void tst_LabModuleTests::commands_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<bool>("sixty");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<Wait>>("waits");
    QTest::addColumn<Check>("check");

    // commands() calls setup unconditionally, and calling an empty std::function throws, so rows
    // without preparation need this no-op. Fill is different: LabBench::task() receives it and
    // test 1 passes an empty one.
    const Setup none = [](SimulatedInstrument&) {};
    // A QVERIFY in a lambda returns only from the lambda. That is enough here, because the check
    // is the last thing commands() does.
    const Check inputReceiversOff = [](SimulatedInstrument& instrument) {
        for (const quint8 receiver : {5, 6, 7})
            QVERIFY(!instrument.receiver(receiver)->on());
    };
    // Builds the commands of test 1 for a rate given as two hex digits. All three receivers are
    // pinged, switched off and given the rate before the first one is switched on.
    const auto garland = [](const QString& rate) {
        QStringList commands = {"5 Ping", "6 Ping", "7 Ping", "5 RSet 00", "6 RSet 00", "7 RSet 00"};
        commands << "5 RRate " + rate << "6 RRate " + rate << "7 RRate " + rate;
        // The start goes to ff and not to one receiver, so just the receiver under test may be on
        // while it runs. 0x19 asks for 25 samples.
        for (const QString receiver : {"5", "6", "7"})
            commands << receiver + " RSet 01" << "ff RStart 00 19" << receiver + " RSet 00";
        return commands;
    };

    // 25 samples at 50 per second take 500 ms, and the wait of 515 adds 15 to that.
    QTest::newRow("1: receivers in turn at 50 per second")
        << 1 << Fill() << false << none << garland("00")
        << QList<Wait>{{"ff RStart 00 19", "5 RSet 00", 515}} << inputReceiversOff;
    // At 60 per second 25 samples take 416 ms in whole numbers, and 15 more give 431. The rate
    // status set on the receivers brings in the wait of 100 after the rate command.
    QTest::newRow("1: at 60 per second, a rate change settles")
        << 1 << Fill() << true << Setup([](SimulatedInstrument& instrument) {
               for (const quint8 receiver : {5, 6, 7})
                   instrument.receiver(receiver)->setRateStatus(1);
           })
        << garland("01") << QList<Wait>{{"5 RRate 01", "5 RSet 01", 100}, {"ff RStart 00 19", "5 RSet 00", 431}}
        << inputReceiversOff;

    // Pairs are row first, then relay. The list ends with the apply and has no reset after it, so
    // the connections must still be there when the check runs.
    QTest::newRow("3: relay 5 on rows 0 and 2, left applied")
        << 3 << Fill([](LabTask& t) {
               t.setHardwareIdentifier(2);
               t.setRowsRelays({qMakePair(uchar(0), uchar(5)), qMakePair(uchar(2), uchar(5))});
           })
        << false << none << QStringList{"2 Ping", "2 SReset", "2 SCfg 00 05", "2 SCfg 02 05", "2 SApply"}
        << QList<Wait>{{"2 SReset", "2 SCfg 00 05", 10}} << Check([](SimulatedInstrument& instrument) {
               QCOMPARE(instrument.switchBlock(0, 2)->appliedConnections(),
                        (QVector<SwitchConnection>{{0, 5}, {2, 5}}));
           });

    // Each cycle swaps and swaps back, so two cycles give four commands and the receiver ends
    // unswapped.
    QTest::newRow("4: receiver 6 swapped back and forth")
        << 4 << Fill([](LabTask& t) {
               t.setHardwareIdentifier(6);
               t.setCycles(2);
           })
        << false << none << QStringList{"6 Ping", "6 RSwap 01", "6 RSwap 00", "6 RSwap 01", "6 RSwap 00"}
        << QList<Wait>{{"6 RSwap 01", "6 RSwap 00", 100}}
        << Check([](SimulatedInstrument& instrument) { QVERIFY(!instrument.receiver(6)->swapped()); });
    // The waits cover both sides of a step: 100 with the relay closed, then 10 after a reset
    // before the next configuration. The pair with 0x11 is the opening reset followed by relay 17,
    // the first one of switch 3.
    QTest::newRow("4: switch 3 relay by relay")
        << 4 << Fill([](LabTask& t) {
               t.setHardwareIdentifier(3);
               t.setCycles(1);
           })
        << false << none << toggledSwitch3()
        << QList<Wait>{{"3 SApply", "3 SReset", 100}, {"3 SReset", "3 SCfg 00 11", 10}}
        << Check([](SimulatedInstrument& instrument) {
               QVERIFY(instrument.switchBlock(0, 3)->appliedConnections().isEmpty());
           });
    // The indexes are 0x7ff = 2047 and 0x66 = 102, and the order puts the high one first. A cycle
    // therefore ends at 102, which leaves the short-circuit flag set. The waits stay at 100
    // although the transmitter reports a set status of 1.
    QTest::newRow("4: transmitter between the extreme indexes, whatever its status")
        << 4 << Fill([](LabTask& t) {
               t.setHardwareIdentifier(1);
               t.setCycles(2);
           })
        << false << Setup([](SimulatedInstrument& instrument) { instrument.transmitter().setSetStatus(1); })
        << QStringList{"1 Ping", "1 TSet 07 ff", "1 TSet 00 66", "1 TSet 07 ff", "1 TSet 00 66"}
        << QList<Wait>{{"1 TSet 07 ff", "1 TSet 00 66", 100}, {"1 TSet 00 66", "1 TSet 07 ff", 100}}
        << Check([](SimulatedInstrument& instrument) {
               QCOMPARE(instrument.transmitter().voltageIndex(), quint16(102));
               QVERIFY(ShortCircuit::instance()->shortCircuit());
           });

    // Index 300 is sent as 01 2c. A cycle is one pulse in each direction, TAB then TBA, each
    // closed by a stop and a discharge. The pause is measured from the discharge to the next
    // pulse, and at this index the short-circuit flag ends cleared.
    QTest::newRow("6: one pulse train")
        << 6 << Fill([](LabTask& t) {
               t.setPulse(40);
               t.setPause(20);
               t.setVoltageIndex(300);
               t.setCycles(1);
           })
        << false << none
        << QStringList{"1 Ping", "1 TSet 01 2c", "1 TAB",  "1 TStop", "1 TDischarge",
                       "1 TBA",  "1 TStop",      "1 TDischarge"}
        << QList<Wait>{{"1 TAB", "1 TStop", 40}, {"1 TDischarge", "1 TBA", 20}, {"1 TBA", "1 TStop", 40}}
        << Check([](SimulatedInstrument& instrument) {
               QVERIFY(instrument.transmitter().stopped());
               QVERIFY(instrument.transmitter().discharged());
               QCOMPARE(instrument.transmitter().voltageIndex(), quint16(300));
               QVERIFY(!ShortCircuit::instance()->shortCircuit());
           });
    // The index is set once, before the first cycle, so the list has 2 + 2 * 6 = 14 commands. With
    // a set status of 1 a wait of 10 comes between the index and the first pulse. Index 102 leaves
    // the short-circuit flag set, unlike the 300 of the row above.
    QTest::newRow("6: two cycles at the test-pulse index, a set status settles")
        << 6 << Fill([](LabTask& t) {
               t.setPulse(45);
               t.setPause(25);
               t.setVoltageIndex(102);
               t.setCycles(2);
           })
        << false << Setup([](SimulatedInstrument& instrument) { instrument.transmitter().setSetStatus(1); })
        << QStringList{"1 Ping",  "1 TSet 00 66", "1 TAB",        "1 TStop", "1 TDischarge", "1 TBA",
                       "1 TStop", "1 TDischarge", "1 TAB",        "1 TStop", "1 TDischarge", "1 TBA",
                       "1 TStop", "1 TDischarge"}
        << QList<Wait>{{"1 TSet 00 66", "1 TAB", 10}, {"1 TAB", "1 TStop", 45}, {"1 TDischarge", "1 TBA", 25}}
        << Check([](SimulatedInstrument& instrument) {
               QVERIFY(instrument.transmitter().stopped());
               QVERIFY(instrument.transmitter().discharged());
               QVERIFY(ShortCircuit::instance()->shortCircuit());
           });
}

void tst_LabModuleTests::commands()
{
    QFETCH(int, test);
    QFETCH(Fill, fill);
    QFETCH(bool, sixty);
    QFETCH(Setup, setup);
    QFETCH(QStringList, expected);
    QFETCH(QList<Wait>, waits);
    QFETCH(Check, check);

    ServerBench bench;
    QVERIFY(bench.start());
    Settings::instance()->setSixtySamplesPerSecond(sixty);
    setup(bench.instrument());
    // Clearing comes after the start and the setup, so the log compared below holds just the
    // traffic of the task.
    bench.instrument().frameLog().clear();

    ReceivedFrame answer;
    QVERIFY(bench.perform(LabBench::task(1, test, fill), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    // These tests answer with a verdict and no samples; test 2 does the reverse, as
    // receiverSamples() checks.
    QCOMPARE(report.text(), QStringLiteral("OK"));
    QVERIFY(report.samples().isEmpty());
    QCOMPARE(LabBench::commands(bench.instrument()), expected);
    // A failure inside this helper returns from the helper alone, so the check below still runs
    // and can add its own message.
    LabBench::checkWaits(bench.instrument(), waits);
    check(bench.instrument());
}

void tst_LabModuleTests::receiverSamples_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<bool>("sixty");
    QTest::addColumn<QSet<quint8>>("silent");
    QTest::addColumn<QVector<qint32>>("readings");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QVector<float>>("samples");

    // Factors from a raw reading to a converted value: input applies to receiver 6 and output to
    // receiver 4 in the rows below.
    const float input = 0.0025f;
    const float output = 0.0002f;
    // The readings are the ends of the signed 24-bit range and zero. A float holds them exactly,
    // so the raw values must come back unchanged. The receiver under test is pinged twice: once
    // among all four, once by itself.
    QTest::newRow("receiver 5 raw at 50 per second")
        << Fill([](LabTask& t) {
               t.setHardwareIdentifier(5);
               t.setSamples(3);
           })
        << false << QSet<quint8>() << QVector<qint32>{-8388608, 0, 8388607}
        << QStringList{"4 Ping",    "5 Ping",    "6 Ping",    "7 Ping",    "5 Ping",
                       "4 RSet 00", "6 RSet 00", "7 RSet 00", "5 RSet 01", "5 RRate 00",
                       "ff RStart 00 03"}
        << QVector<float>{-8388608.0f, 0.0f, 8388607.0f};
    // 400 * 0.0025 gives 1, well inside the range. 8388607 * 0.0025 gives about 20971, so both
    // extreme readings are cut to 20000 with their sign kept.
    QTest::newRow("receiver 6 converted at 60 per second, clamped to the input range")
        << Fill([](LabTask& t) {
               t.setHardwareIdentifier(6);
               t.setSamples(4);
               t.setConvert(true);
           })
        << true << QSet<quint8>() << QVector<qint32>{400, -400, 8388607, -8388608}
        << QStringList{"4 Ping",    "5 Ping",    "6 Ping",    "7 Ping",    "6 Ping",
                       "4 RSet 00", "5 RSet 00", "7 RSet 00", "6 RSet 01", "6 RRate 01",
                       "ff RStart 00 04"}
        << QVector<float>{400 * input, -400 * input, 20000.0f, -20000.0f};
    // The row also sets 60 per second, yet the rate sent is 02: the task's hz500 wins over the
    // setting. 8388607 * 0.0002 gives about 1678, which passes through uncut.
    QTest::newRow("receiver 4 converted at 500 per second, not clamped")
        << Fill([](LabTask& t) {
               t.setHardwareIdentifier(4);
               t.setSamples(2);
               t.setConvert(true);
               t.setHz500(true);
           })
        << true << QSet<quint8>() << QVector<qint32>{1000, 8388607}
        << QStringList{"4 Ping",    "5 Ping",    "6 Ping",    "7 Ping",    "4 Ping",
                       "5 RSet 00", "6 RSet 00", "7 RSet 00", "4 RSet 01", "4 RRate 02",
                       "ff RStart 00 02"}
        << QVector<float>{1000 * output, 8388607 * output};
    // Receivers 4, 5 and 6 are still pinged, but with no answer they get no RSet 00.
    QTest::newRow("only the tested receiver answers: none switched off")
        << Fill([](LabTask& t) {
               t.setHardwareIdentifier(7);
               t.setSamples(1);
           })
        << false << QSet<quint8>{4, 5, 6} << QVector<qint32>{-5}
        << QStringList{"4 Ping", "5 Ping", "6 Ping", "7 Ping", "7 Ping", "7 RSet 01", "7 RRate 00", "ff RStart 00 01"}
        << QVector<float>{-5.0f};
}

void tst_LabModuleTests::receiverSamples()
{
    QFETCH(Fill, fill);
    QFETCH(bool, sixty);
    QFETCH(QSet<quint8>, silent);
    QFETCH(QVector<qint32>, readings);
    QFETCH(QStringList, expected);
    QFETCH(QVector<float>, samples);

    ServerBench bench;
    QVERIFY(bench.start());
    LabBench::fitReceivers(bench.instrument());
    Settings::instance()->setSixtySamplesPerSecond(sixty);
    silence(bench.instrument(), silent);
    // All receivers get the same readings, so the values alone don't show which one was sampled;
    // the command list does. value() yields 0 for an index past the end instead of asserting.
    for (SimulatedReceiver* receiver : bench.instrument().receivers())
        receiver->setSamples([readings](quint16 index) { return readings.value(index); });
    bench.instrument().frameLog().clear();

    const LabTask task = LabBench::task(2, 2, fill);
    ReceivedFrame answer;
    QVERIFY(bench.perform(task, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    QVERIFY(report.text().isEmpty());
    QCOMPARE(report.samples(), samples);
    QCOMPARE(LabBench::commands(bench.instrument()), expected);
    // Left on at its rate; the others that answered are off.
    const SimulatedReceiver* tested = bench.instrument().receiver(task.hardwareIdentifier());
    // The pointer belongs to the bench, so it stays valid until the end of the test.
    QVERIFY(tested->on());
    QCOMPARE(int(tested->rate()), task.hz500() ? 2 : sixty ? 1 : 0);
}

void tst_LabModuleTests::receiverFailures_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("error");

    // The factors are removed after the receivers were fitted, because the setup runs last. The
    // task must ask for conversion, otherwise no factor would be looked up.
    QTest::newRow("no factor to convert with")
        << Setup([](SimulatedInstrument&) { Factors::instance()->clearHardwareIdentifiersFactors(); })
        << QStringLiteral("Initialization error\nUsualThread::rxConvert, hardwareIdentifier == 0x06, "
                          "!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)\n")
               + Hardware::DeviceInfo::longName(0, 6);
    // Three samples at 50 per second take 60 ms, and 15 more give the 75 in the message. Two
    // samples arrive, so the wait for the third runs out.
    QTest::newRow("burst one sample short")
        << Setup([](SimulatedInstrument& instrument) { instrument.receiver(6)->setSampleSurplus(-1); })
        << QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 75, time.elapsed() >= t\n"
                          "[0x06|0x4a.0xXX.0xXX.0xXX]");
    // The text stops at a comma because the test compares just the start of the error.
    QTest::newRow("tested receiver silent")
        << Setup([](SimulatedInstrument& instrument) { silence(instrument, {6}); })
        << QStringLiteral("Device does not respond\nUsualThread::hardResponse, hub == 0, hardwareIdentifier == 0x06, ");
}

void tst_LabModuleTests::receiverFailures()
{
    QFETCH(Setup, setup);
    QFETCH(QString, error);

    ServerBench bench;
    QVERIFY(bench.start());
    LabBench::fitReceivers(bench.instrument());
    setup(bench.instrument());

    ReceivedFrame answer;
    // One task serves all rows: receiver 6, three samples, converted. The expected texts depend on
    // these values, so change them together.
    QVERIFY(bench.perform(LabBench::task(3, 2,
                                         [](LabTask& t) {
                                             t.setHardwareIdentifier(6);
                                             t.setSamples(3);
                                             t.setConvert(true);
                                         }),
                          &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    ErrorReport report;
    report.fromByteArray(answer.body);
    QVERIFY2(report.errorString().startsWith(error), qPrintable(report.errorString()));
    // Lifts the silence of the last row, so that receiver 6 is no longer mute while the
    // switched-off state is checked.
    bench.instrument().clearReactions();
    LabBench::checkSwitchedOff(bench);
}

// The class is declared in a source file, so its moc output has to be included below for the
// meta-object to be linked.
QTEST_MAIN(tst_LabModuleTests)
#include "tst_labmoduletests.moc"
