/*
 * Checks the static lookups and validations of Assistant against fixed tables: identifier sets,
 * hub and relay ranges, output limits, voltage steps and measurement timeouts. Each _data method
 * fills the rows that the method of the same name fetches and compares. Some answers depend on the
 * process-wide Hubs and Settings, so init() puts them back to one hub and 50 samples per second.
 * The simultaneous first-use test has to run before other calls to Assistant, because the sets
 * stay built for the rest of the process.
 */
#include "bus/Assistant.h"
#include "messages/Hubs.h"
#include "model/Settings.h"

#include "model/support/SimultaneousCalls.h"

#include <QtTest>

#include <limits>

using Identifiers = QSet<unsigned char>;
// Declares the set to Qt's metatype system, through which addColumn and QFETCH pass it.
Q_DECLARE_METATYPE(Identifiers)

class tst_Assistant : public QObject
{
    Q_OBJECT

private slots:
    // Must stay first: the sets are built by the first calls of the process.
    void setsBuiltOnceUnderSimultaneousFirstUse();

    // Qt Test calls init() before and cleanup() after each run of a test function, so once for
    // every data row.
    void init();
    void cleanup();

    void identifierSets_data();
    void identifierSets();
    void electrodeHubsShareOneSet();

    void validateHardwareIdentifier_data();
    void validateHardwareIdentifier();
    void validateSwitchHardwareIdentifierRelay_data();
    void validateSwitchHardwareIdentifierRelay();
    void validateBounds();
    void validateHub();
    void validateOutputCurrentVoltage_data();
    void validateOutputCurrentVoltage();

    void channelAndBlock_data();
    void channelAndBlock();
    void voltageIndexToVoltage_data();
    void voltageIndexToVoltage();

    void measurementTimeout_data();
    void measurementTimeout();
};

void tst_Assistant::setsBuiltOnceUnderSimultaneousFirstUse()
{
    using Sets = std::vector<const QSet<unsigned char>*>;
    // The threads return addresses, not contents: equal addresses show that no thread got a set of
    // its own.
    const std::vector<Sets> seen = SimultaneousCalls::run(8, [](int index) {
        // Half the threads start with an electrode hub: both sets come from one call.
        const quint8 hub = quint8(index % 2);
        // Braces evaluate their entries from left to right, so the hub chosen above really is the
        // thread's first request.
        return Sets{&Assistant::hardwareIdentifiers(hub), &Assistant::hardwareIdentifiers(quint8(1 - hub)),
                    &Assistant::receiversHardwareIdentifiers(), &Assistant::switchesHardwareIdentifiers()};
    });
    for (std::size_t index = 0; index < seen.size(); ++index) {
        const Sets& sets = seen[index];
        // Undoes the swap made by odd threads: thread 3 asked for hub 1 first, so its sets[0] is
        // compared with the set of hub 1.
        const bool mainFirst = index % 2 == 0;
        QCOMPARE(mainFirst ? sets[0] : sets[1], &Assistant::hardwareIdentifiers(0));
        QCOMPARE(mainFirst ? sets[1] : sets[0], &Assistant::hardwareIdentifiers(1));
        QCOMPARE(sets[2], &Assistant::receiversHardwareIdentifiers());
        QCOMPARE(sets[3], &Assistant::switchesHardwareIdentifiers());
    }
    // A shared address says nothing about the contents, so the sizes show that the sets are
    // complete.
    QCOMPARE(Assistant::hardwareIdentifiers(0).size(), 8);
    QCOMPARE(Assistant::receiversHardwareIdentifiers().size(), 4);
}

void tst_Assistant::init()
{
    Hubs::instance()->setHubs(1);
    Settings::instance()->setSixtySamplesPerSecond(false);
}

void tst_Assistant::cleanup()
{
    // Repeats the reset, so that a test leaves no changed hub count or sample rate behind, even
    // when a failed QCOMPARE made it return early.
    init();
}

void tst_Assistant::identifierSets_data()
{
    QTest::addColumn<Identifiers>("set");
    QTest::addColumn<Identifiers>("expected");

    QTest::newRow("main unit") << Assistant::hardwareIdentifiers(0) << Identifiers{0, 1, 2, 3, 4, 5, 6, 7};
    // 0xEF occurs on electrode hubs alone, while 1 and 4 to 7 occur on the main unit alone.
    QTest::newRow("electrode hub") << Assistant::hardwareIdentifiers(1) << Identifiers{0, 2, 3, 0xEF};
    QTest::newRow("receivers") << Assistant::receiversHardwareIdentifiers() << Identifiers{4, 5, 6, 7};
    // Receiver 4 is kept apart from 5 to 7; this row and the next together make up the receivers
    // above.
    QTest::newRow("input voltage receivers")
        << Assistant::inputVoltageReceiversHardwareIdentifiers() << Identifiers{5, 6, 7};
    QTest::newRow("output current receiver")
        << Assistant::outputCurrentVoltageReceiversHardwareIdentifiers() << Identifiers{4};
    QTest::newRow("switches") << Assistant::switchesHardwareIdentifiers() << Identifiers{2, 3};
}

void tst_Assistant::identifierSets()
{
    QFETCH(Identifiers, set);
    QFETCH(Identifiers, expected);
    QCOMPARE(set, expected);
}

void tst_Assistant::electrodeHubsShareOneSet()
{
    // Whether the hub is in use is validateHub's business, not the set's.
    QCOMPARE(&Assistant::hardwareIdentifiers(200), &Assistant::hardwareIdentifiers(1));
    QCOMPARE(Assistant::hardwareIdentifiers(200).size(), 4);
    // Without this, a single set returned for every hub would pass the address check above.
    QVERIFY(&Assistant::hardwareIdentifiers(0) != &Assistant::hardwareIdentifiers(1));
}

void tst_Assistant::validateHardwareIdentifier_data()
{
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("hardwareIdentifier");
    QTest::addColumn<bool>("valid");

    // 1 and 0xEF are each tried on both kinds of hub with opposite results, so a check that
    // ignored the hub would fail.
    QTest::newRow("main unit transmitter") << 0 << 1 << true;
    QTest::newRow("main unit receiver 7") << 0 << 7 << true;
    QTest::newRow("main unit has no LH transceiver") << 0 << 0xEF << false;
    QTest::newRow("main unit has no unit 8") << 0 << 8 << false;
    QTest::newRow("electrode hub LH transceiver") << 1 << 0xEF << true;
    QTest::newRow("electrode hub switch 3") << 1 << 3 << true;
    QTest::newRow("electrode hub has no transmitter") << 1 << 1 << false;
    QTest::newRow("electrode hub has no receivers") << 1 << 4 << false;
}

void tst_Assistant::validateHardwareIdentifier()
{
    QFETCH(int, hub);
    QFETCH(int, hardwareIdentifier);
    QFETCH(bool, valid);
    QCOMPARE(Assistant::validateHardwareIdentifier(quint8(hub), quint8(hardwareIdentifier)), valid);
}

void tst_Assistant::validateSwitchHardwareIdentifierRelay_data()
{
    QTest::addColumn<int>("hardwareIdentifier");
    QTest::addColumn<int>("relay");
    QTest::addColumn<bool>("valid");

    // Relays are numbered through both switches: 0 to 16 belong to switch 2 and 17 to 33 to switch
    // 3, 17 relays each.
    QTest::newRow("switch 2, relay 0") << 2 << 0 << true;
    QTest::newRow("switch 2, relay 16") << 2 << 16 << true;
    QTest::newRow("switch 2, relay 17") << 2 << 17 << false;
    QTest::newRow("switch 3, relay 16") << 3 << 16 << false;
    QTest::newRow("switch 3, relay 17") << 3 << 17 << true;
    QTest::newRow("switch 3, relay 33") << 3 << 33 << true;
    QTest::newRow("switch 3, relay 34") << 3 << 34 << false;
    // Relay 5 lies in the range of switch 2, so this row fails on the identifier alone.
    QTest::newRow("receiver 4, relay 5") << 4 << 5 << false;
}

void tst_Assistant::validateSwitchHardwareIdentifierRelay()
{
    QFETCH(int, hardwareIdentifier);
    QFETCH(int, relay);
    QFETCH(bool, valid);
    QCOMPARE(Assistant::validateSwitchHardwareIdentifierRelay(quint8(hardwareIdentifier), quint8(relay)), valid);
}

void tst_Assistant::validateBounds()
{
    // 33 and 2047 are the last valid relay and voltage index; the next value up is refused.
    QVERIFY(Assistant::validateSwitchRelay(33));
    QVERIFY(!Assistant::validateSwitchRelay(34));
    QVERIFY(Assistant::validateVoltageIndex(2047));
    QVERIFY(!Assistant::validateVoltageIndex(2048));
    QVERIFY(Assistant::validateReceiverHardwareIdentifier(4));
    QVERIFY(!Assistant::validateReceiverHardwareIdentifier(3));
    // 4 passes the receiver check above but fails this narrower one, which takes 5 to 7.
    QVERIFY(!Assistant::validateInputVoltageReceiverHardwareIdentifier(4));
    QVERIFY(Assistant::validateInputVoltageReceiverHardwareIdentifier(7));
    QVERIFY(Assistant::validateSwitchHardwareIdentifier(2));
    QVERIFY(!Assistant::validateSwitchHardwareIdentifier(4));
}

void tst_Assistant::validateHub()
{
    // Hubs count from 0, so n hubs make 0 to n - 1 valid. init() set one hub, which leaves 0
    // alone.
    QVERIFY(Assistant::validateHub(0));
    QVERIFY(!Assistant::validateHub(1));
    // Read at each call.
    Hubs::instance()->setHubs(3);
    // A hub count remembered from the calls above would refuse 2 here.
    QVERIFY(Assistant::validateHub(2));
    QVERIFY(!Assistant::validateHub(3));
}

// True means that the output is working, not that the values are acceptable. A current beyond 5 or
// a voltage beyond 5000, in either direction, is enough.
void tst_Assistant::validateOutputCurrentVoltage_data()
{
    QTest::addColumn<float>("outputCurrent");
    QTest::addColumn<float>("outputVoltage");
    QTest::addColumn<bool>("working");

    QTest::newRow("current -6") << -6.0f << 0.0f << true;
    // The comparison is strict: exactly 5 and 5000 do not count as working.
    QTest::newRow("both exactly at their bounds") << 5.0f << 5000.0f << false;
    QTest::newRow("voltage -5001") << 0.0f << -5001.0f << true;
    QTest::newRow("current -5 and voltage -5000") << -5.0f << -5000.0f << false;
    // Ordered comparisons with NaN are false, so a NaN current does not count as working by
    // itself, nor does it hide the high voltage of the next row.
    QTest::newRow("NaN current") << std::numeric_limits<float>::quiet_NaN() << 0.0f << false;
    QTest::newRow("NaN current, voltage above") << std::numeric_limits<float>::quiet_NaN() << 6000.0f << true;
}

void tst_Assistant::validateOutputCurrentVoltage()
{
    QFETCH(float, outputCurrent);
    QFETCH(float, outputVoltage);
    QFETCH(bool, working);
    QCOMPARE(Assistant::validateOutputCurrentVoltage(outputCurrent, outputVoltage), working);
}

void tst_Assistant::channelAndBlock_data()
{
    QTest::addColumn<int>("hardwareIdentifier");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("block");

    // 255 means that the identifier has no channel or no block. Switches 2 and 3 give blocks 0 and
    // 1, receivers 5 to 7 give channels 0 to 2, and 4 and 0xEF give neither.
    QTest::newRow("2") << 2 << 255 << 0;
    QTest::newRow("3") << 3 << 255 << 1;
    QTest::newRow("4") << 4 << 255 << 255;
    QTest::newRow("5") << 5 << 0 << 255;
    QTest::newRow("6") << 6 << 1 << 255;
    QTest::newRow("7") << 7 << 2 << 255;
    QTest::newRow("0xEF") << 0xEF << 255 << 255;
}

void tst_Assistant::channelAndBlock()
{
    QFETCH(int, hardwareIdentifier);
    QFETCH(int, channel);
    QFETCH(int, block);
    QCOMPARE(int(Assistant::inputVoltageReceiverHardwareIdentifierToChannel(quint8(hardwareIdentifier))), channel);
    QCOMPARE(int(Assistant::switchHardwareIdentifierToBlock(quint8(hardwareIdentifier))), block);
}

void tst_Assistant::voltageIndexToVoltage_data()
{
    QTest::addColumn<int>("voltageIndex");
    QTest::addColumn<float>("voltage");

    // 2047 steps span 0 to 250000, about 122.13 each: index 102 gives 102 / 2047 * 250000, about
    // 12457.25.
    QTest::newRow("0") << 0 << 0.0f;
    QTest::newRow("102") << 102 << 12457.254f;
    QTest::newRow("2047") << 2047 << 250000.0f;
    // An index past the last valid one is extrapolated, not clamped: 2048 lies one step above
    // 250000.
    QTest::newRow("2048 is not checked") << 2048 << 250122.125f;
}

void tst_Assistant::voltageIndexToVoltage()
{
    QFETCH(int, voltageIndex);
    QFETCH(float, voltage);
    // Exact: the division comes first, in single precision.
    QCOMPARE(Assistant::voltageIndexToVoltage(quint16(voltageIndex)), voltage);
}

void tst_Assistant::measurementTimeout_data()
{
    QTest::addColumn<bool>("sixty");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<float>("period");

    // The timeout is the sample count times the period plus 15, so 8 samples give 8 * 20 + 15 =
    // 175, and no samples still give 15.
    QTest::newRow("50/s, 0") << false << 0 << 15 << 20.0f;
    QTest::newRow("50/s, 1") << false << 1 << 35 << 20.0f;
    QTest::newRow("50/s, 2") << false << 2 << 55 << 20.0f;
    QTest::newRow("50/s, 8") << false << 8 << 175 << 20.0f;
    QTest::newRow("50/s, 500") << false << 500 << 10015 << 20.0f;
    // The result has 16 bits: 3276 * 20 + 15 is exactly 65535, while 3277 * 20 + 15 = 65555 loses
    // 65536 and becomes 19.
    QTest::newRow("50/s, 3276 still fits") << false << 3276 << 65535 << 20.0f;
    QTest::newRow("50/s, 3277 wraps") << false << 3277 << 19 << 20.0f;
    QTest::newRow("60/s, 0") << true << 0 << 15 << 16.667f;
    // The fraction is cut, not rounded: 16.667 + 15 = 31.667 gives 31.
    QTest::newRow("60/s, 1 truncated") << true << 1 << 31 << 16.667f;
    QTest::newRow("60/s, 2") << true << 2 << 48 << 16.667f;
    QTest::newRow("60/s, 5") << true << 5 << 98 << 16.667f;
    QTest::newRow("60/s, 8") << true << 8 << 148 << 16.667f;
    QTest::newRow("60/s, 500 single precision") << true << 500 << 8348 << 16.667f;
}

void tst_Assistant::measurementTimeout()
{
    QFETCH(bool, sixty);
    QFETCH(int, samples);
    QFETCH(int, timeout);
    QFETCH(float, period);
    // Has to come before both calls, since the period and the timeout follow the rate held in
    // Settings.
    Settings::instance()->setSixtySamplesPerSecond(sixty);
    QCOMPARE(Assistant::measurementPeriod(), period);
    QCOMPARE(int(Assistant::measurementTimeout(quint16(samples))), timeout);
}

QTEST_GUILESS_MAIN(tst_Assistant)
#include "tst_assistant.moc"
