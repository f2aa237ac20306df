/*
 * Runs the relay walks of the switch tests, mostly on a simulated jig, and checks the wording of a
 * failed verdict, the stop after a fault midway and the rows held during switch recovery. Events
 * are tied to the nth matching frame written, so a fault or a language change lands on a known
 * relay pair. A walk goes from pair 0 - 1 to 32 - 33 and then back, which is what the pulse counts
 * in the rows are worked out from. The language is global state and goes back to English after
 * every row.
 */
#include "support/LabBench.h"
#include "SimulatedInstrument.h"
#include "SimulatedJig.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "messages/ErrorReport.h"
#include "messages/LabReport.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "server/Translate.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

using LabBench::configure;

// Acts on the bench once the jig is in place, before the task is sent.
using Setup = std::function<void(SimulatedInstrument&, SimulatedJig&)>;

constexpr quint8 TAB = Hardware::Transmitter::Command::TAB;

} // namespace

Q_DECLARE_METATYPE(Setup)

class tst_LabSwitchTests : public QObject
{
    Q_OBJECT

private slots:
    // Needed after every row, as the language is shared by the whole process and a row may end in
    // Russian or Spanish.
    void cleanup();

    void verdictLanguage_data();
    void verdictLanguage();
    void walkInterrupted_data();
    void walkInterrupted();
    void multiHubSwitchTestSendsNothing();
    void switchRecoveryHoldsWholeRows();

private:
    static LabTask walkTask(quint32 identifier, int test, quint16 cycles);
};

void tst_LabSwitchTests::cleanup()
{
    Translate::translate(0);
}

LabTask tst_LabSwitchTests::walkTask(quint32 identifier, int test, quint16 cycles)
{
    // The lambda captures cycles by value, so it does not depend on this call's parameter staying
    // alive.
    return LabBench::task(identifier, test, [cycles](LabTask& task) { task.setCycles(cycles); });
}

void tst_LabSwitchTests::verdictLanguage_data()
{
    // Both columns are language numbers for Translate: 0 English, 1 Russian, 2 Spanish. The first
    // is in force when the task is sent, the second from the first pulse on.
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("walking");
    QTest::addColumn<QString>("text");

    // Pair 1 - 2 fails because relay 2 stays open on row 1. Channel 1 then reads zero while
    // channel 3 still reads full voltage, so the verdict marks them separately.
    QTest::newRow("English") << 0 << 0
                             << "FAIL\nCycle: 1\nDirection: forward\nRelays: 1 - 2\n"
                                "Channel: 1, Input voltage: 0.000 mV [FAIL]\nChannel: 3, Input voltage: 20000.000 mV [OK]";
    QTest::newRow("Russian") << 1 << 1
                             << QStringLiteral("ОТКАЗ\nЦикл: 1\nНаправление: прямое\nРеле: 1 - 2\n"
                                               "Канал: 1, Входное напряжение: 0.000 мВ [ОТКАЗ]\n"
                                               "Канал: 3, Входное напряжение: 20000.000 мВ [OK]");
    QTest::newRow("Spanish") << 2 << 2
                             << QStringLiteral("FALLO\nCiclo: 1\nDirección: directo\nRelés: 1 - 2\n"
                                               "Canal: 1, Tensión de entrada: 0.000 mV [FALLO]\n"
                                               "Canal: 3, Tensión de entrada: 20000.000 mV [OK]");
    // The failure word is the one of the accepted task; the other words are
    // those of the moment the text is written.
    QTest::newRow("Russian when accepted, English while walking")
        << 1 << 0
        << QStringLiteral("ОТКАЗ\nCycle: 1\nDirection: forward\nRelays: 1 - 2\n"
                          "Channel: 1, Input voltage: 0.000 mV [ОТКАЗ]\nChannel: 3, Input voltage: 20000.000 mV [OK]");
    // FAIL stays in both places it occurs, in the heading and beside channel 1, while the labels
    // and units around it turn Spanish.
    QTest::newRow("English when accepted, Spanish while walking")
        << 0 << 2
        << QStringLiteral("FAIL\nCiclo: 1\nDirección: directo\nRelés: 1 - 2\n"
                          "Canal: 1, Tensión de entrada: 0.000 mV [FAIL]\n"
                          "Canal: 3, Tensión de entrada: 20000.000 mV [OK]");
}

void tst_LabSwitchTests::verdictLanguage()
{
    QFETCH(int, accepted);
    QFETCH(int, walking);
    QFETCH(QString, text);

    ServerBench bench;
    // Relay 2 does not close on row 1: the second pair fails.
    const std::shared_ptr<SimulatedJig> jig = LabBench::jigOf(12, false);
    jig->setStuckOpen(1, 2);
    QVERIFY(LabBench::startOnJig(bench, jig));
    // Must come before the task is sent, since the failure word is taken from the language at
    // acceptance.
    Translate::translate(quint8(accepted));
    // The first TAB pulse is a moment when the task has surely been accepted and no verdict has
    // been written yet. Rows with one language need no hook.
    if (walking != accepted) {
        LabBench::onWrite(bench.instrument(), LabBench::command(TAB), 1,
                          [walking] { Translate::translate(quint8(walking)); });
    }
    ReceivedFrame answer;
    QVERIFY(bench.perform(walkTask(2, 12, 1), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.text(), text);
}

void tst_LabSwitchTests::walkInterrupted_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("lastCommand");
    QTest::addColumn<int>("pulses");

    // Test 9 pulses three times per pair, once for each row. Relays 4 - 5 are the fifth pair, so 4
    // * 3 pulses precede it and pulse 14 falls on its row 1. Just RStart goes unanswered, hence
    // the pulse and the start are both sent before the walk stops. One sample at 50 per second
    // takes 20 ms, and 15 more give the 35 in the message.
    QTest::newRow("9: receiver 7 stops sampling at relays 4 - 5")
        << 9 << Setup([](SimulatedInstrument& instrument, SimulatedJig&) {
               SimulatedInstrument* unit = &instrument;
               LabBench::onWrite(instrument, LabBench::command(TAB), 4 * 3 + 2, [unit] {
                   unit->setReaction(0, 7, Hardware::Receiver::Command::RStart, SimulatedReaction::silent());
               });
           })
        << "Can not receive frame\nUsualThread::rxGet, t == 35, time.elapsed() >= t\n[0x07|0x4a.0xXX.0xXX.0xXX]"
        << "ff RStart 00 01" << 4 * 3 + 2;
    QTest::newRow("12: switch 3 stops answering its apply at relays 16 - 17")
        << 12 << Setup([](SimulatedInstrument& instrument, SimulatedJig&) {
               // The action runs long after this setup has returned, so it keeps its own copy of
               // the pointer. The instrument belongs to the bench, which outlives the walk.
               SimulatedInstrument* unit = &instrument;
               LabBench::onWrite(
                   instrument,
                   [](const QCanBusFrame& frame) {
                       // The unit is compared as well as the command, because switch 2 takes the
                       // same SApply and would otherwise be counted too. The 17th apply of switch
                       // 3 belongs to pair 16 - 17; its pulse never comes, which leaves 16 pulses.
                       return frame.frameId() == 3 && LabBench::command(Hardware::Switch::Command::SApply)(frame);
                   },
                   17, [unit] { unit->setReaction(0, 3, SimulatedReaction::silent()); });
           })
        << "Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n[0x00000003|0x3e.0x"
        << "3 SApply" << 16;

    // Makes a setup that raises a failure at the nth pulse. The flag picks the transmitter as its
    // source when true and the supply manager when false, so the reason must come from the
    // matching Fail codes. All values are captured by copy, as the setup is called long after this
    // returns.
    const auto fault = [](int nth, bool transmitter, quint8 reason) {
        return Setup([nth, transmitter, reason](SimulatedInstrument& instrument, SimulatedJig&) {
            LabBench::faultAtPulse(instrument, nth, transmitter, reason);
        });
    };
    // Test 12 pulses once per pair, so the fifth pulse is the one at relays 4 - 5.
    QTest::newRow("12: transmitter too hot at relays 4 - 5")
        << 12 << fault(5, true, Hardware::Transmitter::Fail::HighTemperature)
        << "Transmitter detected high temperature\n"
           "Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason\nA - B: 4 - 5"
        << "1 TAB" << 5;
    // Index 205 cleared the short-circuit flag.
    QTest::newRow("9: transmitter short circuit at relays 4 - 5, row 1")
        << 9 << fault(4 * 3 + 2, true, Hardware::Transmitter::Fail::ShortCircuit)
        << "Too high output power\nCrash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\nA - B: 4 - 5"
        << "1 TAB" << 4 * 3 + 2;
    // The way forward takes 33 pulses. The way back starts again at 32 - 33, so its seventh pulse
    // is at 32 - 6 = 26, which is pulse 40 of the walk.
    QTest::newRow("12: supply current too high walking back at relays 26 - 27")
        << 12 << fault(33 + 7, false, Hardware::SupplyManager::Fail::Current)
        << "Supply manager detected high output current\n"
           "Crash::crash, Hardware::SupplyManager::Fail::Current == reason\nA - B: 26 - 27"
        << "1 TAB" << 33 + 7;
}

void tst_LabSwitchTests::walkInterrupted()
{
    QFETCH(int, test);
    QFETCH(Setup, setup);
    QFETCH(QString, error);
    QFETCH(QString, lastCommand);
    QFETCH(int, pulses);

    ServerBench bench;
    const std::shared_ptr<SimulatedJig> jig = LabBench::jigOf(test, false);
    QVERIFY(LabBench::startOnJig(bench, jig));
    // Comes after the start so that the hooks count frames of the walk.
    setup(bench.instrument(), *jig);

    ReceivedFrame answer;
    QVERIFY(bench.perform(walkTask(3, test, 1), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    ErrorReport report;
    report.fromByteArray(answer.body);
    // Only the start is compared, so details that follow the relay pair may vary without failing
    // the row.
    QVERIFY2(report.errorString().startsWith(error), qPrintable(report.errorString()));
    QVERIFY(!report.records().isEmpty());

    // The walk went no further; the recovery sequence switched everything off.
    const QStringList commands = LabBench::commandsAfterRecovery(bench);
    // A failed check inside the helper returns from the helper alone. Without this exit, last()
    // could be called on an empty list, which is not allowed.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(commands.last(), lastCommand);
    // Whole entries are counted, so this is the number of TAB pulses in both directions up to the
    // fault.
    QCOMPARE(commands.count(QStringLiteral("1 TAB")), pulses);
}

void tst_LabSwitchTests::multiHubSwitchTestSendsNothing()
{
    ServerBench bench;
    // The bench is set up with a jig made for test 12, but the task below asks for test 10.
    QVERIFY(LabBench::startOnJig(bench, LabBench::jigOf(12, true)));
    ReceivedFrame answer;
    // 65535 is the largest cycle count the field can hold. The test must still finish with OK and
    // an empty command list.
    QVERIFY(bench.perform(walkTask(4, 10, 65535), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.text(), QStringLiteral("OK"));
    QCOMPARE(LabBench::commands(bench.instrument()), QStringList());
}

void tst_LabSwitchTests::switchRecoveryHoldsWholeRows()
{
    ServerBench bench;
    QVERIFY(bench.start());
    bench.instrument().frameLog().clear();
    // What the relays hold when each reset comes: the first reset after an
    // apply finds the whole row closed on both switches.
    SimulatedInstrument* instrument = &bench.instrument();
    auto held = std::make_shared<QVector<QVector<SwitchConnection>>>();
    // The write-failure hook serves as an observer here: it sees each frame before the reset takes
    // effect, so the relays can still be read as closed. The list is shared because the hook is
    // stored in the instrument.
    instrument->setWriteFailure([instrument, held](const QCanBusFrame& frame) {
        // Resets of the recovery sequence are left out, otherwise the count of eight below would
        // not hold. Joining switch 2 before switch 3 gives the relays in rising order.
        if (!LabBench::isRecoveryFrame(frame) && LabBench::command(Hardware::Switch::Command::SReset)(frame))
            held->append(instrument->switchBlock(0, 2)->appliedConnections()
                         + instrument->switchBlock(0, 3)->appliedConnections());
        // False lets the write go through, so watching does not disturb the test.
        return false;
    });
    ReceivedFrame answer;
    QVERIFY(bench.perform(walkTask(5, 15, 1), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.text(), QStringLiteral("OK"));

    QStringList expected = {"2 Ping", "3 Ping", "2 SReset", "3 SReset"};
    // Each row is configured across both switches, 34 relays in all, before either switch applies.
    // Both are then reset before the next row begins.
    for (uint row = 0; row < 3; ++row) {
        for (uint relay = 0; relay <= 33; ++relay)
            expected << configure(row, relay);
        expected << "2 SApply" << "3 SApply" << "2 SReset" << "3 SReset";
    }
    QCOMPARE(LabBench::commands(bench.instrument()), expected);
    // The closed row has to be held for at least two seconds before the first reset.
    QVERIFY(LabBench::gap(bench.instrument(), "3 SApply", "2 SReset") >= 2000);
    // Two resets at the start and two for each of the three rows make eight entries.
    QCOMPARE(held->size(), 8);
    for (int row = 0; row < 3; ++row) {
        QVector<SwitchConnection> whole;
        for (quint8 relay = 0; relay <= 33; ++relay)
            whole.append({quint8(row), relay});
        // Entries 0 and 1 are the opening resets, so row 1, for example, has entries 4 and 5. The
        // first of a pair is taken as switch 2 is about to be reset and shows relays 0 to 33.
        QCOMPARE(held->at(2 + 2 * row), whole);
        // By the second reset switch 2 has already let go, which leaves the 17 relays of switch 3.
        QCOMPARE(held->at(3 + 2 * row).size(), 17);
    }
    for (const quint8 identifier : Hardware::Switch::Property::HardwareIdentifiers)
        QVERIFY(bench.instrument().switchBlock(0, identifier)->appliedConnections().isEmpty());
    QVERIFY(bench.instrument().transmitter().stopped());
}

QTEST_MAIN(tst_LabSwitchTests)
#include "tst_labswitchtests.moc"
