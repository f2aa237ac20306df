/*
 * Drives a simulated instrument over its CAN interface and checks what comes back and what state
 * is left behind. A test builds its own InstrumentBench, fits the hubs or controller it needs,
 * scripts readings or status bytes, and sends commands addressed by hub and unit. Replies are
 * collected by the bench and read only after a fence() call, while the state of a unit is read
 * directly from the simulated object as soon as the command has been sent. Two table-driven tests
 * cover the reply format and the frames that must stay unanswered; the others follow one kind of
 * unit through a sequence of commands. No state is shared between tests, so they can run alone or
 * in any order.
 */
#include "SimulatedHub.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "SimulatedTransmitterController.h"
#include "model/Hardware.h"
#include "support/InstrumentBench.h"

#include <QTest>

#include <cmath>
#include <limits>

// QTest::addColumn and QFETCH pass the frame through a QVariant, which needs the type to be known
// to the metatype system. The declaration has to stand before the first such use in this file.
Q_DECLARE_METATYPE(QCanBusFrame)

namespace General = Hardware::General;
namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;
namespace Switch = Hardware::Switch;
namespace Receiver = Hardware::Receiver;
namespace TransmitterController = Hardware::TransmitterController;

// What each unit answers to each command it understands, and what it leaves
// unanswered.
class tst_SimulatedUnits : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds its tests through the private slots and pairs a table with its test by name
    // alone: replies_data() feeds replies(), once per row. Renaming one of the two without the
    // other breaks the pairing.
    void replies_data();
    void replies();
    void ignored_data();
    void ignored();

    void supplyManagerReportsItsScriptedReadings();
    void transmitterFollowsItsCommands();
    void transmitterRegisterKeepsWhatWasWritten();
    void switchBlockClosesOnlyWhatWasApplied();
    void receiverTakesItsSettings();
    void receiverRegisterHoldsTheCalibrationWord_data();
    void receiverRegisterHoldsTheCalibrationWord();
    void statusBytesAreScripted();
    void firmwareIsSettable();
    void supplyResetPowersTheHubUpAfresh();
    void electrodeHubsComeAndGo();
    void transmitterControllerAnswersOnlyWhenFitted();
    void transmitterControllerSamplesItsOutputVoltage();
};

// Each row gives the hubs to fit, the address and command to send, and the complete answer
// expected. The frame identifier of an answer is 100 times the hub plus the unit, so hub 1, unit 3
// answers as 103, and unit 0xEF (239) on hub 1 as 339.
void tst_SimulatedUnits::replies_data()
{
    // QTest checks the type of each value streamed into a row against its column while the table
    // is built. That is why the rows cast the enumerators to int and write the frame identifiers
    // with a u suffix.
    QTest::addColumn<int>("electrodeHubs");
    QTest::addColumn<int>("hub");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("commandIdentifier");
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<uint>("frameIdentifier");
    QTest::addColumn<int>("message");
    QTest::addColumn<QByteArray>("data");

    // A plain function pointer, which keeps the byte lists in the rows short.
    const auto b = &InstrumentBench::bytes;
    const QByteArray none;

    // Every unit answers Ping and Firmware.
    QTest::newRow("Ping supply manager") << 0 << 0 << 0 << int(General::Command::Ping) << 1 << none << 0u << int(General::Message::RePing) << none;
    QTest::newRow("Ping transmitter") << 0 << 0 << 1 << int(General::Command::Ping) << 2 << none << 1u << int(General::Message::RePing) << none;
    QTest::newRow("Ping switch 2") << 0 << 0 << 2 << int(General::Command::Ping) << 3 << none << 2u << int(General::Message::RePing) << none;
    QTest::newRow("Ping switch 3") << 0 << 0 << 3 << int(General::Command::Ping) << 4 << none << 3u << int(General::Message::RePing) << none;
    QTest::newRow("Ping receiver 4") << 0 << 0 << 4 << int(General::Command::Ping) << 5 << none << 4u << int(General::Message::RePing) << none;
    QTest::newRow("Ping receiver 7") << 0 << 0 << 7 << int(General::Command::Ping) << 6 << none << 7u << int(General::Message::RePing) << none;
    // Identifiers above 0x7F have the top bit set. They show that the byte comes back unchanged
    // and is not taken for a negative number on the way.
    QTest::newRow("Ping identifier 0xc8") << 0 << 0 << 1 << int(General::Command::Ping) << 0xC8 << none << 1u << int(General::Message::RePing) << none;
    QTest::newRow("Ping identifier 0xff") << 0 << 0 << 1 << int(General::Command::Ping) << 0xFF << none << 1u << int(General::Message::RePing) << none;
    QTest::newRow("Ping hub 1 supply manager") << 1 << 1 << 0 << int(General::Command::Ping) << 7 << none << 100u << int(General::Message::RePing) << none;
    QTest::newRow("Ping hub 1 switch 3") << 1 << 1 << 3 << int(General::Command::Ping) << 8 << none << 103u << int(General::Message::RePing) << none;
    QTest::newRow("Ping hub 1 LH transceiver") << 1 << 1 << 0xEF << int(General::Command::Ping) << 9 << none << 339u << int(General::Message::RePing) << none;
    // 21 * 100 + 2 = 2102 is above 0x7FF (2047), the largest identifier that fits the 11 bits of a
    // standard CAN frame, so this answer must use the extended format. It takes 21 electrode hubs
    // to get there.
    QTest::newRow("Ping hub 21 extended frame") << 21 << 21 << 2 << int(General::Command::Ping) << 10 << none << 2102u << int(General::Message::RePing) << none;
    // The version is a 16-bit number, high byte first: 0x01, 0x12 is 0x0112, or 274. The values in
    // these rows are the defaults, before any setFirmware().
    QTest::newRow("Firmware supply manager") << 0 << 0 << 0 << int(General::Command::Firmware) << 11 << none << 0u << int(General::Message::ReFirmware) << b({0x01, 0x12});
    QTest::newRow("Firmware transmitter") << 0 << 0 << 1 << int(General::Command::Firmware) << 12 << none << 1u << int(General::Message::ReFirmware) << b({0x02, 0x08});
    QTest::newRow("Firmware switch") << 0 << 0 << 3 << int(General::Command::Firmware) << 13 << none << 3u << int(General::Message::ReFirmware) << b({0x03, 0x05});
    QTest::newRow("Firmware receiver") << 0 << 0 << 6 << int(General::Command::Firmware) << 14 << none << 6u << int(General::Message::ReFirmware) << b({0x04, 0x10});
    QTest::newRow("Firmware LH transceiver") << 2 << 2 << 0xEF << int(General::Command::Firmware) << 15 << none << 439u << int(General::Message::ReFirmware) << b({0x05, 0x03});

    // Supply manager: voltages in mV, big-endian.
    QTest::newRow("SMExt") << 0 << 0 << 0 << int(SupplyManager::Command::SMExt) << 20 << none << 0u << int(SupplyManager::Message::ReSMExt) << b({0x30, 0xD4});
    // 0x300C is 12300 mV, against 0x30D4 or 12500 mV for the external supply. The two defaults
    // differ, so mixing up the two readings would fail a row.
    QTest::newRow("SMInt") << 0 << 0 << 0 << int(SupplyManager::Command::SMInt) << 21 << none << 0u << int(SupplyManager::Message::ReSMInt) << b({0x30, 0x0C});
    QTest::newRow("SMExt hub 1") << 1 << 1 << 0 << int(SupplyManager::Command::SMExt) << 22 << none << 100u << int(SupplyManager::Message::ReSMExt) << b({0x30, 0xD4});
    QTest::newRow("SMReset") << 0 << 0 << 0 << int(SupplyManager::Command::SMReset) << 23 << none << 0u << int(SupplyManager::Message::ReSMReset) << none;
    QTest::newRow("SMFuse") << 0 << 0 << 0 << int(SupplyManager::Command::SMFuse) << 24 << none << 0u << int(SupplyManager::Message::ReSMFuse) << b({1});
    QTest::newRow("SMSetC") << 0 << 0 << 0 << int(SupplyManager::Command::SMSetC) << 25 << b({1}) << 0u << int(SupplyManager::Message::ReSMSetC) << none;
    QTest::newRow("SMGetC") << 0 << 0 << 0 << int(SupplyManager::Command::SMGetC) << 26 << none << 0u << int(SupplyManager::Message::ReSMGetC) << b({0});

    // Transmitter.
    QTest::newRow("TSet") << 0 << 0 << 1 << int(Transmitter::Command::TSet) << 30 << b({0x01, 0x2C}) << 1u << int(Transmitter::Message::ReTSet) << b({0});
    QTest::newRow("TAB") << 0 << 0 << 1 << int(Transmitter::Command::TAB) << 31 << none << 1u << int(Transmitter::Message::ReTAB) << none;
    QTest::newRow("TBA") << 0 << 0 << 1 << int(Transmitter::Command::TBA) << 32 << none << 1u << int(Transmitter::Message::ReTBA) << none;
    QTest::newRow("TDischarge") << 0 << 0 << 1 << int(Transmitter::Command::TDischarge) << 33 << none << 1u << int(Transmitter::Message::ReTDischarge) << none;
    QTest::newRow("TStop") << 0 << 0 << 1 << int(Transmitter::Command::TStop) << 0xFF << none << 1u << int(Transmitter::Message::ReTStop) << none;
    // The register reads zero here because each row runs on a new bench; the TWrite row below
    // cannot influence it.
    QTest::newRow("TRead") << 0 << 0 << 1 << int(Transmitter::Command::TRead) << 34 << none << 1u << int(Transmitter::Message::ReTRead) << b({0, 0});
    QTest::newRow("TWrite") << 0 << 0 << 1 << int(Transmitter::Command::TWrite) << 35 << b({0x12, 0xAB}) << 1u << int(Transmitter::Message::ReTWrite) << none;

    // Switch blocks: block 2 holds relays 0 to 16, block 3 relays 17 to 33.
    QTest::newRow("SCfg block 2") << 0 << 0 << 2 << int(Switch::Command::SCfg) << 40 << b({0, 16}) << 2u << int(Switch::Message::ReSCfg) << none;
    // The arguments are the row and then the relay, with the relay numbered across both blocks: 17
    // is the first one of block 3, not relay 0 of that block. Together the SCfg rows touch the
    // relay limits 16, 17 and 33 and the rows 0 to 2.
    QTest::newRow("SCfg block 3") << 0 << 0 << 3 << int(Switch::Command::SCfg) << 41 << b({2, 17}) << 3u << int(Switch::Message::ReSCfg) << none;
    QTest::newRow("SCfg hub 1") << 1 << 1 << 3 << int(Switch::Command::SCfg) << 42 << b({1, 33}) << 103u << int(Switch::Message::ReSCfg) << none;
    QTest::newRow("SApply") << 0 << 0 << 2 << int(Switch::Command::SApply) << 43 << none << 2u << int(Switch::Message::ReSApply) << none;
    QTest::newRow("SReset") << 0 << 0 << 3 << int(Switch::Command::SReset) << 0xFF << none << 3u << int(Switch::Message::ReSReset) << none;
    QTest::newRow("SOff") << 0 << 0 << 2 << int(Switch::Command::SOff) << 44 << b({2}) << 2u << int(Switch::Message::ReSOff) << none;

    // Receivers; the register holds the bits of 1.0f at first.
    QTest::newRow("RSet") << 0 << 0 << 4 << int(Receiver::Command::RSet) << 50 << b({1}) << 4u << int(Receiver::Message::ReRSet) << none;
    QTest::newRow("RRate 50") << 0 << 0 << 5 << int(Receiver::Command::RRate) << 51 << b({0}) << 5u << int(Receiver::Message::ReRRate) << b({0});
    // The argument is a code, not a rate: 2 selects 500 samples per second. The byte in the answer
    // is a status and not an echo of the code, which this row shows by sending 2 and expecting 0.
    QTest::newRow("RRate 500") << 0 << 0 << 6 << int(Receiver::Command::RRate) << 52 << b({2}) << 6u << int(Receiver::Message::ReRRate) << b({0});
    QTest::newRow("RSwap") << 0 << 0 << 7 << int(Receiver::Command::RSwap) << 53 << b({1}) << 7u << int(Receiver::Message::ReRSwap) << none;
    QTest::newRow("RRead") << 0 << 0 << 5 << int(Receiver::Command::RRead) << 54 << none << 5u << int(Receiver::Message::ReRRead) << b({0x3F, 0x80, 0, 0});
    QTest::newRow("RWrite") << 0 << 0 << 6 << int(Receiver::Command::RWrite) << 55 << b({0x41, 0x20, 0, 0}) << 6u << int(Receiver::Message::ReRWrite) << none;
}

// Sends one command on a new bench and takes the single answer apart: frame type, identifier,
// format, then message byte, command identifier and data.
void tst_SimulatedUnits::replies()
{
    QFETCH(int, electrodeHubs);
    QFETCH(int, hub);
    QFETCH(int, unit);
    QFETCH(int, command);
    QFETCH(int, commandIdentifier);
    QFETCH(QByteArray, arguments);
    QFETCH(uint, frameIdentifier);
    QFETCH(int, message);
    QFETCH(QByteArray, data);

    InstrumentBench bench;
    // The hubs must be fitted before the command goes out, since a hub that does not exist gives
    // no answer.
    bench.instrument().setElectrodeHubs(electrodeHubs);
    QVERIFY(bench.command(quint8(hub), quint8(unit), quint8(command), quint8(commandIdentifier), arguments));
    QVERIFY(bench.fence());

    // Exactly one answer may come, so a duplicate fails as well as silence. A failed QCOMPARE
    // leaves the function, which also keeps first() from being called on an empty list.
    QCOMPARE(bench.received().size(), 1);
    const QCanBusFrame reply = bench.received().first();
    QCOMPARE(reply.frameType(), QCanBusFrame::DataFrame);
    QCOMPARE(reply.frameId(), frameIdentifier);
    QCOMPARE(reply.hasExtendedFrameFormat(), frameIdentifier > 0x7FF);
    const QByteArray payload = reply.payload();
    // The length is checked before the bytes are read, because at() must not be given an index
    // past the end. An answer without data is still two bytes long.
    QCOMPARE(payload.size(), 2 + data.size());
    // QByteArray holds char, which is signed on many platforms. Without the cast to quint8 the
    // identifier 0xC8 could read as -56 and not match 200.
    QCOMPARE(int(quint8(payload.at(0))), message);
    QCOMPARE(int(quint8(payload.at(1))), commandIdentifier);
    QCOMPARE(payload.mid(2), data);
}

// Frames that must be met with silence: bad argument values or lengths, commands of another kind
// of unit, and addresses where nothing is fitted. Many rows sit one step past a value that
// replies_data() expects an answer to, so the two tables together pin down the limits.
void tst_SimulatedUnits::ignored_data()
{
    QTest::addColumn<int>("electrodeHubs");
    QTest::addColumn<QCanBusFrame>("frame");

    const auto b = &InstrumentBench::bytes;
    // A call through a function pointer cannot use default arguments, so the rows spell out the
    // last one, with {} for a command that has none.
    const auto frame = &InstrumentBench::commandFrame;

    // The same command is answered by the supply manager of hub 0, so the hub decides here and not
    // the unit number. The hub is fitted, which rules out a missing unit as the reason for the
    // silence.
    QTest::newRow("SMFuse on an electrode hub") << 1 << frame(1, 0, SupplyManager::Command::SMFuse, 1, {});
    QTest::newRow("SCfg relay of the other block") << 0 << frame(0, 2, Switch::Command::SCfg, 2, b({0, 17}));
    // Relay 33 is the last one of block 3, and 34 belongs to neither block.
    QTest::newRow("SCfg relay 34") << 0 << frame(0, 3, Switch::Command::SCfg, 3, b({0, 34}));
    QTest::newRow("SCfg row 3") << 0 << frame(0, 2, Switch::Command::SCfg, 4, b({3, 1}));
    QTest::newRow("SOff row 3") << 0 << frame(0, 2, Switch::Command::SOff, 5, b({3}));
    QTest::newRow("RRate 3") << 0 << frame(0, 4, Receiver::Command::RRate, 6, b({3}));
    QTest::newRow("TSet one argument byte short") << 0 << frame(0, 1, Transmitter::Command::TSet, 7, b({0x01}));
    // The argument length must match exactly: one byte too many is refused just like the byte
    // missing in the TSet row above.
    QTest::newRow("TStop with an argument") << 0 << frame(0, 1, Transmitter::Command::TStop, 8, b({0}));
    // Built by hand, because commandFrame() takes a command identifier and this payload must end
    // after the command byte.
    QTest::newRow("Ping without identifier") << 0 << QCanBusFrame(1, b({General::Command::Ping}));
    QTest::newRow("empty payload") << 0 << QCanBusFrame(1, QByteArray());
    QTest::newRow("receiver command to the transmitter") << 0 << frame(0, 1, Receiver::Command::RSet, 9, b({1}));
    QTest::newRow("supply command to the LH transceiver") << 1 << frame(1, 0xEF, SupplyManager::Command::SMExt, 10, {});
    QTest::newRow("no unit 8") << 0 << frame(0, 8, General::Command::Ping, 11, {});
    QTest::newRow("no hub 1") << 0 << frame(1, 0, General::Command::Ping, 12, {});
    // On hub 0 the address 0xEF is that of the transmitter controller, which is absent until a
    // test fits it. This row and the next one therefore meet an empty address.
    QTest::newRow("no LH transceiver on the main unit") << 0 << frame(0, 0xEF, General::Command::Ping, 13, {});
    QTest::newRow("no transmitter controller") << 0 << frame(0, 0xEF, TransmitterController::Command::TCStop, 14, {});
    // RStart counts only as a broadcast. Sent to the identifier of receiver 4 it starts nothing,
    // while transmitterControllerSamplesItsOutputVoltage() gets samples from the same command in a
    // broadcast frame.
    QTest::newRow("RStart to one receiver") << 0 << QCanBusFrame(4, b({Receiver::Command::RStart, 0, 5}));
    QTest::newRow("Ping to all receivers") << 0 << frame(0, 0xFF, General::Command::Ping, 15, {});

    // A frame is a data frame unless told otherwise, so the type has to be changed after
    // construction, which takes a named object instead of an expression in the row.
    QCanBusFrame remote(1, QByteArray());
    remote.setFrameType(QCanBusFrame::RemoteRequestFrame);
    QTest::newRow("remote request") << 0 << remote;
}

void tst_SimulatedUnits::ignored()
{
    QFETCH(int, electrodeHubs);
    QFETCH(QCanBusFrame, frame);

    InstrumentBench bench;
    bench.instrument().setElectrodeHubs(electrodeHubs);
    // The write itself must succeed. Otherwise a frame that never went out would pass for one that
    // was ignored.
    QVERIFY(bench.write(frame));
    QVERIFY(bench.fence());
    QCOMPARE(bench.received().size(), 0);
}

// Scripted readings must appear in the answers, hub by hub. Values with the top bit set, 0xFFFF
// and 0x8001, would reveal a signed conversion, and 11000 mV checks the byte order as 0x2A, 0xF8.
void tst_SimulatedUnits::supplyManagerReportsItsScriptedReadings()
{
    InstrumentBench bench;
    bench.instrument().setElectrodeHubs(1);
    SimulatedSupplyManager* main = bench.instrument().supplyManager(0);
    main->setExternalSupplyVoltage(11000);
    main->setInternalSupplyVoltage(0xFFFF);
    main->setCircuitBreakerClosed(false);
    main->setBatteryCharge(true);
    // Only the external voltage of hub 1 is scripted, and to another value than that of hub 0, so
    // an answer from the wrong supply manager would show.
    bench.instrument().supplyManager(1)->setExternalSupplyVoltage(0x8001);

    QVERIFY(bench.command(0, 0, SupplyManager::Command::SMExt, 1));
    QVERIFY(bench.command(0, 0, SupplyManager::Command::SMInt, 2));
    QVERIFY(bench.command(0, 0, SupplyManager::Command::SMFuse, 3));
    QVERIFY(bench.command(0, 0, SupplyManager::Command::SMGetC, 4));
    QVERIFY(bench.command(1, 0, SupplyManager::Command::SMExt, 5));
    QVERIFY(bench.fence());

    const auto b = &InstrumentBench::bytes;
    QCOMPARE(bench.received().size(), 5);
    QCOMPARE(bench.received().at(0).payload(), b({SupplyManager::Message::ReSMExt, 1, 0x2A, 0xF8}));
    QCOMPARE(bench.received().at(1).payload(), b({SupplyManager::Message::ReSMInt, 2, 0xFF, 0xFF}));
    QCOMPARE(bench.received().at(2).payload(), b({SupplyManager::Message::ReSMFuse, 3, 0}));
    QCOMPARE(bench.received().at(3).payload(), b({SupplyManager::Message::ReSMGetC, 4, 1}));
    QCOMPARE(bench.received().at(4).payload(), b({SupplyManager::Message::ReSMExt, 5, 0x80, 0x01}));

    // SMGetC has just answered 1, yet the charge switch is still open: that answer comes from
    // setBatteryCharge(), whereas SMSetC moves the switch. The two are separate states and must
    // not be merged.
    QVERIFY(!main->chargeSwitch());
    QVERIFY(bench.command(0, 0, SupplyManager::Command::SMSetC, 6, b({1})));
    // No fence is needed to look at the unit itself. The command has taken effect by the time
    // command() returns; only reading the replies waits for the fence.
    QVERIFY(main->chargeSwitch());
    QVERIFY(bench.command(0, 0, SupplyManager::Command::SMSetC, 7, b({0})));
    QVERIFY(!main->chargeSwitch());
}

// Output and charge are tracked apart. TSet charges without starting an output, TAB and TBA choose
// its direction, TStop ends the output but leaves the charge, and TDischarge removes it.
void tst_SimulatedUnits::transmitterFollowsItsCommands()
{
    InstrumentBench bench;
    const SimulatedTransmitter& transmitter = bench.instrument().transmitter();
    QVERIFY(transmitter.stopped());
    QVERIFY(transmitter.discharged());

    QVERIFY(bench.command(0, 1, Transmitter::Command::TSet, 1, InstrumentBench::bytes({0x07, 0xFF})));
    // The index is sent high byte first: 0x07, 0xFF gives 7 * 256 + 255 = 2047.
    QCOMPARE(transmitter.voltageIndex(), quint16(2047));
    QVERIFY(!transmitter.discharged());
    QVERIFY(transmitter.stopped());

    QVERIFY(bench.command(0, 1, Transmitter::Command::TAB, 2));
    QCOMPARE(transmitter.output(), SimulatedTransmitter::Output::AToB);
    QVERIFY(!transmitter.stopped());

    // The direction is reversed straight from AToB, with no TStop in between.
    QVERIFY(bench.command(0, 1, Transmitter::Command::TBA, 3));
    QCOMPARE(transmitter.output(), SimulatedTransmitter::Output::BToA);

    QVERIFY(bench.command(0, 1, Transmitter::Command::TStop, 4));
    QCOMPARE(transmitter.output(), SimulatedTransmitter::Output::Off);
    QVERIFY(transmitter.stopped());
    // Stopping must not count as discharging; a unit that cleared both at once would fail here.
    QVERIFY(!transmitter.discharged());

    QVERIFY(bench.command(0, 1, Transmitter::Command::TDischarge, 5));
    QVERIFY(transmitter.discharged());
    QVERIFY(transmitter.stopped());
}

void tst_SimulatedUnits::transmitterRegisterKeepsWhatWasWritten()
{
    InstrumentBench bench;
    QVERIFY(bench.command(0, 1, Transmitter::Command::TWrite, 1, InstrumentBench::bytes({0xBE, 0xEF})));
    QVERIFY(bench.command(0, 1, Transmitter::Command::TRead, 2));
    QVERIFY(bench.fence());

    QCOMPARE(bench.instrument().transmitter().registerWord(), quint16(0xBEEF));
    QCOMPARE(bench.received().size(), 2);
    // Index 0 holds the acknowledgement of TWrite, so the register contents are in the second
    // reply. Both bytes have the top bit set, and they differ, so a swap would show.
    QCOMPARE(bench.received().at(1).payload(), InstrumentBench::bytes({Transmitter::Message::ReTRead, 2, 0xBE, 0xEF}));
}

// Follows connections through two lists: SCfg adds to the pending one, and SApply makes the
// applied one equal to it. Only applied connections count as connected.
void tst_SimulatedUnits::switchBlockClosesOnlyWhatWasApplied()
{
    InstrumentBench bench;
    const SimulatedSwitchBlock& block = *bench.instrument().switchBlock(0, 2);
    const auto b = &InstrumentBench::bytes;

    // One relay may go onto several rows at once.
    QVERIFY(bench.command(0, 2, Switch::Command::SCfg, 1, b({0, 5})));
    QVERIFY(bench.command(0, 2, Switch::Command::SCfg, 2, b({1, 5})));
    QVERIFY(bench.command(0, 2, Switch::Command::SCfg, 3, b({0, 7})));
    // The expected list is ordered by row and then by relay, not by the order of the commands: {0,
    // 7} was configured last but stands before {1, 5}. QVector compares element by element, so
    // this order matters.
    const QVector<SwitchConnection> configured{{0, 5}, {0, 7}, {1, 5}};
    QCOMPARE(block.pendingConnections(), configured);
    QVERIFY(block.appliedConnections().isEmpty());
    QVERIFY(!block.connected(0, 5));

    QVERIFY(bench.command(0, 2, Switch::Command::SApply, 4));
    QCOMPARE(block.appliedConnections(), configured);
    QVERIFY(block.connected(1, 5));
    // Blocks are independent: an apply sent to block 2 closes nothing in block 3.
    QVERIFY(bench.instrument().switchBlock(0, 3)->appliedConnections().isEmpty());

    // SOff acts at once, without an SApply, and on a whole row: {0, 5} and {0, 7} go, and relay 5
    // stays on row 1.
    QVERIFY(bench.command(0, 2, Switch::Command::SOff, 5, b({0})));
    const QVector<SwitchConnection> rowOne{{1, 5}};
    QCOMPARE(block.appliedConnections(), rowOne);
    // The row must leave the pending list too, or the next SApply would close it again.
    QCOMPARE(block.pendingConnections(), rowOne);

    QVERIFY(bench.command(0, 2, Switch::Command::SReset, 6));
    QVERIFY(block.appliedConnections().isEmpty());
    QVERIFY(block.pendingConnections().isEmpty());

    // After a reset an apply closes nothing.
    QVERIFY(bench.command(0, 2, Switch::Command::SApply, 7));
    QVERIFY(block.appliedConnections().isEmpty());
}

// Checks the three settings of a receiver in both directions and that they start as off and 50
// samples per second. Rate codes 1 and 2 must read as 60 and 500 samples per second.
void tst_SimulatedUnits::receiverTakesItsSettings()
{
    InstrumentBench bench;
    const SimulatedReceiver& receiver = *bench.instrument().receiver(6);
    QVERIFY(!receiver.on());
    QCOMPARE(receiver.rate(), quint8(SimulatedReceiver::Rate50));

    const auto b = &InstrumentBench::bytes;
    QVERIFY(bench.command(0, 6, Receiver::Command::RSet, 1, b({1})));
    QVERIFY(bench.command(0, 6, Receiver::Command::RRate, 2, b({1})));
    QVERIFY(bench.command(0, 6, Receiver::Command::RSwap, 3, b({1})));
    QVERIFY(receiver.on());
    QCOMPARE(receiver.rate(), quint8(SimulatedReceiver::Rate60));
    QCOMPARE(receiver.samplesPerSecond(), 60);
    QVERIFY(receiver.swapped());
    // Receiver 5 got no command and must still be off, so the settings are held per receiver.
    QVERIFY(!bench.instrument().receiver(5)->on());

    QVERIFY(bench.command(0, 6, Receiver::Command::RRate, 4, b({2})));
    QCOMPARE(receiver.samplesPerSecond(), 500);
    QVERIFY(bench.command(0, 6, Receiver::Command::RSet, 5, b({0})));
    QVERIFY(bench.command(0, 6, Receiver::Command::RSwap, 6, b({0})));
    QVERIFY(!receiver.on());
    QVERIFY(!receiver.swapped());
}

// Pairs a factor with its IEEE 754 single-precision bits, high byte first. For example, -2.5 is
// -1.25 * 2^1: sign bit 1, exponent 127 + 1 = 128 and fraction 0.25, which gives 0xC0200000.
void tst_SimulatedUnits::receiverRegisterHoldsTheCalibrationWord_data()
{
    QTest::addColumn<float>("factor");
    QTest::addColumn<QByteArray>("word");

    const auto b = &InstrumentBench::bytes;
    QTest::newRow("1.0") << 1.0f << b({0x3F, 0x80, 0x00, 0x00});
    QTest::newRow("-2.5") << -2.5f << b({0xC0, 0x20, 0x00, 0x00});
    QTest::newRow("0") << 0.0f << b({0x00, 0x00, 0x00, 0x00});
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << b({0x7F, 0x80, 0x00, 0x00});
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << b({0x7F, 0xC0, 0x00, 0x00});
}

// Tests the conversion both ways on two receivers: on receiver 4 a factor is scripted and its word
// read over the bus, on receiver 7 the word is written over the bus and the factor read from the
// object.
void tst_SimulatedUnits::receiverRegisterHoldsTheCalibrationWord()
{
    QFETCH(float, factor);
    QFETCH(QByteArray, word);

    InstrumentBench bench;
    SimulatedReceiver& scripted = *bench.instrument().receiver(4);
    scripted.setCalibrationFactor(factor);
    QVERIFY(bench.command(0, 4, Receiver::Command::RRead, 1));

    // What the server writes is what it reads back.
    SimulatedReceiver& written = *bench.instrument().receiver(7);
    QVERIFY(bench.command(0, 7, Receiver::Command::RWrite, 2, word));
    QVERIFY(bench.command(0, 7, Receiver::Command::RRead, 3));
    QVERIFY(bench.fence());

    QCOMPARE(bench.received().size(), 3);
    // With QT_USE_STRINGBUILDER the sum would be a builder object, and QCOMPARE wants the same
    // type on both sides, hence the explicit QByteArray.
    QCOMPARE(bench.received().at(0).payload(), QByteArray(InstrumentBench::bytes({Receiver::Message::ReRRead, 1}) + word));
    // Index 1 is the acknowledgement of RWrite, which carries no register data.
    QCOMPARE(bench.received().at(2).payload(), QByteArray(InstrumentBench::bytes({Receiver::Message::ReRRead, 3}) + word));
    // Comparing the raw words is exact for all rows, including the NaN.
    QCOMPARE(written.registerWord(), scripted.registerWord());
    // A NaN is not equal even to itself under ==, so this row asks for the property instead of the
    // value.
    if (std::isnan(factor))
        QVERIFY(std::isnan(written.calibrationFactor()));
    else
        QCOMPARE(written.calibrationFactor(), factor);
}

// The status byte in an answer is whatever the test scripted, here nonzero although the arguments
// are valid. This lets a test play a unit that reports trouble.
void tst_SimulatedUnits::statusBytesAreScripted()
{
    InstrumentBench bench;
    bench.instrument().transmitter().setSetStatus(1);
    bench.instrument().receiver(6)->setRateStatus(0x80);

    const auto b = &InstrumentBench::bytes;
    QVERIFY(bench.command(0, 1, Transmitter::Command::TSet, 1, b({0, 102})));
    QVERIFY(bench.command(0, 5, Receiver::Command::RRate, 2, b({0})));
    QVERIFY(bench.command(0, 6, Receiver::Command::RRate, 3, b({0})));
    QVERIFY(bench.fence());

    QCOMPARE(bench.received().size(), 3);
    QCOMPARE(bench.received().at(0).payload(), b({Transmitter::Message::ReTSet, 1, 1}));
    // Per receiver: only receiver 6 was scripted.
    QCOMPARE(bench.received().at(1).payload(), b({Receiver::Message::ReRRate, 2, 0}));
    QCOMPARE(bench.received().at(2).payload(), b({Receiver::Message::ReRRate, 3, 0x80}));
}

// Version numbers are set per unit: 300 goes out as 0x01, 0x2C, and 0xFF80 shows that the full 16
// bits are kept. Receiver 4 is asked as well and must still give the default.
void tst_SimulatedUnits::firmwareIsSettable()
{
    InstrumentBench bench;
    bench.instrument().setElectrodeHubs(1);
    bench.instrument().unit(0, 5)->setFirmware(300);
    bench.instrument().unit(1, 0xEF)->setFirmware(0xFF80);

    QVERIFY(bench.command(0, 5, General::Command::Firmware, 1));
    QVERIFY(bench.command(0, 4, General::Command::Firmware, 2));
    QVERIFY(bench.command(1, 0xEF, General::Command::Firmware, 3));
    QVERIFY(bench.fence());

    const auto b = &InstrumentBench::bytes;
    QCOMPARE(bench.received().size(), 3);
    QCOMPARE(bench.received().at(0).payload(), b({General::Message::ReFirmware, 1, 0x01, 0x2C}));
    QCOMPARE(bench.received().at(1).payload(), b({General::Message::ReFirmware, 2, 0x04, 0x10}));
    QCOMPARE(bench.received().at(2).payload(), b({General::Message::ReFirmware, 3, 0xFF, 0x80}));
}

// Brings the units of hub 0 out of their starting state, resets the supply there and checks which
// states fall back and which survive. Hub 1 gets the same switch connection, as a control that
// must stay closed.
void tst_SimulatedUnits::supplyResetPowersTheHubUpAfresh()
{
    InstrumentBench bench;
    bench.instrument().setElectrodeHubs(1);
    const auto b = &InstrumentBench::bytes;
    QVERIFY(bench.command(0, 1, Transmitter::Command::TSet, 1, b({0x01, 0x00})));
    QVERIFY(bench.command(0, 1, Transmitter::Command::TAB, 2));
    QVERIFY(bench.command(0, 1, Transmitter::Command::TWrite, 3, b({0x12, 0x34})));
    QVERIFY(bench.command(0, 3, Switch::Command::SCfg, 4, b({0, 20})));
    QVERIFY(bench.command(0, 3, Switch::Command::SApply, 5));
    QVERIFY(bench.command(1, 3, Switch::Command::SCfg, 6, b({0, 20})));
    QVERIFY(bench.command(1, 3, Switch::Command::SApply, 7));
    QVERIFY(bench.command(0, 5, Receiver::Command::RSet, 8, b({1})));
    QVERIFY(bench.command(0, 5, Receiver::Command::RWrite, 9, b({0x40, 0, 0, 0})));
    QVERIFY(bench.command(0, 0, SupplyManager::Command::SMSetC, 10, b({1})));

    QVERIFY(bench.command(0, 0, SupplyManager::Command::SMReset, 11));
    QVERIFY(bench.fence());

    // The reset is still acknowledged, and as the last reply, although it also puts the supply
    // manager's own charge switch back.
    QCOMPARE(bench.received().last().payload(), b({SupplyManager::Message::ReSMReset, 11}));
    QCOMPARE(bench.instrument().supplyManager(0)->resets(), 1);
    const SimulatedTransmitter& transmitter = bench.instrument().transmitter();
    QVERIFY(transmitter.stopped());
    QVERIFY(transmitter.discharged());
    QCOMPARE(transmitter.voltageIndex(), quint16(0));
    QVERIFY(bench.instrument().switchBlock(0, 3)->appliedConnections().isEmpty());
    QVERIFY(!bench.instrument().receiver(5)->on());
    QVERIFY(!bench.instrument().supplyManager(0)->chargeSwitch());
    // Registers are kept across a power cycle.
    QCOMPARE(transmitter.registerWord(), quint16(0x1234));
    QCOMPARE(bench.instrument().receiver(5)->registerWord(), quint32(0x40000000));
    // Another hub's supply is not touched.
    QVERIFY(bench.instrument().switchBlock(1, 3)->connected(0, 20));
    QCOMPARE(bench.instrument().supplyManager(1)->resets(), 0);
}

// The hub count can change at any moment of a test, up or down. Hub 0 is not part of the count,
// which is why it starts at 0.
void tst_SimulatedUnits::electrodeHubsComeAndGo()
{
    InstrumentBench bench;
    QCOMPARE(bench.instrument().electrodeHubs(), 0);
    QVERIFY(bench.instrument().hub(1) == nullptr);

    bench.instrument().setElectrodeHubs(2);
    QCOMPARE(bench.instrument().electrodeHubs(), 2);
    QVERIFY(bench.instrument().lhTransceiver(2) != nullptr);
    // An electrode hub has a supply manager and an LH transceiver but neither a transmitter nor
    // receivers, so code walking over hubs must expect null and an empty list.
    QVERIFY(bench.instrument().hub(2)->transmitter() == nullptr);
    QVERIFY(bench.instrument().hub(2)->receivers().isEmpty());
    QVERIFY(bench.command(2, 0, General::Command::Ping, 1));
    QVERIFY(bench.fence());
    QCOMPARE(bench.received().size(), 1);
    QCOMPARE(bench.received().first().frameId(), 200u);

    // Drops the first reply, so that the count below covers only the pings sent after the change.
    bench.clearReceived();
    bench.instrument().setElectrodeHubs(1);
    // Hub 2 is gone after the count fell to 1. Its ping stays unanswered, and the one reply must
    // carry 100, the identifier of hub 1.
    QVERIFY(bench.command(2, 0, General::Command::Ping, 2));
    QVERIFY(bench.command(1, 0, General::Command::Ping, 3));
    QVERIFY(bench.fence());
    QCOMPARE(bench.received().size(), 1);
    QCOMPARE(bench.received().first().frameId(), 100u);
}

// The controller is optional and sits at 0xEF on hub 0. The test fits it, runs it through its
// commands, then removes it and expects silence again.
void tst_SimulatedUnits::transmitterControllerAnswersOnlyWhenFitted()
{
    InstrumentBench bench;
    QVERIFY(bench.instrument().transmitterController() == nullptr);
    bench.instrument().setTransmitterControllerPresent(true);
    // The pointer is null until the controller is fitted, so it may be dereferenced only after the
    // call above.
    SimulatedTransmitterController& controller = *bench.instrument().transmitterController();
    controller.setSetStatus(1);

    const auto b = &InstrumentBench::bytes;
    QVERIFY(bench.command(0, 0xEF, TransmitterController::Command::TCSet, 1, b({1})));
    QVERIFY(bench.command(0, 0xEF, TransmitterController::Command::TCAB, 2));
    QCOMPARE(controller.output(), SimulatedTransmitterController::Output::AToB);
    QVERIFY(bench.command(0, 0xEF, TransmitterController::Command::TCBA, 3));
    QCOMPARE(controller.output(), SimulatedTransmitterController::Output::BToA);
    QVERIFY(bench.command(0, 0xEF, TransmitterController::Command::TCStop, 4));
    QVERIFY(bench.fence());

    // TCStop ends the output but does not undo TCSet: the controller is on and stopped at the same
    // time.
    QVERIFY(controller.on());
    QVERIFY(controller.stopped());
    const QVector<QCanBusFrame>& replies = bench.received();
    QCOMPARE(replies.size(), 4);
    for (const QCanBusFrame& reply : replies)
        QCOMPARE(reply.frameId(), 239u);
    QCOMPARE(replies.at(0).payload(), b({TransmitterController::Message::ReTCSet, 1, 1}));
    QCOMPARE(replies.at(1).payload(), b({TransmitterController::Message::ReTCAB, 2}));
    QCOMPARE(replies.at(2).payload(), b({TransmitterController::Message::ReTCBA, 3}));
    QCOMPARE(replies.at(3).payload(), b({TransmitterController::Message::ReTCStop, 4}));

    bench.clearReceived();
    bench.instrument().setTransmitterControllerPresent(false);
    QVERIFY(bench.command(0, 0xEF, TransmitterController::Command::TCStop, 5));
    QVERIFY(bench.fence());
    QVERIFY(bench.received().isEmpty());
}

// With the controller fitted, a receiver appears at the same address, 0xEF, and takes the ordinary
// receiver commands. It is scripted, switched on, started by a broadcast and read back.
void tst_SimulatedUnits::transmitterControllerSamplesItsOutputVoltage()
{
    InstrumentBench bench;
    QVERIFY(bench.instrument().receiver(0xEF) == nullptr);
    bench.instrument().setTransmitterControllerPresent(true);
    SimulatedReceiver* reading = bench.instrument().receiver(0xEF);
    // Both ways lead to the same object, so scripting through one is seen through the other.
    QVERIFY(reading == &bench.instrument().transmitterController()->voltageReading());
    reading->setRateStatus(1);
    reading->setSamples([](quint16 index) { return index == 0 ? 70000 : -70000; });

    const auto b = &InstrumentBench::bytes;
    QVERIFY(bench.command(0, 0xEF, Receiver::Command::RSet, 1, b({1})));
    QVERIFY(bench.command(0, 0xEF, Receiver::Command::RRate, 2, b({1})));
    // RStart carries no command identifier: the two bytes after the command are the number of
    // samples, here 2.
    QVERIFY(bench.write(InstrumentBench::broadcastFrame(b({Receiver::Command::RStart, 0, 2}))));
    QVERIFY(bench.fence());

    // The reading answers from the controller's address and leaves the
    // controller itself off.
    QVERIFY(reading->on());
    QCOMPARE(int(reading->rate()), 1);
    QVERIFY(!bench.instrument().transmitterController()->on());
    const QVector<QCanBusFrame>& frames = bench.received();
    // Two acknowledgements and two samples; RStart itself is not acknowledged. Receivers 4 to 7
    // got the broadcast as well but were never switched on, and they add no frames.
    QCOMPARE(frames.size(), 4);
    for (const QCanBusFrame& frame : frames)
        QCOMPARE(frame.frameId(), 239u);
    QCOMPARE(frames.at(0).payload(), b({Receiver::Message::ReRSet, 1}));
    QCOMPARE(frames.at(1).payload(), b({Receiver::Message::ReRRate, 2, 1}));
    // A sample is a 24-bit two's complement number, high byte first, with no command identifier
    // before it. 70000 is 0x011170, and -70000 is 0x1000000 - 0x011170 = 0xFEEE90. Neither fits 16
    // bits, so a dropped high byte would show.
    QCOMPARE(frames.at(2).payload(), b({Receiver::Message::RSample, 0x01, 0x11, 0x70}));
    QCOMPARE(frames.at(3).payload(), b({Receiver::Message::RSample, 0xFE, 0xEE, 0x90}));

    bench.instrument().setTransmitterControllerPresent(false);
    QVERIFY(bench.instrument().receiver(0xEF) == nullptr);
    // Removing the controller takes its reading along and leaves the four receivers of the main
    // unit.
    QCOMPARE(bench.instrument().receivers().size(), 4);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header; without it the
// meta-object would be missing at link time.
QTEST_GUILESS_MAIN(tst_SimulatedUnits)
#include "tst_simulatedunits.moc"
