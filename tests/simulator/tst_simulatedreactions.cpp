/*
 * Checks that a reaction set on the simulated instrument changes what a unit sends back but not
 * what the unit does. Reactions are addressed by hub and unit, optionally narrowed to one command,
 * and are set before the command they shape. A test then writes its commands through its own
 * InstrumentBench and calls fence() before it inspects the received frames, their batches or the
 * frame log. Late replies come after the fence, so those tests wait a second time with
 * waitForFrames().
 */
#include "SimulatedInstrument.h"
#include "SimulatedReaction.h"
#include "SimulatedReceiver.h"
#include "SimulatedTransmitter.h"
#include "model/Hardware.h"
#include "support/InstrumentBench.h"

#include <QTest>

// The data table keeps a reaction in each row, and QTest stores row values through the Qt metatype
// system.
Q_DECLARE_METATYPE(SimulatedReaction)

namespace General = Hardware::General;
namespace SupplyManager = Hardware::SupplyManager;
namespace Transmitter = Hardware::Transmitter;
namespace Receiver = Hardware::Receiver;

// The per-test faults that shape what the units send back.
class tst_SimulatedReactions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two by name: the _data slot runs first to fill the table, then the test
    // slot runs once per row.
    void shapesTheReply_data();
    void shapesTheReply();
    void lateReplyComesLater();
    void commandReactionWinsOverUnitReaction();
    void otherUnitsAnswerAsUsual();
    void clearedReactionsAnswerAgain();
    void silentUnitStillCarriesOutTheCommand();
    void samplesAreShapedToo();
    void lateReceiverSendsItsSamplesInABatchOfTheirOwn();
};

void tst_SimulatedReactions::shapesTheReply_data()
{
    QTest::addColumn<SimulatedReaction>("reaction");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("command");
    QTest::addColumn<QVector<QByteArray>>("payloads");

    // A plain pointer to the static helper, so that b({...}) builds a payload from a list of byte
    // values.
    const auto b = &InstrumentBench::bytes;
    const int smExt = SupplyManager::Command::SMExt;
    const int tStop = Transmitter::Command::TStop;
    const int reSmExt = SupplyManager::Message::ReSMExt;
    const int reTStop = Transmitter::Message::ReTStop;

    // This row is the baseline: message code, the command identifier 0x81 repeated from the
    // command, then two data bytes. The rows below differ from it by one fault each.
    QTest::newRow("answer") << SimulatedReaction::answer() << 0 << smExt << QVector<QByteArray>{b({reSmExt, 0x81, 0x30, 0xD4})};
    QTest::newRow("silent") << SimulatedReaction::silent() << 0 << smExt << QVector<QByteArray>{};
    QTest::newRow("wrong command identifier") << SimulatedReaction::wrongCommandIdentifier() << 0 << smExt << QVector<QByteArray>{b({reSmExt, 0x82, 0x30, 0xD4})};
    // Flips the top bit of the message code and keeps the other seven, so identifier and data
    // still look right.
    QTest::newRow("wrong message code") << SimulatedReaction::wrongMessageCode() << 0 << smExt << QVector<QByteArray>{b({reSmExt ^ 0x80, 0x81, 0x30, 0xD4})};
    QTest::newRow("one byte too many") << SimulatedReaction::oneByteTooMany() << 0 << smExt << QVector<QByteArray>{b({reSmExt, 0x81, 0x30, 0xD4, 0x00})};
    // The last byte goes, here the data byte 0xD4; code and identifier stay in place.
    QTest::newRow("one byte too few") << SimulatedReaction::oneByteTooFew() << 0 << smExt << QVector<QByteArray>{b({reSmExt, 0x81, 0x30})};
    QTest::newRow("duplicate") << SimulatedReaction::duplicate() << 0 << smExt << QVector<QByteArray>{b({reSmExt, 0x81, 0x30, 0xD4}), b({reSmExt, 0x81, 0x30, 0xD4})};
    // A bare acknowledgement has no data byte to lose: its identifier goes.
    QTest::newRow("ack one byte too few") << SimulatedReaction::oneByteTooFew() << 1 << tStop << QVector<QByteArray>{b({reTStop})};
    // The surplus byte is a zero appended at the end, so the identifier 0x81 keeps its position.
    QTest::newRow("ack one byte too many") << SimulatedReaction::oneByteTooMany() << 1 << tStop << QVector<QByteArray>{b({reTStop, 0x81, 0x00})};
    QTest::newRow("ack wrong command identifier") << SimulatedReaction::wrongCommandIdentifier() << 1 << tStop << QVector<QByteArray>{b({reTStop, 0x82})};
}

void tst_SimulatedReactions::shapesTheReply()
{
    QFETCH(SimulatedReaction, reaction);
    QFETCH(int, unit);
    QFETCH(int, command);
    QFETCH(QVector<QByteArray>, payloads);

    InstrumentBench bench;
    // The rows put their reactions on units 0 and 1. Fencing through unit 4 keeps the fence clear
    // of them; a silenced unit could not answer it.
    bench.setFenceUnit(0, 4);
    // Without a command argument the reaction covers the whole unit, whichever command the row
    // sends.
    bench.instrument().setReaction(0, quint8(unit), reaction);
    QVERIFY(bench.command(0, quint8(unit), quint8(command), 0x81));
    QVERIFY(bench.fence());

    QVector<QByteArray> received;
    for (const QCanBusFrame& frame : bench.received()) {
        QCOMPARE(frame.frameId(), quint32(unit));
        received.append(frame.payload());
    }
    // Comparing the whole list checks number, order and bytes at once. For the silent row the loop
    // adds nothing and both lists are empty.
    QCOMPARE(received, payloads);
    // A duplicate comes in one batch, as two frames read at once.
    if (payloads.size() > 1)
        QCOMPARE(bench.batches().size(), 1);
}

void tst_SimulatedReactions::lateReplyComesLater()
{
    InstrumentBench bench;
    bench.setFenceUnit(0, 4);
    constexpr int Delay = 50;
    // Only the timing is changed here; the payload compared below is the ordinary acknowledgement
    // with identifier 9.
    bench.instrument().setReaction(0, 1, Transmitter::Command::TStop, SimulatedReaction::late(Delay));
    QVERIFY(bench.command(0, 1, Transmitter::Command::TStop, 9));
    const qint64 written = bench.instrument().elapsed();
    // The fence completes while the reply is still held back, which shows that a late reply does
    // not delay other traffic.
    QVERIFY(bench.fence());
    QVERIFY(bench.received().isEmpty());

    QVERIFY(bench.waitForFrames(1));
    QCOMPARE(bench.received().first().payload(), InstrumentBench::bytes({Transmitter::Message::ReTStop, 9}));
    const QVector<RecordedFrame>& log = bench.instrument().frameLog().records();
    // The time below is read from the last record, so that record has to be the delivery of the
    // reply and not the written command.
    QVERIFY(log.last().direction == RecordedFrame::Direction::Delivered);
    QVERIFY2(log.last().time - written >= Delay, qPrintable(QString::number(log.last().time - written)));
}

void tst_SimulatedReactions::commandReactionWinsOverUnitReaction()
{
    InstrumentBench bench;
    // Unit-wide silence is the fallback: TStop and Firmware have no reaction of their own and get
    // no reply, while Ping finds its own entry and answers.
    bench.instrument().setReaction(0, 1, SimulatedReaction::silent());
    bench.instrument().setReaction(0, 1, General::Command::Ping, SimulatedReaction::answer());
    QVERIFY(bench.command(0, 1, General::Command::Ping, 1));
    QVERIFY(bench.command(0, 1, Transmitter::Command::TStop, 2));
    QVERIFY(bench.command(0, 1, General::Command::Firmware, 3));
    QVERIFY(bench.fence());

    // Of identifiers 1, 2 and 3 only the Ping with 1 comes back.
    QCOMPARE(bench.received().size(), 1);
    QCOMPARE(bench.received().first().payload(), InstrumentBench::bytes({General::Message::RePing, 1}));
}

void tst_SimulatedReactions::otherUnitsAnswerAsUsual()
{
    InstrumentBench bench;
    // Hub 1 has to be there before unit 2 on it can be given a reaction or a command.
    bench.instrument().setElectrodeHubs(1);
    // The same hardware identifier on another hub is another unit.
    bench.instrument().setReaction(1, 2, SimulatedReaction::silent());
    bench.instrument().setReaction(0, 3, General::Command::Ping, SimulatedReaction::silent());
    QVERIFY(bench.command(0, 2, General::Command::Ping, 1));
    QVERIFY(bench.command(1, 2, General::Command::Ping, 2));
    QVERIFY(bench.command(0, 3, General::Command::Ping, 3));
    QVERIFY(bench.command(0, 3, General::Command::Firmware, 4));
    QVERIFY(bench.fence());

    // Four commands give two replies: Ping from unit 2 on hub 0, and Firmware from unit 3, whose
    // silence covers Ping alone.
    QCOMPARE(bench.received().size(), 2);
    QCOMPARE(bench.received().at(0).frameId(), 2u);
    QCOMPARE(bench.received().at(1).frameId(), 3u);
    // QByteArray hands out char, which may be signed; the cast keeps codes from 0x80 up from
    // comparing as negative numbers.
    QCOMPARE(quint8(bench.received().at(1).payload().at(0)), General::Message::ReFirmware);
}

void tst_SimulatedReactions::clearedReactionsAnswerAgain()
{
    InstrumentBench bench;
    // One unit-wide and one per-command reaction are set, so that clearing is checked for both
    // kinds.
    bench.instrument().setReaction(0, 1, SimulatedReaction::silent());
    bench.instrument().setReaction(0, 2, General::Command::Ping, SimulatedReaction::wrongMessageCode());
    bench.instrument().clearReactions();
    QVERIFY(bench.command(0, 1, General::Command::Ping, 1));
    QVERIFY(bench.command(0, 2, General::Command::Ping, 2));
    QVERIFY(bench.fence());

    const auto b = &InstrumentBench::bytes;
    QCOMPARE(bench.received().size(), 2);
    QCOMPARE(bench.received().at(0).payload(), b({General::Message::RePing, 1}));
    QCOMPARE(bench.received().at(1).payload(), b({General::Message::RePing, 2}));
}

void tst_SimulatedReactions::silentUnitStillCarriesOutTheCommand()
{
    // The reply is what gets lost, not the command.
    InstrumentBench bench;
    bench.instrument().setReaction(0, 1, SimulatedReaction::silent());
    QVERIFY(bench.command(0, 1, Transmitter::Command::TAB, 1));
    // Seen running first, so that the stopped state below must come from TStop and not from the
    // initial state. Both states are read before the fence, as the command has taken effect once
    // command() returns.
    QVERIFY(!bench.instrument().transmitter().stopped());
    QVERIFY(bench.command(0, 1, Transmitter::Command::TStop, 2));
    QVERIFY(bench.instrument().transmitter().stopped());
    QVERIFY(bench.fence());
    QVERIFY(bench.received().isEmpty());
}

void tst_SimulatedReactions::samplesAreShapedToo()
{
    InstrumentBench bench;
    const auto b = &InstrumentBench::bytes;
    for (const quint8 receiver : {4, 5, 6})
        QVERIFY(bench.command(0, receiver, Receiver::Command::RSet, receiver, b({1})));
    QVERIFY(bench.fence());
    // Drops the RSet acknowledgements, so that the counts below are samples only. The reactions
    // come afterwards and leave those acknowledgements unshaped.
    bench.clearReceived();
    bench.instrument().setReaction(0, 4, SimulatedReaction::silent());
    // The reaction is keyed by RStart, the command that causes the samples, though the frames it
    // shapes carry the RSample code. It applies to a broadcast start as well.
    bench.instrument().setReaction(0, 5, Receiver::Command::RStart, SimulatedReaction::wrongMessageCode());
    bench.instrument().setReaction(0, 6, Receiver::Command::RStart, SimulatedReaction::oneByteTooMany());

    // The count follows the code with its high byte first: 0, 2 asks each receiver for two
    // samples.
    QVERIFY(bench.write(InstrumentBench::broadcastFrame(b({Receiver::Command::RStart, 0, 2}))));
    QVERIFY(bench.fence());

    QVERIFY(bench.receivedFrom(4).isEmpty());
    const QVector<QCanBusFrame> fromFive = bench.receivedFrom(5);
    QCOMPARE(fromFive.size(), 2);
    // The bytes 00 03 E8 are the reading 1000, left untouched; only the code has its top bit
    // flipped.
    QCOMPARE(fromFive.first().payload(), b({Receiver::Message::RSample ^ 0x80, 0x00, 0x03, 0xE8}));
    const QVector<QCanBusFrame> fromSix = bench.receivedFrom(6);
    QCOMPARE(fromSix.size(), 2);
    QCOMPARE(fromSix.first().payload(), b({Receiver::Message::RSample, 0x00, 0x03, 0xE8, 0x00}));
    // A silent receiver still took its samples.
    QCOMPARE(bench.instrument().receiver(4)->samplesSent(), 2);
}

void tst_SimulatedReactions::lateReceiverSendsItsSamplesInABatchOfTheirOwn()
{
    InstrumentBench bench;
    const auto b = &InstrumentBench::bytes;
    QVERIFY(bench.command(0, 4, Receiver::Command::RSet, 1, b({1})));
    QVERIFY(bench.command(0, 5, Receiver::Command::RSet, 2, b({1})));
    QVERIFY(bench.fence());
    bench.clearReceived();
    // Only receiver 5 is delayed, so receiver 4 shows that its samples do not wait for a slower
    // neighbour.
    bench.instrument().setReaction(0, 5, Receiver::Command::RStart, SimulatedReaction::late(30));

    QVERIFY(bench.write(InstrumentBench::broadcastFrame(b({Receiver::Command::RStart, 0, 3}))));
    QVERIFY(bench.fence());
    QCOMPARE(bench.receivedFrom(4).size(), 3);
    QVERIFY(bench.receivedFrom(5).isEmpty());

    // Received frames add up: three from receiver 4 are already in, and three late ones make six.
    QVERIFY(bench.waitForFrames(6));
    QCOMPARE(bench.receivedFrom(5).size(), 3);
    // Three frames, the first and the last from receiver 5, mean that the delayed samples arrive
    // together and not one by one.
    QCOMPARE(bench.batches().last().size(), 3);
    QCOMPARE(bench.batches().last().first().frameId(), 5u);
    QCOMPARE(bench.batches().last().last().frameId(), 5u);
}

// Runs with a QCoreApplication, so there is an event loop but no display is needed. The moc
// include below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_SimulatedReactions)
#include "tst_simulatedreactions.moc"
