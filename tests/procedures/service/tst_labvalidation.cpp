/*
 * Checks which tasks the server refuses before running them and which it accepts at the edge of
 * the allowed ranges. Each row starts from the fields set by acceptable() and changes some of
 * them. refused() expects an error that names the first rule broken and an empty command list,
 * accepted() a report with the expected text and number of samples. The rows share one bench, so
 * init() has to wait for the previous row to finish and clear the log. A rising identifier ties
 * each answer to its own task.
 */
#include "support/LabBench.h"
#include "SimulatedInstrument.h"
#include "messages/ErrorReport.h"
#include "messages/LabReport.h"
#include "messages/TaskCode.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <functional>

namespace {

using Fill = std::function<void(LabTask&)>;

// Passes the rules of every test; each row breaks some of them.
LabTask acceptable(quint32 identifier, int test, const Fill& change)
{
    return LabBench::task(identifier, test, [test, &change](LabTask& task) {
        task.setHub(0);
        task.setHardwareIdentifier(test == 2 ? 5 : test == 3 ? 2 : 1);
        task.setRowsRelays({qMakePair(uchar(0), uchar(5))});
        task.setCycles(1);
        task.setSamples(1);
        task.setPulse(40);
        task.setPause(20);
        task.setVoltageIndex(205);
        task.setFirstRelay(0);
        task.setLastRelay(1);
        // Rows that change nothing pass an empty Fill, and calling an empty std::function would
        // throw.
        if (change)
            change(task);
    });
}

} // namespace

// Lets a Fill travel through a QTest column, which stores its values as QVariant.
Q_DECLARE_METATYPE(Fill)

class tst_LabValidation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void refused_data();
    void refused();
    void accepted_data();
    void accepted();

private:
    // Shared by all rows and started once in initTestCase(), so whatever a row leaves behind on
    // the bench is there for the next one.
    ServerBench m_bench;
    // Raised before each task, so the first one sent carries 0x7001.
    quint32 m_identifier = 0x7000;
};

void tst_LabValidation::initTestCase()
{
    QVERIFY(m_bench.start());
    LabBench::fitReceivers(m_bench.instrument());
}

void tst_LabValidation::init()
{
    // A refusal starts the recovery sequence, which refuses every task until it ends.
    QVERIFY(m_bench.waitUntilIdle());
    // Cleared only once the bench is idle; frames still going out from the previous row would
    // otherwise land in the fresh log and be blamed on this one.
    m_bench.instrument().frameLog().clear();
}

// Rows that break two rules at once pin the order of the checks: only the rule tested first may
// appear in the expected line. Swapping two checks in the validation fails those rows even though
// the task is still refused.
void tst_LabValidation::refused_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<Fill>("change");
    QTest::addColumn<QString>("line");

    // Builds the full expected line. For test 4 without cycles it is "LabThread::validateTask,
    // test == 4, 0 == cycles". Taking `change` as a Fill also turns the lambdas into the type the
    // column needs.
    const auto row = [](const char* name, int test, const Fill& change, const QString& rest) {
        QTest::newRow(name) << test << change
                            << QStringLiteral("LabThread::validateTask, test == %1").arg(test) + rest;
    };
    const Fill none;
    const auto hub = [](LabTask& t) { t.setHub(1); };
    const auto noCycles = [](LabTask& t) { t.setCycles(0); };
    const QString hubLine = QStringLiteral(", hub == 1, !Assistant::validateHub(hub)");
    const QString cyclesLine = QStringLiteral(", 0 == cycles");
    // The %1 is filled in per row. Here 0 and 501 are refused, while accepted_data() passes 1 and
    // 500.
    const QString samplesLine = QStringLiteral(", samples == %1, 0 == samples || samples > "
                                               "Hardware::Receiver::Property::MaxSamples");
    const QString indexLine = QStringLiteral(", voltageIndex == 2048, !Assistant::validateVoltageIndex(voltageIndex)");
    const QString firstLine = QStringLiteral(
        ", firstRelay == 34, !Assistant::validateSwitchRelay(static_cast<quint8>(firstRelay))");
    const QString lastLine = QStringLiteral(
        ", lastRelay == 34, !Assistant::validateSwitchRelay(static_cast<quint8>(lastRelay))");
    const QString controllerLine = QStringLiteral(", !Hardware::TransmitterController::Property::Available");

    // Just outside the range on both sides. An unknown number is refused by itself, so nothing
    // follows it in the line.
    row("number 0", 0, none, QString());
    row("number 18", 18, none, QString());
    row("number -1", -1, none, QString());

    row("2: switch identifier", 2, [](LabTask& t) { t.setHardwareIdentifier(3); },
        ", hardwareIdentifier == 0x03, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier))");
    row("2: identifier 8", 2, [](LabTask& t) { t.setHardwareIdentifier(8); },
        ", hardwareIdentifier == 0x08, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier))");
    row("2: samples 0", 2, [](LabTask& t) { t.setSamples(0); }, samplesLine.arg(0));
    row("2: samples 501", 2, [](LabTask& t) { t.setSamples(501); }, samplesLine.arg(501));
    // Both the identifier and the sample count are wrong; the identifier is the one reported.
    row("2: identifier before samples", 2,
        [](LabTask& t) {
            t.setHardwareIdentifier(0xef);
            t.setSamples(0);
        },
        ", hardwareIdentifier == 0xef, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier))");

    row("3: hub", 3, hub, hubLine);
    row("3: receiver identifier", 3, [](LabTask& t) { t.setHardwareIdentifier(4); },
        ", hardwareIdentifier == 0x04, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier))");
    // Identifier 4 would be refused as well, but the hub is looked at first.
    row("3: hub before identifier", 3,
        [](LabTask& t) {
            t.setHub(1);
            t.setHardwareIdentifier(4);
        },
        hubLine);
    row("3: nothing to do", 3, [](LabTask& t) { t.setRowsRelays({}); }, ", rowsRelays.isEmpty() && rows.isEmpty()");
    // Identifier 1 is no switch and the list is empty; the identifier wins.
    row("3: identifier before nothing to do", 3,
        [](LabTask& t) {
            t.setHardwareIdentifier(1);
            t.setRowsRelays({});
        },
        ", hardwareIdentifier == 0x01, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier))");
    // Relay 40 is out of range too, yet the row of a pair is checked before its relay.
    row("3: row 3 before its relay", 3, [](LabTask& t) { t.setRowsRelays({qMakePair(uchar(3), uchar(40))}); },
        ", row == 3, row >= Hardware::Switch::Property::Rows");
    // Relay 17 is refused on switch 2 just as relay 16 is on switch 3 below: each switch takes
    // only its own relays.
    row("3: relay of the other switch", 3, [](LabTask& t) { t.setRowsRelays({qMakePair(uchar(0), uchar(17))}); },
        ", hardwareIdentifier == 0x02, relay == 17, "
        "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    // Pairs are checked in list order. Relay 33 on row 2 passes for switch 3, so the line must
    // name relay 16 from the second pair.
    row("3: switch 3 and relay 16 after a sound pair", 3,
        [](LabTask& t) {
            t.setHardwareIdentifier(3);
            t.setRowsRelays({qMakePair(uchar(2), uchar(33)), qMakePair(uchar(1), uchar(16))});
        },
        ", hardwareIdentifier == 0x03, relay == 16, "
        "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    // The rows to switch off would be refused on this block too, but the pairs are gone through
    // first.
    row("3: pairs before rows", 3,
        [](LabTask& t) {
            t.setRowsRelays({qMakePair(uchar(0), uchar(20))});
            t.setRows({0});
        },
        ", hardwareIdentifier == 0x02, relay == 20, "
        "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    // Switch 3 is block 1 and switch 2 is block 0. Relay 20 belongs to switch 3, so the pair
    // passes and only the rows are left to object to.
    row("3: rows to switch off on block 1", 3,
        [](LabTask& t) {
            t.setHardwareIdentifier(3);
            t.setRowsRelays({qMakePair(uchar(0), uchar(20))});
            t.setRows({0});
        },
        ", block == 0x1, !rows.isEmpty() && !Hardware::Switch::Property::Offs[block]");
    // Without pairs, rows alone count as something to do, so the check for an empty task lets this
    // through. Row 7 is out of range, but the block is refused before the row is looked at.
    row("3: rows alone on block 0, before the row", 3,
        [](LabTask& t) {
            t.setRowsRelays({});
            t.setRows({7});
        },
        ", block == 0x0, !rows.isEmpty() && !Hardware::Switch::Property::Offs[block]");

    row("4: hub", 4, hub, hubLine);
    row("4: no cycles", 4, noCycles, cyclesLine);
    // Cycles come before the identifier here, while test 3 goes from the hub straight to the
    // identifier.
    row("4: cycles before the identifier", 4,
        [](LabTask& t) {
            t.setCycles(0);
            t.setHardwareIdentifier(0);
        },
        cyclesLine);
    row("4: supply manager", 4, [](LabTask& t) { t.setHardwareIdentifier(0); }, ", hardwareIdentifier == 0x00,");
    row("4: identifier 8", 4, [](LabTask& t) { t.setHardwareIdentifier(8); }, ", hardwareIdentifier == 0x08,");
    // 0xef gets a line of its own about the controller's availability, unlike 0x00 and 0x08, whose
    // lines end after the identifier.
    row("4: transmitter controller", 4, [](LabTask& t) { t.setHardwareIdentifier(0xef); },
        ", hardwareIdentifier == 0xef" + controllerLine);

    // Tests 5 and 16 are refused even with acceptable fields. The second row breaks cycles and
    // pulse as well, to show that the fields are not what decides.
    row("5: always", 5, none, controllerLine);
    row("5: whatever the fields", 5,
        [](LabTask& t) {
            t.setCycles(0);
            t.setPulse(0);
        },
        controllerLine);
    row("16: always", 16, none, controllerLine);

    // Both tests check pulse, pause, voltage index and cycles, in that order. The limits are 40
    // for the pulse and 20 for the pause, the values acceptable() fills in, so 39 and 19 are one
    // step short.
    for (const int test : {6, 17}) {
        // The joined name is a temporary that ends with the statement, which is fine because
        // newRow() keeps its own copy.
        const QByteArray prefix = QByteArray::number(test) + ": ";
        row(prefix + "pulse 39", test, [](LabTask& t) { t.setPulse(39); },
            ", pulse == 39, pulse < Hardware::Transmitter::Property::StartTime");
        row(prefix + "pause 19", test, [](LabTask& t) { t.setPause(19); },
            ", pause == 19, pause < Hardware::Transmitter::Property::MinPause");
        row(prefix + "voltage index 2048", test, [](LabTask& t) { t.setVoltageIndex(2048); }, indexLine);
        row(prefix + "no cycles", test, noCycles, cyclesLine);
        row(prefix + "pulse before pause", test,
            [](LabTask& t) {
                t.setPulse(0);
                t.setPause(0);
            },
            ", pulse == 0, pulse < Hardware::Transmitter::Property::StartTime");
        row(prefix + "voltage index before cycles", test,
            [](LabTask& t) {
                t.setVoltageIndex(2048);
                t.setCycles(0);
            },
            indexLine);
    }

    row("7: hub", 7, hub, hubLine);
    // The rows of test 7 chain neighbouring checks: first relay, samples, voltage index, last
    // relay, and at the end the order of the two relays.
    row("7: first relay 34 before samples", 7,
        [](LabTask& t) {
            t.setFirstRelay(34);
            t.setSamples(0);
        },
        firstLine);
    row("7: samples 0", 7, [](LabTask& t) { t.setSamples(0); }, samplesLine.arg(0));
    row("7: samples 501 before the voltage index", 7,
        [](LabTask& t) {
            t.setSamples(501);
            t.setVoltageIndex(2048);
        },
        samplesLine.arg(501));
    row("7: voltage index before the last relay", 7,
        [](LabTask& t) {
            t.setVoltageIndex(2048);
            t.setLastRelay(34);
        },
        indexLine);
    row("7: last relay 34", 7, [](LabTask& t) { t.setLastRelay(34); }, lastLine);
    // Both relays are in range, but the first has to be strictly below the last, so 5 and 5 are
    // refused.
    row("7: equal relays", 7,
        [](LabTask& t) {
            t.setFirstRelay(5);
            t.setLastRelay(5);
        },
        ", firstRelay == 5, lastRelay == 5, firstRelay >= lastRelay");

    row("8: hub", 8, hub, hubLine);

    // These four tests check the hub and then the cycles, so the same three rows serve them all.
    for (const int test : {9, 10, 12, 15}) {
        const QByteArray prefix = QByteArray::number(test) + ": ";
        row(prefix + "hub", test, hub, hubLine);
        row(prefix + "no cycles", test, noCycles, cyclesLine);
        row(prefix + "hub before cycles", test,
            [](LabTask& t) {
                t.setHub(1);
                t.setCycles(0);
            },
            hubLine);
    }

    row("11: hub", 11, hub, hubLine);
    row("11: first relay 34", 11, [](LabTask& t) { t.setFirstRelay(34); }, firstLine);
    row("11: last relay 34", 11, [](LabTask& t) { t.setLastRelay(34); }, lastLine);
    // Both relays are valid on their own; only their order is wrong.
    row("11: first relay above the last", 11,
        [](LabTask& t) {
            t.setFirstRelay(33);
            t.setLastRelay(32);
        },
        ", firstRelay == 33, lastRelay == 32, firstRelay >= lastRelay");
    // 34 is also above 1, but the range of the first relay is reported before the order.
    row("11: first relay before the order", 11,
        [](LabTask& t) {
            t.setFirstRelay(34);
            t.setLastRelay(1);
        },
        firstLine);

    row("13: samples 0", 13, [](LabTask& t) { t.setSamples(0); }, samplesLine.arg(0));
    row("13: voltage index 2048", 13, [](LabTask& t) { t.setVoltageIndex(2048); }, indexLine);
    // Same order as in test 7: samples, then voltage index.
    row("13: samples before the voltage index", 13,
        [](LabTask& t) {
            t.setSamples(501);
            t.setVoltageIndex(2048);
        },
        samplesLine.arg(501));
}

void tst_LabValidation::refused()
{
    QFETCH(int, test);
    QFETCH(Fill, change);
    QFETCH(QString, line);

    ReceivedFrame answer;
    QVERIFY(m_bench.perform(acceptable(++m_identifier, test, change), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    ErrorReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.identifier(), m_identifier);
    // An exact comparison, so a second complaint or trailing text would fail too.
    QCOMPARE(report.errorString(), QStringLiteral("Invalid task\n") + line);
    // Refused before anything went out on the bus.
    QVERIFY(report.records().isEmpty());
    QVERIFY(m_bench.waitUntilIdle());
    // Read only once the bench is idle, so a test command sent after the answer would be caught as
    // well.
    QCOMPARE(LabBench::commands(m_bench.instrument()), QStringList());
}

// `samples` is the number of values expected in the report: as many as the task asks for in test
// 2, and 0 for the tests that answer OK.
void tst_LabValidation::accepted_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<Fill>("change");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("samples");

    // Fields that other tests refuse, such as hub 9 or 0 cycles, must not matter to test 1.
    QTest::newRow("1: whatever the fields") << 1 << Fill([](LabTask& t) {
        t.setHub(9);
        t.setHardwareIdentifier(0xff);
        t.setCycles(0);
        t.setSamples(0);
        t.setVoltageIndex(9999);
        t.setFirstRelay(40);
        t.setRows({9});
    }) << "OK" << 0;
    // Fill() is spelled out because the streamed value must have exactly the type of its column.
    // Test 2 reports its samples and leaves the text empty.
    QTest::newRow("2: samples 1") << 2 << Fill() << QString() << 1;
    QTest::newRow("2: samples 500 at 500 per second") << 2 << Fill([](LabTask& t) {
        t.setSamples(500);
        t.setHz500(true);
    }) << QString() << 500;
    QTest::newRow("2: output current receiver") << 2 << Fill([](LabTask& t) { t.setHardwareIdentifier(4); })
                                                << QString() << 1;
    // The upper corner of the valid range: the highest row together with the highest relay.
    QTest::newRow("3: last relay of switch 3 on row 2") << 3 << Fill([](LabTask& t) {
        t.setHardwareIdentifier(3);
        t.setRowsRelays({qMakePair(uchar(2), uchar(33))});
    }) << "OK" << 0;
    // Pulse 40 and pause 20 come from acceptable(); 2047 is one below the refused index.
    QTest::newRow("6: shortest pulse and pause, largest index") << 6 << Fill([](LabTask& t) {
        t.setVoltageIndex(2047);
    }) << "OK" << 0;
    // 65535 is the largest value a quint16 holds.
    QTest::newRow("10: most cycles") << 10 << Fill([](LabTask& t) { t.setCycles(65535); }) << "OK" << 0;
}

void tst_LabValidation::accepted()
{
    QFETCH(int, test);
    QFETCH(Fill, change);
    QFETCH(QString, text);
    QFETCH(int, samples);

    ReceivedFrame answer;
    QVERIFY(m_bench.perform(acceptable(++m_identifier, test, change), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Lab));
    LabReport report;
    report.fromByteArray(answer.body);
    // The bench is shared, so this makes sure the report belongs to this row's task and not to an
    // earlier one.
    QCOMPARE(report.identifier(), m_identifier);
    QCOMPARE(report.text(), text);
    QCOMPARE(report.samples().size(), samples);
}

QTEST_MAIN(tst_LabValidation)
#include "tst_labvalidation.moc"
