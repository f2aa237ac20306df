/*
 * Pins hardware limits, the relay layout and the protocol codes. accepts and blockOfRelay restate
 * how the constants are used, as ranges, so that rows close to a border fix a constant's value
 * without naming it. The codes test instead derives each code from its group and its place in a
 * list. The slots share no state and may run in any order.
 */
#include "model/Hardware.h"

#include <QtTest>

namespace {

// Limits as the task validations apply them.
enum class Bound { HubCount, PulseDelay, PauseDelay, PulseSamples, PauseSamples, OutputVoltage, OutputPower };

// Takes a double so that one table column can carry counts, delays, voltages and power. Limits are
// inclusive, except that the lower bound of voltage and power is exclusive, so 0 is refused.
bool accepts(Bound bound, double value)
{
    switch (bound) {
    case Bound::HubCount:
        return value >= 1 && value <= Hardware::Hubs::Max;
    case Bound::PulseDelay:
        return value >= Hardware::Transmitter::Property::StartTime;
    case Bound::PauseDelay:
        return value >= Hardware::Transmitter::Property::MinPause;
    case Bound::PulseSamples:
        // A pulse needs at least one sample while a pause may have none, so the two ranges differ
        // only at 0.
        return value >= 1 && value <= Hardware::Receiver::Property::MaxSamples;
    case Bound::PauseSamples:
        return value >= 0 && value <= Hardware::Receiver::Property::MaxSamples;
    case Bound::OutputVoltage:
        // The upper limit is compared in single precision, so a value within rounding of it
        // passes: 250000.1 becomes 250000.09375 and is refused, but 250000.001 becomes 250000 and
        // is accepted.
        return value > 0.0 && static_cast<float>(value) <= Hardware::Transmitter::Limit::MaxVoltage;
    case Bound::OutputPower:
        return value > 0.0 && static_cast<float>(value) <= Hardware::Transmitter::Limit::MaxPower;
    }
    // Reached only by a number outside the enum; without a default label, compilers can warn when
    // a new Bound has no case.
    return false;
}

// The switch block that holds a relay, -1 for none.
int blockOfRelay(int relay)
{
    // FirstRelays and LastRelays are read in parallel and must have one entry per block. Both ends
    // belong to the block: 16 is the last relay of block 0 and 17 the first of block 1.
    for (std::size_t block = 0; block < Hardware::Switch::Property::FirstRelays.size(); ++block) {
        if (relay >= Hardware::Switch::Property::FirstRelays[block]
            && relay <= Hardware::Switch::Property::LastRelays[block])
            return static_cast<int>(block);
    }
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Bound)

class TestHardware : public QObject
{
    Q_OBJECT

private slots:
    void relayBlocks_data();
    void relayBlocks();
    void bounds_data();
    void bounds();
    void absentFeaturesAreRefused();
    void codes_data();
    void codes();
};

void TestHardware::relayBlocks_data()
{
    QTest::addColumn<int>("relay");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("hardwareIdentifier");

    QTest::newRow("first relay of the hub") << 0 << 0 << 2;
    QTest::newRow("last relay of block 0") << 16 << 0 << 2;
    QTest::newRow("first relay of block 1") << 17 << 1 << 3;
    QTest::newRow("last relay of the hub") << 33 << 1 << 3;
    QTest::newRow("beyond the hub") << 34 << -1 << -1;
}

void TestHardware::relayBlocks()
{
    QFETCH(int, relay);
    QFETCH(int, block);
    QFETCH(int, hardwareIdentifier);

    QCOMPARE(blockOfRelay(relay), block);
    // As a std::size_t, -1 would be a huge index, so the identifier is looked up only for a relay
    // that has a block. The cast to int gives QCOMPARE two operands of one type.
    if (block >= 0)
        QCOMPARE(int(Hardware::Switch::Property::HardwareIdentifiers[static_cast<std::size_t>(block)]),
                 hardwareIdentifier);
}

void TestHardware::bounds_data()
{
    QTest::addColumn<Bound>("bound");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("no hub") << Bound::HubCount << 0.0 << false;
    QTest::newRow("main unit only") << Bound::HubCount << 1.0 << true;
    // Accepting 1 and refusing 2 fixes Hubs::Max at 1; the main unit itself counts as a hub.
    QTest::newRow("second hub") << Bound::HubCount << 2.0 << false;
    QTest::newRow("pulse 39 ms") << Bound::PulseDelay << 39.0 << false;
    QTest::newRow("pulse 40 ms") << Bound::PulseDelay << 40.0 << true;
    QTest::newRow("pause 19 ms") << Bound::PauseDelay << 19.0 << false;
    QTest::newRow("pause 20 ms") << Bound::PauseDelay << 20.0 << true;
    QTest::newRow("no pulse samples") << Bound::PulseSamples << 0.0 << false;
    QTest::newRow("500 pulse samples") << Bound::PulseSamples << 500.0 << true;
    QTest::newRow("501 pulse samples") << Bound::PulseSamples << 501.0 << false;
    QTest::newRow("no pause samples") << Bound::PauseSamples << 0.0 << true;
    QTest::newRow("500 pause samples") << Bound::PauseSamples << 500.0 << true;
    QTest::newRow("501 pause samples") << Bound::PauseSamples << 501.0 << false;
    QTest::newRow("no output voltage") << Bound::OutputVoltage << 0.0 << false;
    QTest::newRow("full output voltage") << Bound::OutputVoltage << 250000.0 << true;
    QTest::newRow("above full output voltage") << Bound::OutputVoltage << 250000.1 << false;
    QTest::newRow("no output power") << Bound::OutputPower << 0.0 << false;
    // The row name makes 1.0e8 equal 100 W, so power is given in microwatts.
    QTest::newRow("100 W") << Bound::OutputPower << 1.0e8 << true;
    QTest::newRow("above 100 W") << Bound::OutputPower << 1.001e8 << false;
}

void TestHardware::bounds()
{
    QFETCH(Bound, bound);
    QFETCH(double, value);
    QFETCH(bool, accepted);

    QCOMPARE(accepts(bound, value), accepted);
}

void TestHardware::absentFeaturesAreRefused()
{
    // No transmitter controller: the tamrix setting and its laboratory tests
    // are refused. No block switches a row off: "swOff" and row switch-offs
    // are refused.
    QVERIFY(!Hardware::TransmitterController::Property::Available);
    for (const bool off : Hardware::Switch::Property::Offs)
        QVERIFY(!off);
    // The loop would pass over an empty or short Offs unnoticed; equal sizes make sure that each
    // block has its flag.
    QCOMPARE(Hardware::Switch::Property::Offs.size(), Hardware::Switch::Property::HardwareIdentifiers.size());
}

void TestHardware::codes_data()
{
    namespace H = Hardware;
    QTest::addColumn<int>("group");
    // Commands in protocol order, then replies and unsolicited messages in
    // protocol order.
    QTest::addColumn<QVector<int>>("commands");
    QTest::addColumn<QVector<int>>("messages");

    // Listed order decides the expected code: Ping 0x00, Firmware 0x01, RePing 0x0F, ReFirmware
    // 0x0E.
    QTest::newRow("General") << 0x0 << QVector<int>{H::General::Command::Ping, H::General::Command::Firmware}
                             << QVector<int>{H::General::Message::RePing, H::General::Message::ReFirmware};
    // SMOff answers no listed command but takes a place among the messages, 0x1C, so the later
    // replies move down by one: SMFuse is 0x13 and ReSMFuse 0x1B.
    QTest::newRow("SupplyManager")
        << 0x1
        << QVector<int>{H::SupplyManager::Command::SMExt, H::SupplyManager::Command::SMInt,
                        H::SupplyManager::Command::SMReset, H::SupplyManager::Command::SMFuse,
                        H::SupplyManager::Command::SMSetC, H::SupplyManager::Command::SMGetC}
        << QVector<int>{H::SupplyManager::Message::ReSMExt, H::SupplyManager::Message::ReSMInt,
                        H::SupplyManager::Message::ReSMReset, H::SupplyManager::Message::SMOff,
                        H::SupplyManager::Message::ReSMFuse, H::SupplyManager::Message::ReSMSetC,
                        H::SupplyManager::Message::ReSMGetC};
    // Seven commands fill 0x20 to 0x26 and eight messages 0x2F down to 0x28, which leaves only
    // 0x27 free in this group.
    QTest::newRow("Transmitter")
        << 0x2
        << QVector<int>{H::Transmitter::Command::TSet, H::Transmitter::Command::TAB, H::Transmitter::Command::TBA,
                        H::Transmitter::Command::TDischarge, H::Transmitter::Command::TStop,
                        H::Transmitter::Command::TRead, H::Transmitter::Command::TWrite}
        << QVector<int>{H::Transmitter::Message::ReTSet, H::Transmitter::Message::ReTAB,
                        H::Transmitter::Message::ReTBA, H::Transmitter::Message::ReTDischarge,
                        H::Transmitter::Message::ReTStop, H::Transmitter::Message::TOff,
                        H::Transmitter::Message::ReTRead, H::Transmitter::Message::ReTWrite};
    QTest::newRow("Switch") << 0x3
                            << QVector<int>{H::Switch::Command::SCfg, H::Switch::Command::SApply,
                                            H::Switch::Command::SReset, H::Switch::Command::SOff}
                            << QVector<int>{H::Switch::Message::ReSCfg, H::Switch::Message::ReSApply,
                                            H::Switch::Message::ReSReset, H::Switch::Message::ReSOff};
    // RStart and RStop have no reply in the list, so ReRRead follows ReRSwap at 0x4C although
    // RRead is 0x45.
    QTest::newRow("Receiver")
        << 0x4
        << QVector<int>{H::Receiver::Command::RSet, H::Receiver::Command::RRate, H::Receiver::Command::RSwap,
                        H::Receiver::Command::RStart, H::Receiver::Command::RStop, H::Receiver::Command::RRead,
                        H::Receiver::Command::RWrite}
        << QVector<int>{H::Receiver::Message::ReRSet, H::Receiver::Message::ReRRate, H::Receiver::Message::ReRSwap,
                        H::Receiver::Message::ReRRead, H::Receiver::Message::ReRWrite,
                        H::Receiver::Message::RSample};
    // TCOff comes after the four replies and so gets 0x5B.
    QTest::newRow("TransmitterController")
        << 0x5
        << QVector<int>{H::TransmitterController::Command::TCSet, H::TransmitterController::Command::TCAB,
                        H::TransmitterController::Command::TCBA, H::TransmitterController::Command::TCStop}
        << QVector<int>{H::TransmitterController::Message::ReTCSet, H::TransmitterController::Message::ReTCAB,
                        H::TransmitterController::Message::ReTCBA, H::TransmitterController::Message::ReTCStop,
                        H::TransmitterController::Message::TCOff};
}

// Only codes listed in codes_data are checked, and one inserted at the wrong place shifts the
// expected value of those after it. A group holds at most 16 commands and messages together, or
// the two ranges meet.
void TestHardware::codes()
{
    QFETCH(int, group);
    QFETCH(QVector<int>, commands);
    QFETCH(QVector<int>, messages);

    // Commands count up from 0xN0, messages down from 0xNF.
    for (int index = 0; index < commands.size(); ++index)
        QCOMPARE(commands.at(index), (group << 4) | index);
    for (int index = 0; index < messages.size(); ++index)
        QCOMPARE(messages.at(index), (group << 4) | (0xF - index));
}

QTEST_GUILESS_MAIN(TestHardware)
#include "tst_hardware.moc"
