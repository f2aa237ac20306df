/*
 * Runs the relay walks of tests 9 and 12 against a simulated instrument and jig, and checks the
 * report, the note and the exact commands sent. Each row of walks_data() gives a test, a jig state
 * and the number of readings after which the walk must end. walks() starts a fresh bench, performs
 * one task, decodes the answer and compares the command log with the list that walk() builds on
 * its own. The sample rate sits in the Settings singleton, which outlives the bench, so it is
 * reset around each row.
 */
#include "support/LabBench.h"
#include "SimulatedInstrument.h"
#include "SimulatedJig.h"
#include "SimulatedReceiver.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "bus/ShortCircuit.h"
#include "messages/ErrorReport.h"
#include "messages/LabReport.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"
#include "model/Settings.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

using LabBench::configure;
using LabBench::Wait;
// Acts on the bench once the jig is in place, before the task is sent.
using Setup = std::function<void(SimulatedInstrument&, SimulatedJig&)>;

// The two hex bytes 00 cd are voltage index 205, the value walks() reads back from the transmitter
// at the end.
QStringList preparation(const QString& rate)
{
    QStringList commands;
    for (int unit = 0; unit <= 7; ++unit)
        commands << QStringLiteral("%1 Ping").arg(unit);
    // Order matters because walks() compares whole lists: both receivers get their rate before
    // either gets its swap command.
    commands << "5 RSet 01" << "7 RSet 01" << "4 RSet 00" << "6 RSet 00" << "5 RRate " + rate << "7 RRate " + rate
             << "5 RSwap 00" << "7 RSwap 00" << "2 SReset" << "3 SReset" << "1 TSet 00 cd";
    return commands;
}

// Apply and settle, one positive pulse read by receivers 5 and 7, release.
const QStringList Reading = {"2 SApply", "3 SApply",     "1 TAB",    "ff RStart 00 01",
                             "1 TStop",  "1 TDischarge", "2 SReset", "3 SReset"};

// What the walk of test 9 or 12 sends over `cycles` cycles, up to and with
// the reading numbered `readings` (all when -1).
QStringList walk(int test, int cycles, int readings, const QString& rate)
{
    QStringList commands = preparation(rate);
    int read = 0;
    // Adds the readings of one pair of neighbouring relays. Test 9 reads each of the three rows in
    // turn, test 12 reads once with all rows configured.
    const auto pair = [&](uint leading, uint trailing) {
        const uint lower = qMin(leading, trailing);
        const uint upper = qMax(leading, trailing);
        const int rows = test == 9 ? 3 : 1;
        for (int row = 0; row < rows; ++row) {
            // Past the limit nothing is added, and the loops below run on without effect. With 36
            // readings in test 9, pairs 0 - 1 to 10 - 11 use 33 and pair 11 - 12 takes the last 3.
            if (readings >= 0 && read >= readings)
                return;
            if (test == 9) {
                // The leading relay goes on all three rows, the trailing one on row 0 and on the
                // row being read, so for row 0 the same command is expected twice. Which relay
                // leads depends on the direction.
                commands << configure(0, leading) << configure(1, leading) << configure(2, leading)
                         << configure(0, trailing) << configure(uint(row), trailing);
            } else {
                // The lower relay comes first whichever way the walk goes, so 7 to 6 on the way
                // back sends the same commands as 6 to 7.
                for (uint r = 0; r < 3; ++r)
                    commands << configure(r, lower) << configure(r, upper);
            }
            commands << Reading;
            ++read;
        }
    };
    // A cycle has 33 pairs up and 33 down: 66 readings in test 12, 198 in test 9. The way back
    // starts at 33 to 32 and ends at 1 to 0.
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (uint relay = 0; relay < 33; ++relay)
            pair(relay, relay + 1);
        for (uint relay = 33; relay > 0; --relay)
            pair(relay, relay - 1);
    }
    return commands;
}

} // namespace

// QTest columns hold their values as QVariant, which needs these types declared to the meta-type
// system, at global scope.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(QList<Wait>)

// The relay walks of tests 9 and 12 on their jig, sound and with its defect.
class tst_LabSwitchWalks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void walks_data();
    void walks();
};

void tst_LabSwitchWalks::init()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
}

// Also runs after a failed row, so a row at 60 per second cannot change the rate for what follows.
void tst_LabSwitchWalks::cleanup()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
}

void tst_LabSwitchWalks::walks_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<bool>("withFault");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<bool>("sixty");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("readings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QList<Wait>>("waits");

    // Typed as Setup rather than left a bare lambda, because the type of a streamed value must
    // match its column.
    const Setup none = [](SimulatedInstrument&, SimulatedJig&) {};
    // A full walk finishes on the backward pair 1 to 0. The note puts the lower relay first, hence
    // 0 - 1.
    QTest::newRow("9 on its jig")
        << 9 << false << 1 << false << none << -1 << "OK"
        << "A - B: 0 - 1"
        << QList<Wait>{{"2 SApply", "1 TAB", 10},
                       {"1 TAB", "ff RStart 00 01", 40},
                       {"1 TDischarge", "2 SReset", 20},
                       {"3 SReset", "2 SCfg 00 01", 10}};
    // On row 2 channel 3 has to see the pulse and channel 1 must not, so the same 0.000 mV passes
    // for one and fails for the other.
    QTest::newRow("9 with a relay that does not close on row 2")
        << 9 << true << 1 << false << none << 11 * 3 + 3
        << "FAIL\nCycle: 1\nDirection: forward\nRelays: 11 - 12\nRow: 2\n"
           "Channel: 1, Input voltage: 0.000 mV [OK]\nChannel: 3, Input voltage: 0.000 mV [FAIL]"
        << "A - B: 11 - 12" << QList<Wait>();
    QTest::newRow("12 on its jig") << 12 << false << 1 << false << none << -1 << "OK"
                                   << "A - B: 0 - 1"
                                   << QList<Wait>{{"2 SReset", "1 TSet 00 cd", 20}, {"1 TAB", "ff RStart 00 01", 40}};
    // Pair 19 - 20 is the twentieth of the forward walk, so the walk stops after 20 readings.
    QTest::newRow("12 with a relay that does not close on row 1, at 60 per second, a rate change settles")
        << 12 << true << 1 << true
        << Setup([](SimulatedInstrument& instrument, SimulatedJig&) { instrument.receiver(5)->setRateStatus(1); })
        << 20
        << "FAIL\nCycle: 1\nDirection: forward\nRelays: 19 - 20\n"
           "Channel: 1, Input voltage: 0.000 mV [FAIL]\nChannel: 3, Input voltage: 20000.000 mV [OK]"
        << "A - B: 19 - 20" << QList<Wait>{{"5 RRate 01", "5 RSwap 00", 100}};
    // Exactly at the limit: enough for the receiver that must see the pulse,
    // too much for one that must not.
    QTest::newRow("9 with receiver 7 at the limit on row 0")
        << 9 << false << 1 << false << Setup([](SimulatedInstrument& instrument, SimulatedJig&) {
               // 8000000 counts are reported as 20000.000 mV. Channel 3 must see nothing on row 0,
               // so reaching the limit exactly already fails the first reading.
               instrument.receiver(7)->setSamples([](quint16) { return 8000000; });
           })
        << 1
        << "FAIL\nCycle: 1\nDirection: forward\nRelays: 0 - 1\nRow: 0\n"
           "Channel: 1, Input voltage: 0.000 mV [OK]\nChannel: 3, Input voltage: 20000.000 mV [FAIL]"
        << "A - B: 0 - 1" << QList<Wait>();
    QTest::newRow("12 with receiver 5 just below the limit")
        << 12 << false << 1 << false << Setup([](SimulatedInstrument& instrument, SimulatedJig&) {
               // One count under the limit fails on a channel that has to see the pulse, while
               // channel 3 at exactly 20000.000 mV passes.
               instrument.receiver(5)->setSamples([](quint16) { return 7999999; });
           })
        << 1
        << "FAIL\nCycle: 1\nDirection: forward\nRelays: 0 - 1\n"
           "Channel: 1, Input voltage: 19999.996 mV [FAIL]\nChannel: 3, Input voltage: 20000.000 mV [OK]"
        << "A - B: 0 - 1" << QList<Wait>();
    // The relay gives out during the second cycle's backward walk.
    QTest::newRow("12 failing backward in the second cycle")
        << 12 << false << 2 << false << Setup([](SimulatedInstrument& instrument, SimulatedJig& jig) {
               SimulatedJig* defective = &jig;
               // Test 12 sends one TAB per reading. The first cycle takes 66, the second forward
               // walk 33, and the 27th backward pair is 7 to 6, so relay 7 on row 2 opens at the
               // 126th TAB, with the pair already applied.
               LabBench::onWrite(instrument, LabBench::command(Hardware::Transmitter::Command::TAB), 66 + 33 + 27,
                                 [defective] { defective->setStuckOpen(2, 7); });
           })
        << 66 + 33 + 27
        << "FAIL\nCycle: 2\nDirection: backward\nRelays: 6 - 7\n"
           "Channel: 1, Input voltage: 20000.000 mV [OK]\nChannel: 3, Input voltage: 0.000 mV [FAIL]"
        << "A - B: 6 - 7" << QList<Wait>();
}

void tst_LabSwitchWalks::walks()
{
    QFETCH(int, test);
    QFETCH(bool, withFault);
    QFETCH(int, cycles);
    QFETCH(bool, sixty);
    QFETCH(Setup, setup);
    QFETCH(int, readings);
    QFETCH(QString, text);
    QFETCH(QString, note);
    QFETCH(QList<Wait>, waits);

    ServerBench bench;
    const std::shared_ptr<SimulatedJig> jig = LabBench::jigOf(test, withFault);
    QVERIFY(LabBench::startOnJig(bench, jig));
    Settings::instance()->setSixtySamplesPerSecond(sixty);
    // Acts after the bench has started and before the task is sent, so what it changes meets the
    // test's own commands.
    setup(bench.instrument(), *jig);

    LabTask task = LabBench::task(1, test, [cycles](LabTask& t) { t.setCycles(quint16(cycles)); });
    ReceivedFrame answer;
    QVERIFY(bench.perform(task, &answer, 120000));
    // The next task clears it.
    const QString lastNote = NoteBook::instance()->note();
    // Fails with the error text itself; the comparison of codes below would show only two numbers.
    if (answer.code == TaskCode::Error) {
        ErrorReport error;
        error.fromByteArray(answer.body);
        QFAIL(qPrintable(QStringLiteral("error report: ") + error.errorString()));
    }
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.text(), text);
    QCOMPARE(lastNote, note);

    SimulatedInstrument& instrument = bench.instrument();
    // The whole log is compared, so a command too many after a failed reading is caught as well as
    // a missing one.
    QCOMPARE(LabBench::commands(instrument), walk(test, cycles, readings, sixty ? "01" : "00"));
    LabBench::checkWaits(instrument, waits);

    // A measured verdict, pass or fail, leaves the units as the walk does and
    // starts no recovery.
    QVERIFY(bench.client().staysQuiet(100));
    QVERIFY(!LabBench::recoveryRan(instrument));
    for (const quint8 receiver : {5, 7}) {
        QVERIFY(instrument.receiver(receiver)->on());
        QVERIFY(!instrument.receiver(receiver)->swapped());
        QCOMPARE(int(instrument.receiver(receiver)->rate()), sixty ? 1 : 0);
    }
    QVERIFY(!instrument.receiver(4)->on());
    QVERIFY(!instrument.receiver(6)->on());
    QVERIFY(instrument.transmitter().stopped());
    QVERIFY(instrument.transmitter().discharged());
    QCOMPARE(instrument.transmitter().voltageIndex(), quint16(205));
    QVERIFY(!ShortCircuit::instance()->shortCircuit());
    // Each reading ends by resetting both switch blocks, so no relay may stay applied, even after
    // a failure partway through the walk.
    for (const quint8 identifier : Hardware::Switch::Property::HardwareIdentifiers)
        QVERIFY(instrument.switchBlock(0, identifier)->appliedConnections().isEmpty());
}

QTEST_MAIN(tst_LabSwitchWalks)
#include "tst_labswitchwalks.moc"
