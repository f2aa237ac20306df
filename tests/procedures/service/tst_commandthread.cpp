/*
 * Sends single service commands through a running server to a simulated instrument and checks the
 * answer, the frames on the bus and the state the units end in. The _data functions fill tables
 * whose rows carry a command word, its parameter bytes and mostly a Setup that prepares the
 * instrument. The matching test starts a new ServerBench per row, applies the Setup, sends a
 * CommandTask and decodes the answer as a CommandReport or an ErrorReport, depending on the code
 * it expects. Frames come from the instrument's log, where the recovery that follows an error also
 * appears and has to be told apart. The hub count is shared by the whole process, so cleanup()
 * puts it back after each row.
 */
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "SimulatedTransmitterController.h"
#include "messages/CommandReport.h"
#include "messages/CommandTask.h"
#include "messages/ErrorReport.h"
#include "messages/Hubs.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

using Setup = std::function<void(SimulatedInstrument&)>;
// The units' state after a successful command.
using State = std::function<bool(const SimulatedInstrument&)>;

// Long enough that an answer which waited for it would miss ServerBench's
// time-out: a pause that must be skipped shows by the answer arriving at all.
constexpr quint16 PauseNeverSpent = 60000;

// Each test passes its own identifier, such as 0x5001, and expects it back in the report, which
// ties the answer to this task.
CommandTask commandTask(quint32 identifier, const QByteArray& command, const QByteArray& parameters, quint16 pause)
{
    CommandTask task;
    task.setIdentifier(identifier);
    task.setCommand(command);
    task.setParameters(parameters);
    task.setPause(pause);
    return task;
}

// Nothing here compares T with the frame's code, so callers check the code first and then choose
// the type.
template <typename T>
T decoded(const ReceivedFrame& frame)
{
    T message;
    message.fromByteArray(frame.body);
    return message;
}

// A task's own rxStop broadcast looks the same as the recovery's stop and counts as recovery here.
// That is why accepted() compares the unfiltered log; with taskFrames() its rxStop row would lose
// its frame.
bool isRecoveryFrame(const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    if (frame.frameId() == SimulatedInstrument::AllReceivers)
        return payload.size() == 1 && quint8(payload.at(0)) == Hardware::Receiver::Command::RStop;
    return payload.size() >= 2 && quint8(payload.at(1)) == 0xFF;
}

// For tests in which an error sets off the recovery: what remains are the frames that the command
// itself wrote, in their order.
QVector<QCanBusFrame> taskFrames(const SimulatedInstrument& instrument)
{
    QVector<QCanBusFrame> frames;
    for (const QCanBusFrame& frame : instrument.frameLog().written()) {
        if (!isRecoveryFrame(frame))
            frames.append(frame);
    }
    return frames;
}

// "identifier:payload" in hex. The command identifier comes from a counter of
// the whole process, so it shows as "cc"; the broadcasts to all receivers
// carry none.
QString shown(const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    const QString identifier = QString::number(frame.frameId(), 16) + QLatin1Char(':');
    if (frame.frameId() == SimulatedInstrument::AllReceivers)
        return identifier + QString::fromLatin1(payload.toHex());
    // Byte 1 is replaced, not removed: the payload 20 3a 07 ff to unit 1 becomes "1:20cc07ff". A
    // frame without arguments ends after "cc".
    return identifier + QString::fromLatin1(payload.left(1).toHex()) + QStringLiteral("cc")
           + QString::fromLatin1(payload.mid(2).toHex());
}

// Sorted: the set forms visit the two switch blocks in hash order.
QStringList shownSorted(const QVector<QCanBusFrame>& frames)
{
    QStringList shownFrames;
    for (const QCanBusFrame& frame : frames)
        shownFrames << shown(frame);
    // The order is that of the strings, not of the identifiers, so an expected list has to be
    // sorted the same way before it is compared.
    std::sort(shownFrames.begin(), shownFrames.end());
    return shownFrames;
}

// The time of the last frame the instrument wrote or delivered.
qint64 lastFrameTime(const SimulatedInstrument& instrument)
{
    const QVector<RecordedFrame>& records = instrument.frameLog().records();
    return records.isEmpty() ? 0 : records.last().time;
}

// Performs the task and notes on the instrument's clock when the first bytes
// of an answer came in, which ServerBench::perform sees only on its next poll.
bool performTimed(ServerBench& bench, const CommandTask& task, ReceivedFrame* answer, qint64* answeredAt)
{
    SimulatedInstrument* instrument = &bench.instrument();
    // Stays -1 when no bytes arrive, and a wait computed from it then comes out too small instead
    // of passing by chance.
    qint64 arrival = -1;
    const QMetaObject::Connection connection =
        QObject::connect(&bench.client().socket(), &QIODevice::readyRead, [instrument, &arrival] {
            // An answer can arrive in several pieces, each with its own signal; the first one
            // counts.
            if (arrival < 0)
                arrival = instrument->elapsed();
        });
    const bool answered = bench.perform(task, answer);
    // The lambda refers to the local `arrival`, so the connection must be gone before this
    // function returns. Otherwise later bytes on the socket would write to a dead variable.
    QObject::disconnect(connection);
    *answeredAt = arrival;
    return answered;
}

// The two counts differ by the main unit: one electrode hub on the instrument makes two hubs for
// the server, numbered 0 and 1. Both sides are needed, since the server validates a hub against
// its own count.
void useElectrodeHub(SimulatedInstrument& instrument)
{
    instrument.setElectrodeHubs(1);
    Hubs::instance()->setHubs(2);
}

} // namespace

// QTest columns hold their values as QVariant, which needs the function types registered. The
// macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(State)

class tst_CommandThread : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void notAWord_data();
    void notAWord();
    void unitFails_data();
    void unitFails();
    void receiverWordWrittenIsReadBack();
    void pauseFollowsTheOperation_data();
    void pauseFollowsTheOperation();
};

// QTest calls this after each data row, also after a failed one, so a row that used an electrode
// hub can't make hub 1 valid for the next.
void tst_CommandThread::cleanup()
{
    // Rows on an electrode hub widen the count; the server itself keeps 1.
    Hubs::instance()->setHubs(1);
}

// A row holds the command, its parameters in hexadecimal, the preparation, the expected frames as
// shown() writes them, the result text, a check of the units and the shortest wait in milliseconds
// between the last frame and the answer.
void tst_CommandThread::accepted_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("result");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("minimumWait");

    const Setup none = [](SimulatedInstrument&) {};
    const State any = [](const SimulatedInstrument&) { return true; };
    auto row = [](const char* name, const char* command, const char* parameters, const Setup& setup,
                  const QStringList& frames, const QString& result, const State& state, int minimumWait = 0) {
        QTest::newRow(name) << QByteArray(command) << QByteArray::fromHex(parameters) << setup << frames << result
                            << state << minimumWait;
    };
    const QString ok = QStringLiteral("OK");

    // The two parameter bytes are hub and hardware identifier, here hub 0 and unit 3. Code 00 is
    // the ping, which the reply must follow for "OK".
    row("hardResponse", "hardResponse", "0003", none, {"3:00cc"}, ok, any);
    // Units of hub 1 sit 100 above those of the main unit on the bus: 0xef is 239, and 339 is
    // 0x153. The same shift gives 0x64 and 0x66 in the rows below.
    row("hardResponse on an electrode hub", "hardResponse", "01ef", useElectrodeHub, {"153:00cc"}, ok, any);
    row("softResponse answered", "softResponse", "0005", none, {"5:00cc"}, "1", any);
    // Silence is a valid finding for softResponse and comes back as the result "0", whereas
    // unitFails_data() shows hardResponse ending in an error for it.
    row(
        "softResponse silent", "softResponse", "0005",
        [](SimulatedInstrument& instrument) { instrument.setReaction(0, 5, SimulatedReaction::silent()); }, {"5:00cc"},
        "0", any);
    // 300 does not fit in one byte, so the row also shows that both bytes of the reply are put
    // together.
    row(
        "info", "info", "0001", [](SimulatedInstrument& instrument) { instrument.transmitter().setFirmware(300); },
        {"1:01cc"}, "300", any);
    row("info supply manager", "info", "0000", none, {"0:01cc"},
        QString::number(SimulatedSupplyManager::DefaultFirmware), any);
    row("smCharge on", "smCharge", "0001", none, {"0:14cc01"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.supplyManager(0)->chargeSwitch(); });
    // The server does not pass the byte through: 0x80 goes out as 01.
    row("smCharge any non-zero byte is on", "smCharge", "0080", none, {"0:14cc01"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.supplyManager(0)->chargeSwitch(); });
    // The reaction silences unit 0 altogether, yet the answer is "OK": a missing reply to this
    // command is not treated as a failure.
    row(
        "smCharge silent is no failure", "smCharge", "0000",
        [](SimulatedInstrument& instrument) { instrument.setReaction(0, 0, SimulatedReaction::silent()); },
        {"0:14cc00"}, ok, any);
    row("smReset", "smReset", "00", none, {"0:12cc"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.supplyManager(0)->resets() == 1; });
    // One word sends four requests to the supply manager, and each reply gives a line of the
    // result. The voltages are in millivolts and printed in volts with three decimals, so 12345
    // becomes "12.345 V".
    row(
        "smSupplyVoltage", "smSupplyVoltage", "00",
        [](SimulatedInstrument& instrument) {
            instrument.supplyManager(0)->setExternalSupplyVoltage(12345);
            instrument.supplyManager(0)->setInternalSupplyVoltage(11000);
            instrument.supplyManager(0)->setCircuitBreakerClosed(true);
            instrument.supplyManager(0)->setBatteryCharge(false);
        },
        {"0:10cc", "0:11cc", "0:13cc", "0:15cc"},
        "External supply voltage: 12.345 V\nInternal supply voltage: 11.000 V\nCircuit breaker: 1\nBattery charge: 0",
        any);
    row(
        "smSupplyVoltage breaker tripped, charging", "smSupplyVoltage", "00",
        [](SimulatedInstrument& instrument) {
            instrument.supplyManager(0)->setExternalSupplyVoltage(9999);
            // The largest 16-bit value must come out as 65.535 V; read as a signed number it would
            // be -1.
            instrument.supplyManager(0)->setInternalSupplyVoltage(65535);
            instrument.supplyManager(0)->setCircuitBreakerClosed(false);
            instrument.supplyManager(0)->setBatteryCharge(true);
        },
        {"0:10cc", "0:11cc", "0:13cc", "0:15cc"},
        "External supply voltage: 9.999 V\nInternal supply voltage: 65.535 V\nCircuit breaker: 0\nBattery charge: 1",
        any);
    // The breaker is set open, so the 1 in the result can only come from the missing reply. Unlike
    // the voltages, whose silence is an error in unitFails_data(), a flag without a reply is
    // reported as 1.
    row(
        "smSupplyVoltage flags silent read as 1", "smSupplyVoltage", "00",
        [](SimulatedInstrument& instrument) {
            instrument.supplyManager(0)->setCircuitBreakerClosed(false);
            instrument.setReaction(0, 0, Hardware::SupplyManager::Command::SMFuse, SimulatedReaction::silent());
            instrument.setReaction(0, 0, Hardware::SupplyManager::Command::SMGetC, SimulatedReaction::silent());
        },
        {"0:10cc", "0:11cc", "0:13cc", "0:15cc"},
        "External supply voltage: 12.500 V\nInternal supply voltage: 12.300 V\nCircuit breaker: 1\nBattery charge: 1",
        any);
    row(
        "smSupplyVoltage electrode hub has no breaker line", "smSupplyVoltage", "01",
        [](SimulatedInstrument& instrument) {
            // Called before supplyManager(1) is used, because that supply manager belongs to the
            // hub that this call adds.
            useElectrodeHub(instrument);
            instrument.supplyManager(1)->setExternalSupplyVoltage(12000);
            instrument.supplyManager(1)->setInternalSupplyVoltage(11500);
            instrument.supplyManager(1)->setBatteryCharge(true);
        },
        {"64:10cc", "64:11cc", "64:15cc"},
        "External supply voltage: 12.000 V\nInternal supply voltage: 11.500 V\nBattery charge: 1", any);
    // 2047 is the highest index accepted; refused_data() has 2048 as the first one refused.
    row("txSet 2047", "txSet", "07ff", none, {"1:20cc07ff"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.transmitter().voltageIndex() == 2047; });
    // With a non-zero status in the reply, the answer has to come at least 10 ms after it.
    row(
        "txSet status waits", "txSet", "0000",
        [](SimulatedInstrument& instrument) { instrument.transmitter().setSetStatus(1); }, {"1:20cc0000"}, ok, any, 10);
    // The command must not stop the output again by itself: the state is read after the answer,
    // with the transmitter still driving from A to B.
    row("txPositive is left running", "txPositive", "", none, {"1:21cc"}, ok,
        [](const SimulatedInstrument& instrument) {
            return instrument.transmitter().output() == SimulatedTransmitter::Output::AToB
                   && !instrument.transmitter().stopped();
        });
    row("txNegative", "txNegative", "", none, {"1:22cc"}, ok, [](const SimulatedInstrument& instrument) {
        return instrument.transmitter().output() == SimulatedTransmitter::Output::BToA;
    });
    row("txDischarge", "txDischarge", "", none, {"1:23cc"}, ok, any);
    row("txStop", "txStop", "", none, {"1:24cc"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.transmitter().stopped(); });
    // The register word is reported in decimal: 0xBEEF is 48879.
    row(
        "txRead", "txRead", "",
        [](SimulatedInstrument& instrument) { instrument.transmitter().setRegisterWord(0xBEEF); }, {"1:25cc"}, "48879",
        any);
    row("txWrite", "txWrite", "1234", none, {"1:26cc1234"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.transmitter().registerWord() == 0x1234; });

    // Rows that address the transmitter controller have to add it first; without it the same
    // commands time out, as unitFails_data() shows.
    const Setup controller = [](SimulatedInstrument& instrument) { instrument.setTransmitterControllerPresent(true); };
    row("tcSet on", "tcSet", "01", controller, {"ef:50cc01"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.transmitterController()->on(); });
    row(
        "tcSet status waits", "tcSet", "00",
        [](SimulatedInstrument& instrument) {
            instrument.setTransmitterControllerPresent(true);
            instrument.transmitterController()->setSetStatus(1);
        },
        {"ef:50cc00"}, ok, any, 10);
    row("tcPositive", "tcPositive", "", controller, {"ef:51cc"}, ok, [](const SimulatedInstrument& instrument) {
        return instrument.transmitterController()->output() == SimulatedTransmitterController::Output::AToB;
    });
    row("tcNegative", "tcNegative", "", controller, {"ef:52cc"}, ok, [](const SimulatedInstrument& instrument) {
        return instrument.transmitterController()->output() == SimulatedTransmitterController::Output::BToA;
    });
    row("tcStop", "tcStop", "", controller, {"ef:53cc"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.transmitterController()->stopped(); });

    // In the three-byte form the bytes are hub, row and relay, and the relay decides the switch.
    // Relay 0x10 is 16, the last one of switch 2; the next row takes 17, the first one of switch
    // 3.
    row("swConfigure by relay, first block", "swConfigure", "000210", none, {"2:30cc0210"}, ok,
        [](const SimulatedInstrument& instrument) {
            // The connection is looked for among the pending ones, since no apply command has been
            // sent.
            return instrument.switchBlock(0, 2)->pendingConnections() == QVector<SwitchConnection>{{2, 16}};
        });
    row("swConfigure by relay, second block", "swConfigure", "000111", none, {"3:30cc0111"}, ok,
        [](const SimulatedInstrument& instrument) {
            return instrument.switchBlock(0, 3)->pendingConnections() == QVector<SwitchConnection>{{1, 17}};
        });
    // The four-byte form names the switch between hub and row: hub 0, switch 3, row 0, relay 0x21.
    // That relay is 33, the highest valid one.
    row("swConfigure on a block", "swConfigure", "00030021", none, {"3:30cc0021"}, ok,
        [](const SimulatedInstrument& instrument) {
            return instrument.switchBlock(0, 3)->pendingConnections() == QVector<SwitchConnection>{{0, 33}};
        });
    // Hub 1, switch 2, row 1, relay 0: the bus identifier is 100 + 2 = 102, or 0x66, while the
    // simulated block is still found as (1, 2).
    row("swConfigure on an electrode hub", "swConfigure", "01020100", useElectrodeHub, {"66:30cc0100"}, ok,
        [](const SimulatedInstrument& instrument) {
            return instrument.switchBlock(1, 2)->pendingConnections() == QVector<SwitchConnection>{{1, 0}};
        });
    // Hub and row are the parameters; the word itself picks the unit, switch 2 for swAMOff and
    // switch 3 for swBNOff.
    row("swAMOff", "swAMOff", "0001", none, {"2:33cc01"}, ok, any);
    row("swBNOff", "swBNOff", "0002", none, {"3:33cc02"}, ok, any);
    // With the hub alone, both switches get the command; a second byte restricts it to the switch
    // it names. The same holds for swReset.
    row("swApply both blocks", "swApply", "00", none, {"2:31cc", "3:31cc"}, ok, any);
    row("swApply one block", "swApply", "0003", none, {"3:31cc"}, ok, any);
    row("swReset both blocks", "swReset", "00", none, {"2:32cc", "3:32cc"}, ok, any);
    row("swReset one block", "swReset", "0002", none, {"2:32cc"}, ok, any);
    row("rxSet", "rxSet", "0401", none, {"4:40cc01"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.receiver(4)->on(); });
    // The second byte selects the rate: 1 stands for sixty and 0 for fifty. 500 has a word of its
    // own, which sends the rate code 02.
    row("rxRate sixty", "rxRate", "0501", none, {"5:41cc01"}, ok, [](const SimulatedInstrument& instrument) {
        return instrument.receiver(5)->rate() == SimulatedReceiver::Rate60;
    });
    // A non-zero status from the receiver delays the answer by at least 100 ms after the reply.
    row(
        "rxRate fifty, status waits", "rxRate", "0700",
        [](SimulatedInstrument& instrument) { instrument.receiver(7)->setRateStatus(1); }, {"7:41cc00"}, ok,
        [](const SimulatedInstrument& instrument) {
            return instrument.receiver(7)->rate() == SimulatedReceiver::Rate50;
        },
        100);
    row("rxRate500", "rxRate500", "06", none, {"6:41cc02"}, ok, [](const SimulatedInstrument& instrument) {
        return instrument.receiver(6)->rate() == SimulatedReceiver::Rate500;
    });
    row(
        "rxRate500 status waits", "rxRate500", "04",
        [](SimulatedInstrument& instrument) { instrument.receiver(4)->setRateStatus(2); }, {"4:41cc02"}, ok, any, 100);
    row("rxSwap", "rxSwap", "0701", none, {"7:42cc01"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.receiver(7)->swapped(); });
    // The number of samples goes out as two bytes, high byte first, directly after the code: 500
    // is 0x01f4. This row and the next are the two ends of the accepted range.
    row("rxStart 500", "rxStart", "01f4", none, {"ff:4301f4"}, ok, any);
    row("rxStart 1", "rxStart", "0001", none, {"ff:430001"}, ok, any);
    row("rxStop", "rxStop", "", none, {"ff:44"}, ok, any);
    // The 32-bit word is shown raw and, in brackets, as the single-precision number with the same
    // bits: 0x3f800000 is 1.
    row(
        "rxRead one", "rxRead", "05",
        [](SimulatedInstrument& instrument) { instrument.receiver(5)->setRegisterWord(0x3F800000); }, {"5:45cc"},
        "0x3f800000 (1)", any);
    row(
        "rxRead zero", "rxRead", "04",
        [](SimulatedInstrument& instrument) { instrument.receiver(4)->setRegisterWord(0); }, {"4:45cc"},
        "0x00000000 (0)", any);
    // The sign bit is set, so the row covers a negative number; it is printed with six significant
    // digits.
    row(
        "rxRead negative", "rxRead", "07",
        [](SimulatedInstrument& instrument) { instrument.receiver(7)->setRegisterWord(0xC0490FDB); }, {"7:45cc"},
        "0xc0490fdb (-3.14159)", any);
    // No status is set up here, and the 100 ms still apply. The first byte is the receiver, the
    // other four are the word.
    row(
        "rxWrite waits always", "rxWrite", "043f800000", none, {"4:46cc3f800000"}, ok,
        [](const SimulatedInstrument& instrument) { return instrument.receiver(4)->registerWord() == 0x3F800000; },
        100);
}

void tst_CommandThread::accepted()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(Setup, setup);
    QFETCH(QStringList, frames);
    QFETCH(QString, result);
    QFETCH(State, state);
    QFETCH(int, minimumWait);

    // Each row gets a bench of its own, so register words, reactions and log entries of one row
    // can't reach the next.
    ServerBench bench;
    QVERIFY(bench.start());
    // The instrument exists once the bench has started, and it must be prepared before the task
    // goes out.
    setup(bench.instrument());
    ReceivedFrame answer;
    qint64 answeredAt = 0;
    QVERIFY(performTimed(bench, commandTask(0x5001, command, parameters, 0), &answer, &answeredAt));
    // Checked ahead of the code comparison, so that a failing row prints the server's own error
    // text and not just two different numbers.
    if (answer.code == TaskCode::Error)
        QFAIL(qPrintable(decoded<ErrorReport>(answer).errorString()));
    QCOMPARE(int(answer.code), int(TaskCode::Command));
    const CommandReport report = decoded<CommandReport>(answer);
    QCOMPARE(report.identifier(), 0x5001u);
    QCOMPARE(report.result(), result);
    // Each frame the task wrote, with its reply, is in the report's log.
    QVERIFY(!report.records().isEmpty());

    // The table lists frames in the order they are easiest to read, so it gets the same string
    // order as shownSorted().
    std::sort(frames.begin(), frames.end());
    // The log is not filtered, so a frame that the command should not have sent makes the lists
    // differ.
    QCOMPARE(shownSorted(bench.instrument().frameLog().written()), frames);
    QVERIFY(state(bench.instrument()));
    // Both times are on the instrument's clock, which leaves out the delay until the client polls.
    // The failure message gives the wait that was measured.
    QVERIFY2(answeredAt - lastFrameTime(bench.instrument()) >= minimumWait,
             qPrintable(QString::number(answeredAt - lastFrameTime(bench.instrument()))));
}

// Rows for tasks that the server turns down before it writes a frame for them. The diagnostic is
// compared word for word, so a changed message in the server needs the same change here.
void tst_CommandThread::refused_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("diagnostic");

    const Setup none = [](SimulatedInstrument&) {};
    auto row = [none](const char* name, const QByteArray& command, const QByteArray& parameters,
                      const QString& diagnostic, const Setup& setup = Setup()) {
        // Calling an empty std::function throws, so a row without a preparation of its own gets
        // the one that does nothing.
        QTest::newRow(name) << command << parameters << (setup ? setup : none) << diagnostic;
    };
    auto hex = [](const char* text) { return QByteArray::fromHex(text); };

    row("empty command", QByteArray(), hex("00"), "CommandThread::validateTask, m_commandTask.command().isEmpty()");
    // The first row passes a null byte array and this one an empty but non-null array; both have
    // to count as empty.
    row("empty command, empty block", QByteArray(""), QByteArray(),
        "CommandThread::validateTask, m_commandTask.command().isEmpty()");

    // A block of a size the word does not take.
    const QString size = QStringLiteral("CommandThread::run, command == %1, parametersSize == %2, %3");
    // The block consists of zero bytes, and the length alone decides: the size is reported before
    // any value in the block is looked at.
    auto sizeRow = [&](const char* name, const char* command, int bytes, const char* condition) {
        row(name, command, QByteArray(bytes, '\0'),
            size.arg(QLatin1String(command)).arg(bytes).arg(QLatin1String(condition)));
    };
    sizeRow("size hardResponse", "hardResponse", 1, "parametersSize != 2");
    sizeRow("size softResponse", "softResponse", 3, "parametersSize != 2");
    sizeRow("size info", "info", 0, "parametersSize != 2");
    sizeRow("size smCharge", "smCharge", 1, "parametersSize != 2");
    sizeRow("size smReset", "smReset", 2, "parametersSize != 1");
    sizeRow("size smSupplyVoltage", "smSupplyVoltage", 0, "parametersSize != 1");
    sizeRow("size txSet", "txSet", 1, "parametersSize != 2");
    sizeRow("size txPositive", "txPositive", 1, "parametersSize != 0");
    sizeRow("size txNegative", "txNegative", 2, "parametersSize != 0");
    sizeRow("size txDischarge", "txDischarge", 1, "parametersSize != 0");
    sizeRow("size txStop", "txStop", 4, "parametersSize != 0");
    sizeRow("size txRead", "txRead", 1, "parametersSize != 0");
    sizeRow("size txWrite", "txWrite", 5, "parametersSize != 2");
    sizeRow("size tcSet", "tcSet", 0, "parametersSize != 1");
    sizeRow("size tcPositive", "tcPositive", 1, "parametersSize != 0");
    sizeRow("size tcNegative", "tcNegative", 1, "parametersSize != 0");
    sizeRow("size tcStop", "tcStop", 1, "parametersSize != 0");
    // Three and four bytes are both valid here, so the rows take the nearest sizes outside, 2 and
    // 5. swApply does the same with 0 and 3 around 1 and 2.
    sizeRow("size swConfigure 2", "swConfigure", 2, "parametersSize != 3 && parametersSize != 4");
    sizeRow("size swConfigure 5", "swConfigure", 5, "parametersSize != 3 && parametersSize != 4");
    sizeRow("size swOff", "swOff", 4, "parametersSize != 3");
    sizeRow("size swAMOff", "swAMOff", 3, "parametersSize != 2");
    sizeRow("size swBNOff", "swBNOff", 1, "parametersSize != 2");
    sizeRow("size swApply 0", "swApply", 0, "parametersSize != 1 && parametersSize != 2");
    sizeRow("size swApply 3", "swApply", 3, "parametersSize != 1 && parametersSize != 2");
    sizeRow("size swReset", "swReset", 3, "parametersSize != 1 && parametersSize != 2");
    sizeRow("size rxRate", "rxRate", 1, "parametersSize != 2");
    sizeRow("size rxRate500", "rxRate500", 2, "parametersSize != 1");
    sizeRow("size rxSwap", "rxSwap", 3, "parametersSize != 2");
    sizeRow("size rxStart", "rxStart", 4, "parametersSize != 2");
    sizeRow("size rxStop", "rxStop", 2, "parametersSize != 0");
    sizeRow("size rxRead", "rxRead", 0, "parametersSize != 1");
    // Four bytes would hold the word but not the receiver in front of it.
    sizeRow("size rxWrite", "rxWrite", 4, "parametersSize != 5");
    // 300 does not fit in one byte, so a size cut down to 8 bits would show as 44 in the message.
    sizeRow("size large block", "txStop", 300, "parametersSize != 0");
    // This one line has a single colon; service clients match it as it is.
    row("size rxSet", "rxSet", hex("04"),
        "CommandThread:run, command == rxSet, parametersSize == 1, parametersSize != 2");

    // A value that fails a check; the first failing check names the line.
    const QString check = QStringLiteral("CommandThread::run, command == %1, %2");
    auto checkRow = [&](const char* name, const char* command, const char* parameters, const char* line,
                        const Setup& setup = Setup()) {
        row(name, command, hex(parameters), check.arg(QLatin1String(command), QLatin1String(line)), setup);
    };
    checkRow("hardResponse hub 1", "hardResponse", "0100", "hub == 1, !Assistant::validateHub(hub)");
    // Hub 255 is invalid and leaves the identifier undecided, and the message must speak of the
    // hub. Several rows below are wrong in more than one place in this way, to pin down the order
    // of the checks.
    checkRow("hardResponse hub 255 before identifier", "hardResponse", "ffef",
             "hub == 255, !Assistant::validateHub(hub)");
    // Which identifiers are valid depends on the hub: 0xef is refused on hub 0 but passes on hub 1
    // in accepted_data(), and 0x01 is refused on hub 1 but passes for info on hub 0.
    checkRow("hardResponse 0xef on the main unit", "hardResponse", "00ef",
             "hardwareIdentifier == 0xef, !Assistant::validateHardwareIdentifier(hardwareIdentifier)");
    // The electrode hub is needed for the row to get past the hub check; without it, the message
    // would be about hub 1.
    checkRow("hardResponse transmitter on an electrode hub", "hardResponse", "0101",
             "hardwareIdentifier == 0x01, !Assistant::validateHardwareIdentifier(hardwareIdentifier)", useElectrodeHub);
    checkRow("softResponse identifier 8", "softResponse", "0008",
             "hardwareIdentifier == 0x08, !Assistant::validateHardwareIdentifier(hardwareIdentifier)");
    checkRow("softResponse hub 2", "softResponse", "0200", "hub == 2, !Assistant::validateHub(hub)");
    checkRow("info hub 1", "info", "0101", "hub == 1, !Assistant::validateHub(hub)");
    checkRow("info identifier 0xff", "info", "00ff",
             "hardwareIdentifier == 0xff, !Assistant::validateHardwareIdentifier(hardwareIdentifier)");
    checkRow("smCharge hub 1", "smCharge", "0101", "hub == 1, !Assistant::validateHub(hub)");
    checkRow("smReset hub 1", "smReset", "01", "hub == 1, !Assistant::validateHub(hub)");
    checkRow("smSupplyVoltage hub 128", "smSupplyVoltage", "80", "hub == 128, !Assistant::validateHub(hub)");
    checkRow("txSet 2048", "txSet", "0800", "voltageIndex == 2048, !Assistant::validateVoltageIndex(voltageIndex)");
    checkRow("txSet 65535", "txSet", "ffff", "voltageIndex == 65535, !Assistant::validateVoltageIndex(voltageIndex)");
    checkRow("swConfigure 3 hub", "swConfigure", "010000", "hub == 1, !Assistant::validateHub(hub)");
    // Hub 1, row 3 and relay 255 are all out of range, and the hub is the one reported.
    checkRow("swConfigure 3 hub before row and relay", "swConfigure", "0103ff",
             "hub == 1, !Assistant::validateHub(hub)");
    checkRow("swConfigure 3 row", "swConfigure", "000300", "row == 3, row >= Hardware::Switch::Property::Rows");
    // Row 255 and relay 0x22, which is 34, are both invalid; the row comes first.
    checkRow("swConfigure 3 row before relay", "swConfigure", "00ff22",
             "row == 255, row >= Hardware::Switch::Property::Rows");
    // 34 is the first relay beyond the valid range, whose last one, 33, is configured in
    // accepted_data().
    checkRow("swConfigure 3 relay 34", "swConfigure", "000022", "relay == 34, !Assistant::validateSwitchRelay(relay)");
    checkRow("swConfigure 4 hub", "swConfigure", "01020000", "hub == 1, !Assistant::validateHub(hub)");
    // Switch 4, row 3 and relay 0x40 are all wrong; the switch is checked first.
    checkRow("swConfigure 4 switch before row and relay", "swConfigure", "00040340",
             "hardwareIdentifier == 0x04, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    // Relay 0x11 does not belong to switch 2 either, but the row is reported before the pair is
    // looked at.
    checkRow("swConfigure 4 row before relay", "swConfigure", "00020311",
             "row == 3, row >= Hardware::Switch::Property::Rows");
    // Switch and relay are each valid alone; it is the pair that fails, so the message names both.
    // The next row is the mirror case, relay 16 on switch 3.
    checkRow("swConfigure 4 relay 17 on switch 2", "swConfigure", "00020011",
             "hardwareIdentifier == 0x02, relay == 17, "
             "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    checkRow("swConfigure 4 relay 16 on switch 3", "swConfigure", "00030210",
             "hardwareIdentifier == 0x03, relay == 16, "
             "!Assistant::validateSwitchHardwareIdentifierRelay(hardwareIdentifier, relay)");
    // Hub, switch and row are in range here, and the word is still refused, because the block's
    // entry in Offs is false. The block counts from 0: switch 2 is block 0 and switch 3 is block
    // 1. The rows after these show that hub, switch and row are checked earlier.
    checkRow("swOff switch 2", "swOff", "000200", "block == 0, !Hardware::Switch::Property::Offs[block]");
    checkRow("swOff switch 3", "swOff", "000302", "block == 1, !Hardware::Switch::Property::Offs[block]");
    checkRow("swOff hub", "swOff", "010200", "hub == 1, !Assistant::validateHub(hub)");
    checkRow("swOff switch", "swOff", "000100",
             "hardwareIdentifier == 0x01, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    checkRow("swOff row", "swOff", "000203", "row == 3, row >= Hardware::Switch::Property::Rows");
    checkRow("swAMOff hub", "swAMOff", "0100", "hub == 1, !Assistant::validateHub(hub)");
    checkRow("swAMOff row", "swAMOff", "0003", "row == 3, row >= Hardware::Switch::Property::Rows");
    checkRow("swBNOff hub", "swBNOff", "0500", "hub == 5, !Assistant::validateHub(hub)");
    checkRow("swBNOff row", "swBNOff", "00ff", "row == 255, row >= Hardware::Switch::Property::Rows");
    checkRow("swApply 1 hub", "swApply", "01", "hub == 1, !Assistant::validateHub(hub)");
    checkRow("swApply 2 hub", "swApply", "0102", "hub == 1, !Assistant::validateHub(hub)");
    checkRow("swApply 2 switch", "swApply", "0005",
             "hardwareIdentifier == 0x05, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    checkRow("swReset 1 hub", "swReset", "02", "hub == 2, !Assistant::validateHub(hub)");
    checkRow("swReset 2 hub", "swReset", "0103", "hub == 1, !Assistant::validateHub(hub)");
    checkRow("swReset 2 switch", "swReset", "0000",
             "hardwareIdentifier == 0x00, !Assistant::validateSwitchHardwareIdentifier(hardwareIdentifier)");
    // Receivers are units 4 to 7, so 3 and 8 are the nearest identifiers on either side.
    checkRow("rxSet receiver 3", "rxSet", "0301",
             "hardwareIdentifier == 0x03, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    checkRow("rxSet receiver 8", "rxSet", "0800",
             "hardwareIdentifier == 0x08, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    // Without the comma after "run", as service clients expect it.
    row("rxRate receiver 3", "rxRate", hex("0300"),
        "CommandThread::run command == rxRate, hardwareIdentifier == 0x03, "
        "!Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    checkRow("rxRate500 receiver 0", "rxRate500", "00",
             "hardwareIdentifier == 0x00, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    checkRow("rxSwap receiver 1", "rxSwap", "0101",
             "hardwareIdentifier == 0x01, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    // The limits are 1 and 500: 0 and 0x01f5, which is 501, lie just outside, and 65535 is the
    // largest number that the two bytes can carry.
    checkRow("rxStart 0", "rxStart", "0000",
             "samples == 0, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    checkRow("rxStart 501", "rxStart", "01f5",
             "samples == 501, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    checkRow("rxStart 65535", "rxStart", "ffff",
             "samples == 65535, 0 == samples || samples > Hardware::Receiver::Property::MaxSamples");
    checkRow("rxRead receiver 8", "rxRead", "08",
             "hardwareIdentifier == 0x08, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
    // All five bytes are present, so the size check passes and the receiver is what gets refused.
    checkRow("rxWrite receiver 3", "rxWrite", "033f800000",
             "hardwareIdentifier == 0x03, !Assistant::validateReceiverHardwareIdentifier(hardwareIdentifier)");
}

void tst_CommandThread::refused()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(Setup, setup);
    QFETCH(QString, diagnostic);

    ServerBench bench;
    QVERIFY(bench.start());
    setup(bench.instrument());
    ReceivedFrame answer;
    // The long pause makes this a timing check as well: perform() would give up if the server
    // paused before reporting the error.
    QVERIFY(bench.perform(commandTask(0x5002, command, parameters, PauseNeverSpent), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    const ErrorReport report = decoded<ErrorReport>(answer);
    QCOMPARE(report.identifier(), 0x5002u);
    // The fixed first line gives the kind of error; the row supplies the rest.
    QCOMPARE(report.errorString(), QStringLiteral("Invalid task\n") + diagnostic);
    // Nothing was sent for the task; what the instrument saw is the recovery.
    QVERIFY(report.records().isEmpty());
    // The recovery has to end before the log is read, or a frame written late would go unnoticed.
    QVERIFY(bench.waitUntilIdle());
    QCOMPARE(shownSorted(taskFrames(bench.instrument())), QStringList());
}

// Words that are close to a real one or not one at all. They pass validation, since that refuses
// an empty command, and then match no command.
void tst_CommandThread::notAWord_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");

    // Valid parameters for txSet, so the spelling of the word is the one reason why nothing is
    // sent.
    const QByteArray voltageIndex = QByteArray::fromHex("07ff");
    QTest::newRow("capitals") << QByteArray("TXSET") << voltageIndex;
    QTest::newRow("one letter in another case") << QByteArray("txset") << voltageIndex;
    QTest::newRow("trailing blank") << QByteArray("txSet ") << voltageIndex;
    QTest::newRow("leading blank") << QByteArray(" txSet") << voltageIndex;
    // Length 6 takes in the terminating zero of the literal. A comparison as C strings would stop
    // there and find txSet; the whole array must count.
    QTest::newRow("trailing zero byte") << QByteArray("txSet", 6) << voltageIndex;
    // Longer than rxRate and shorter than rxRate500, so matching by prefix in either direction
    // would find a command.
    QTest::newRow("prefix of a word") << QByteArray("rxRate5") << QByteArray::fromHex("04");
    QTest::newRow("word and more") << QByteArray("rxStopNow") << QByteArray();
    QTest::newRow("no word at all") << QByteArray("bogus") << QByteArray();
    QTest::newRow("long word") << QByteArray(4000, 'x') << QByteArray(4000, 'y');
}

void tst_CommandThread::notAWord()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);

    ServerBench bench;
    QVERIFY(bench.start());
    ReceivedFrame answer;
    QVERIFY(bench.perform(commandTask(0x5003, command, parameters, PauseNeverSpent), &answer));
    // An unknown word is answered with an ordinary report, not with an error; just the missing
    // result tells it from success.
    QCOMPARE(int(answer.code), int(TaskCode::Command));
    const CommandReport report = decoded<CommandReport>(answer);
    QCOMPARE(report.identifier(), 0x5003u);
    // Null is stricter than empty: a result that had been set to an empty text would not pass.
    QVERIFY(report.result().isNull());
    QVERIFY(report.records().isEmpty());
    // No error either, so no recovery: the bus stays quiet.
    QVERIFY(bench.client().staysQuiet(100));
    QCOMPARE(bench.instrument().frameLog().written().size(), 0);
}

// Rows for valid commands that fail on the bus, through a unit that is absent, silent or too
// brief, or through a frame that can't be written. Each expects the full error text.
void tst_CommandThread::unitFails_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<Setup>("setup");
    // "CC" stands for the command identifier of the task's last frame.
    QTest::addColumn<QString>("error");

    const Setup none = [](SimulatedInstrument&) {};
    auto row = [](const char* name, const char* command, const char* parameters, const Setup& setup,
                  const QString& error) {
        QTest::newRow(name) << QByteArray(command) << QByteArray::fromHex(parameters) << setup << error;
    };
    // Builds the text for a reply that did not come: the time-out in milliseconds, then the
    // awaited frame as identifier, reply code and bytes. "0xXX" is part of the text and stands
    // where the reply's own data would be.
    auto missing = [](int timeOut, const char* awaited) {
        return QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == %1, time.elapsed() >= timeOut\n")
                   .arg(timeOut)
               + QLatin1String(awaited);
    };

    // The model has no transmitter controller, and nothing checks for one.
    row("tcSet without controller", "tcSet", "01", none, missing(15, "[0x000000ef|0x5f.0xCC.0xXX]"));
    row("tcPositive without controller", "tcPositive", "", none, missing(10, "[0x000000ef|0x5e.0xCC]"));
    row("tcNegative without controller", "tcNegative", "", none, missing(10, "[0x000000ef|0x5d.0xCC]"));
    row("tcStop without controller", "tcStop", "", none, missing(10, "[0x000000ef|0x5c.0xCC]"));
    // Only the ping is silenced. hardResponse reports in its own words, with the failed call and
    // the unit's number and name, not with the general time-out text.
    row(
        "hardResponse silent", "hardResponse", "0001",
        [](SimulatedInstrument& instrument) {
            instrument.setReaction(0, 1, Hardware::General::Command::Ping, SimulatedReaction::silent());
        },
        "Device does not respond\nUsualThread::hardResponse, hub == 0, hardwareIdentifier == 0x01, "
        "commandIdentifier == 0xCC, !waitMessage(hub, hardwareIdentifier, Hardware::General::Message::RePing, "
        "commandIdentifier, Hardware::Property::SoftTimeout)\n[1] Transmitter");
    // A reply does come, but one byte short. It does not fit the awaited frame, so the error is
    // the same as for no reply.
    row(
        "info reply too short", "info", "0000",
        [](SimulatedInstrument& instrument) {
            instrument.setReaction(0, 0, Hardware::General::Command::Firmware, SimulatedReaction::oneByteTooFew());
        },
        missing(15, "[0x00000000|0x0e.0xCC.0xXX.0xXX]"));
    // The first request is answered and the second is not: the command fails as a whole instead of
    // reporting the voltage it already has.
    row(
        "smSupplyVoltage internal missing", "smSupplyVoltage", "00",
        [](SimulatedInstrument& instrument) {
            instrument.setReaction(0, 0, Hardware::SupplyManager::Command::SMInt, SimulatedReaction::silent());
        },
        missing(15, "[0x00000000|0x1e.0xCC.0xXX.0xXX]"));
    row(
        "txSet silent", "txSet", "0100",
        [](SimulatedInstrument& instrument) {
            instrument.setReaction(0, 1, Hardware::Transmitter::Command::TSet, SimulatedReaction::silent());
        },
        missing(15, "[0x00000001|0x2f.0xCC.0xXX]"));
    row(
        "txRead silent", "txRead", "",
        [](SimulatedInstrument& instrument) {
            instrument.setReaction(0, 1, Hardware::Transmitter::Command::TRead, SimulatedReaction::silent());
        },
        missing(15, "[0x00000001|0x29.0xCC.0xXX.0xXX]"));
    // Either switch may be visited first, but the text names switch 3 in both cases, since switch
    // 2 answers normally.
    row(
        "swApply second block silent", "swApply", "00",
        [](SimulatedInstrument& instrument) {
            instrument.setReaction(0, 3, Hardware::Switch::Command::SApply, SimulatedReaction::silent());
        },
        missing(15, "[0x00000003|0x3e.0xCC]"));
    row(
        "rxWrite silent", "rxWrite", "0500000000",
        [](SimulatedInstrument& instrument) {
            instrument.setReaction(0, 5, Hardware::Receiver::Command::RWrite, SimulatedReaction::silent());
        },
        missing(100, "[0x00000005|0x4b.0xCC]"));
    // Returning true makes the write fail. Recovery frames are let through, because the test goes
    // on to check that the transmitter was switched off.
    row(
        "txDischarge not written", "txDischarge", "",
        [](SimulatedInstrument& instrument) {
            instrument.setWriteFailure([](const QCanBusFrame& frame) { return !isRecoveryFrame(frame); });
        },
        "Can not send frame\nThread::sendCommand, !writeCanBusFrameState()\n[0x00000001|0x23.0xCC]");
    // The broadcast has no command identifier, so the text has no "CC", and the replacement in
    // unitFails() changes nothing; the bytes after the code are the 500 samples.
    row(
        "rxStart not written", "rxStart", "01f4",
        [](SimulatedInstrument& instrument) {
            instrument.setWriteFailure([](const QCanBusFrame& frame) { return !isRecoveryFrame(frame); });
        },
        "Can not send frame\nThread::sendCommand, !writeCanBusFrameState()\n[0x000000ff|0x43.0x01.0xf4]");
}

void tst_CommandThread::unitFails()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(Setup, setup);
    QFETCH(QString, error);

    ServerBench bench;
    QVERIFY(bench.start());
    setup(bench.instrument());
    ReceivedFrame answer;
    QVERIFY(bench.perform(commandTask(0x5004, command, parameters, PauseNeverSpent), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    const ErrorReport report = decoded<ErrorReport>(answer);
    QCOMPARE(report.identifier(), 0x5004u);
    // Also filled when the write failed, because the log keeps the frame that was tried; the check
    // below depends on it.
    const QVector<QCanBusFrame> frames = taskFrames(bench.instrument());
    QVERIFY(!frames.isEmpty());
    // Two lower-case digits, as the server prints them. The last task frame is the one that
    // failed, and its second byte is the identifier to look for.
    const QString commandIdentifier =
        QStringLiteral("%1").arg(quint8(frames.last().payload().at(1)), 2, 16, QLatin1Char('0'));
    // The copy is needed because replace() changes the string it is called on. It replaces each
    // "CC" in the text, so a row must not contain these capitals for any other purpose.
    QCOMPARE(report.errorString(), QString(error).replace(QStringLiteral("CC"), commandIdentifier));

    // The failure starts the recovery sequence, which switches the transmitter off.
    QVERIFY(bench.waitUntilIdle());
    // Removed after the recovery has ended, so it ran with the fault still in place.
    bench.instrument().clearReactions();
    bench.instrument().clearWriteFailure();
    // More frames than the task's own means that the recovery wrote some; the transmitter's state
    // then shows that they took effect.
    QVERIFY(bench.instrument().frameLog().written().size() > frames.size());
    QVERIFY(bench.instrument().transmitter().stopped());
    QVERIFY(bench.instrument().transmitter().discharged());
}

// Writes and reads through the server on one bench, so the second command finds what the first one
// left in the receiver. The rows of accepted() can't show this, as each starts anew.
void tst_CommandThread::receiverWordWrittenIsReadBack()
{
    ServerBench bench;
    QVERIFY(bench.start());
    // Receiver 5 gets a known word of its own beforehand, so that a write reaching the wrong
    // receiver would be seen at the end.
    bench.instrument().receiver(5)->setRegisterWord(0x3F800000);
    ReceivedFrame answer;
    QVERIFY(bench.perform(commandTask(0x5005, "rxWrite", QByteArray::fromHex("0640490fdb"), 0), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Command));
    QCOMPARE(decoded<CommandReport>(answer).result(), QStringLiteral("OK"));
    // Read straight from the simulated receiver, which checks the write without relying on rxRead.
    QCOMPARE(bench.instrument().receiver(6)->registerWord(), 0x40490FDBu);

    QVERIFY(bench.perform(commandTask(0x5006, "rxRead", QByteArray::fromHex("06"), 0), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Command));
    QCOMPARE(decoded<CommandReport>(answer).result(), QStringLiteral("0x40490fdb (3.14159)"));
    // The other receivers kept their own words.
    QVERIFY(bench.perform(commandTask(0x5007, "rxRead", QByteArray::fromHex("05"), 0), &answer));
    QCOMPARE(decoded<CommandReport>(answer).result(), QStringLiteral("0x3f800000 (1)"));
}

// A row gives the pause sent with the task and the least time between the unit's reply and the
// answer, both in milliseconds.
void tst_CommandThread::pauseFollowsTheOperation_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("minimumWait");

    QTest::newRow("txStop") << QByteArray("txStop") << QByteArray() << 250 << 250;
    // The waits add up: 100 ms that rxWrite takes after its reply plus the pause of 150 ms make
    // 250. If the two overlapped, the answer would come after 150 ms.
    QTest::newRow("rxWrite: its own wait, then the pause")
        << QByteArray("rxWrite") << QByteArray::fromHex("0400000000") << 150 << 250;
}

void tst_CommandThread::pauseFollowsTheOperation()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameters);
    QFETCH(int, pause);
    QFETCH(int, minimumWait);

    ServerBench bench;
    QVERIFY(bench.start());
    ReceivedFrame answer;
    qint64 answeredAt = 0;
    // The column is an int, as QFETCH needs the exact type of the column, while the task takes 16
    // bits.
    QVERIFY(performTimed(bench, commandTask(0x5008, command, parameters, quint16(pause)), &answer, &answeredAt));
    QCOMPARE(int(answer.code), int(TaskCode::Command));
    QCOMPARE(decoded<CommandReport>(answer).result(), QStringLiteral("OK"));
    // The reply ended the operation; the answer came no sooner than the waits after it.
    QCOMPARE(bench.instrument().frameLog().records().last().direction, RecordedFrame::Direction::Delivered);
    // Only a lower limit is checked, so a slow machine can't make the test fail here.
    QVERIFY2(answeredAt - lastFrameTime(bench.instrument()) >= minimumWait,
             qPrintable(QString::number(answeredAt - lastFrameTime(bench.instrument()))));
}

// A core application without a GUI is enough: the sockets need an event loop but no display.
QTEST_GUILESS_MAIN(tst_CommandThread)
#include "tst_commandthread.moc"
