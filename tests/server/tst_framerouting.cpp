/*
 * Runs the server against a simulated instrument and follows CAN frames into the frame log, the
 * answer to the client and the recovery sequence. A FindTask makes the server ping the units and
 * ask for their firmware, and the answer carries the log as text records. onWrite() steps in at
 * one chosen frame to inject frames, hand the core another task or refuse the write. A fault or
 * bus error leads to an ErrorReport with the logged records and to a recovery, whose frames are
 * told from task frames by their command identifier 0xff. Recovery can outlast the answer, so the
 * tests wait for its end before they judge it.
 */
#include "SimulatedInstrument.h"
#include "bus/ShortCircuit.h"
#include "messages/CancelTask.h"
#include "messages/ErrorReport.h"
#include "messages/FindReport.h"
#include "messages/FindTask.h"
#include "messages/HubsTask.h"
#include "messages/SensorsTask.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "server/Core.h"
#include "server/CrashThread.h"
#include "server/Server.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using Batch = std::function<QVector<QCanBusFrame>(const QCanBusFrame& taskFrame)>;

// Second payload byte of the frames the recovery writes and of the replies to them. If a task used
// it too, isTaskFrame() would misjudge its frames.
constexpr quint8 RecoveryCommandIdentifier = 0xFF;
constexpr int FindRecords = 4 * 8; // ping, reply, firmware query, reply for each unit

// Reads only the body, as the code is held separately in the ReceivedFrame. Nothing here checks
// that T fits, so compare the code first where it can vary.
template <typename T>
T decoded(const ReceivedFrame& frame)
{
    T message;
    message.fromByteArray(frame.body);
    return message;
}

// A payload of fewer than two bytes gives 0, so such a frame counts as a task frame.
quint8 commandIdentifierOf(const QCanBusFrame& frame)
{
    return frame.payload().size() < 2 ? 0 : quint8(frame.payload().at(1));
}

bool isTaskFrame(const QCanBusFrame& frame)
{
    return commandIdentifierOf(frame) != RecoveryCommandIdentifier;
}

// One written frame with the recovery identifier is enough; the result does not tell whether the
// recovery has ended.
bool recoveryRan(const SimulatedInstrument& instrument)
{
    const QVector<QCanBusFrame> written = instrument.frameLog().written();
    return std::any_of(written.cbegin(), written.cend(),
                       [](const QCanBusFrame& frame) { return !isTaskFrame(frame); });
}

// Runs the action once, inside the write of the first matching frame; the
// action tells whether that frame is refused.
void onWrite(SimulatedInstrument& instrument, const std::function<bool(const QCanBusFrame&)>& which,
             const std::function<bool(const QCanBusFrame&)>& action,
             QCanBusDevice::CanBusError error = QCanBusDevice::NoError, const QString& errorText = QString())
{
    // Held by a shared pointer because std::function copies its target, and the copies must agree
    // on whether the action has run.
    auto done = std::make_shared<bool>(false);
    instrument.setWriteFailure(
        [done, which, action](const QCanBusFrame& frame) {
            if (*done || !which(frame))
                return false;
            *done = true;
            // The flag is already set here, so a frame written from within the action passes
            // through and cannot start it again.
            return action(frame);
        },
        error, errorText);
}

QCanBusFrame frameOf(quint32 frameIdentifier, const QByteArray& payload)
{
    return QCanBusFrame(frameIdentifier, payload);
}

// Answers as the pinged unit would: same frame identifier, and the ping's command identifier
// behind the reply code.
QCanBusFrame replyTo(const QCanBusFrame& ping)
{
    QByteArray payload;
    payload.append(char(Hardware::General::Message::RePing));
    payload.append(char(commandIdentifierOf(ping)));
    return frameOf(ping.frameId(), payload);
}

// Picks the answer by identifier, so the order of arrival does not matter and other answers stay
// queued. The match is removed from the list: identifier 1 is waited for more than once, and an
// old answer left there would pass for the new one. Gives up after 20 seconds.
bool waitForAnswer(ChannelClient& client, quint32 identifier, ReceivedFrame* answer)
{
    const auto index = [&client, identifier] {
        for (int i = 0; i < client.frames().size(); ++i) {
            if (client.frames().at(i).identifier() == identifier)
                return i;
        }
        return -1;
    };
    QElapsedTimer clock;
    clock.start();
    while (index() < 0 && clock.elapsed() < 20000)
        QTest::qWait(5);
    if (index() < 0)
        return false;
    *answer = client.frames().takeAt(index());
    return true;
}

// The recovery thread is a child object of the core, so the recovery is over once it is gone. The
// result is also true if none has started yet, so call this after an answer that the error brought
// about.
bool recoveryEnded(Core* core)
{
    QElapsedTimer clock;
    clock.start();
    while (core->findChild<CrashThread*>() != nullptr && clock.elapsed() < 30000)
        QTest::qWait(5);
    return core->findChild<CrashThread*>() == nullptr;
}

// The time stamp is in the first seven characters of a record; "     12" gives 12.
quint32 timeStampOf(const QString& record)
{
    return record.left(7).trimmed().toUInt();
}

} // namespace

// Lets Qt Test keep the function type in a QVariant as a column value. The macro has to stand at
// global scope and ahead of addColumn<Batch>().
Q_DECLARE_METATYPE(Batch)

class FrameRoutingTest : public QObject
{
    Q_OBJECT

private slots:
    void frameLogIsEmptiedOnlyWhenATaskThreadStarts();
    void failedWriteIsStillLogged_data();
    void failedWriteIsStillLogged();
    void batches_data();
    void batches();
};

// The phases build on each other. The records of task 1 are kept and compared again after tasks
// that start no thread and after a recovery; only task 6, which starts a thread again, may begin
// with an empty log.
void FrameRoutingTest::frameLogIsEmptiedOnlyWhenATaskThreadStarts()
{
    ServerBench bench;
    QVERIFY(bench.start());
    Core* core = bench.server().findChild<Core*>();
    QVERIFY(core != nullptr);
    SimulatedInstrument* instrument = &bench.instrument();

    // While the first task runs, the task core answers two tasks itself.
    onWrite(*instrument, isTaskFrame, [core](const QCanBusFrame&) {
        // The hook runs inside the write of the first ping, so task 1 is still in progress. Hubs
        // is answered with an error and sensors with a report.
        HubsTask hubs;
        hubs.setIdentifier(2);
        hubs.setHubs(1);
        core->performTask(&hubs);
        SensorsTask sensors;
        sensors.setIdentifier(3);
        core->performTask(&sensors);
        return false;
    });
    FindTask find;
    find.setIdentifier(1);
    ReceivedFrame answer;
    QVERIFY(bench.perform(find, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Find));
    const QStringList taskRecords = decoded<FindReport>(answer).records();
    QCOMPARE(taskRecords.size(), FindRecords);
    // An outgoing frame in front shows that the log still begins with the first ping, although
    // tasks 2 and 3 were handled during its write.
    QVERIFY2(taskRecords.first().contains(QStringLiteral("| o |")), qPrintable(taskRecords.first()));
    QVERIFY(waitForAnswer(bench.client(), 2, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    QVERIFY(waitForAnswer(bench.client(), 3, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Sensors));
    instrument->clearWriteFailure();

    CancelTask cancel;
    cancel.setIdentifier(4);
    QVERIFY(bench.perform(cancel, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Cancel));

    // A task refused by the recovery sequence does not empty the log either.
    onWrite(*instrument, [](const QCanBusFrame& frame) { return !isTaskFrame(frame); },
            [core](const QCanBusFrame&) {
                // Refused because the recovery is running. If it emptied the log, the report after
                // the second bus error would lack the find records.
                HubsTask hubs;
                hubs.setIdentifier(5);
                hubs.setHubs(1);
                core->performTask(&hubs);
                return false;
            });
    instrument->setError(QStringLiteral("bus off"), QCanBusDevice::ReadError);
    // No task is running now, yet the error is answered, under the identifier of the find task and
    // not under 4, that of the later cancel.
    QVERIFY(waitForAnswer(bench.client(), 1, &answer));
    QCOMPARE(decoded<ErrorReport>(answer).errorString(),
             QStringLiteral("Data bus error\nCore::on_errorOccurred, error == bus off"));
    QCOMPARE(decoded<ErrorReport>(answer).records(), taskRecords);
    QVERIFY(waitForAnswer(bench.client(), 5, &answer));
    QVERIFY(decoded<ErrorReport>(answer).errorString().startsWith(QStringLiteral("Running system recovery\n")));
    // Replies can come in until the thread is gone, so counting them earlier could miss some.
    QVERIFY(recoveryEnded(core));
    instrument->clearWriteFailure();
    const QVector<QCanBusFrame> delivered = instrument->frameLog().delivered();
    const int recoveryReplies = int(std::count_if(delivered.cbegin(), delivered.cend(), [](const QCanBusFrame& frame) {
        return commandIdentifierOf(frame) == RecoveryCommandIdentifier;
    }));
    QVERIFY(recoveryReplies >= 7); // ReTStop, two ReSReset, four RePing

    // The recovery's own frames are not logged; the replies to them are.
    instrument->setError(QStringLiteral("bus off"), QCanBusDevice::ReadError);
    // The second error serves to read the log again: its report holds the 32 find records, then
    // the replies from the first recovery.
    QVERIFY(waitForAnswer(bench.client(), 1, &answer));
    const QStringList records = decoded<ErrorReport>(answer).records();
    QCOMPARE(records.mid(0, taskRecords.size()), taskRecords);
    const QStringList replies = records.mid(taskRecords.size());
    QCOMPARE(replies.size(), recoveryReplies);
    for (const QString& reply : replies) {
        QVERIFY2(reply.contains(QStringLiteral("| i |")), qPrintable(reply));
        QVERIFY2(reply.contains(QStringLiteral("| 0xff |")), qPrintable(reply));
    }
    // The second recovery must be over before the time is taken, or one of its writes could pass
    // for the first write of task 6.
    QVERIFY(recoveryEnded(core));

    // The next task thread starts a log of its own, with its own time base.
    const qint64 sent = instrument->elapsed();
    find.setIdentifier(6);
    QVERIFY(bench.perform(find, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Find));
    const QStringList ownRecords = decoded<FindReport>(answer).records();
    QCOMPARE(ownRecords.size(), FindRecords);
    // The instrument's log still holds the writes of earlier phases, which are skipped by their
    // time.
    qint64 firstWrite = -1;
    for (const RecordedFrame& record : instrument->frameLog().records()) {
        if (record.time >= sent && record.direction == RecordedFrame::Direction::Written) {
            firstWrite = record.time;
            break;
        }
    }
    QVERIFY(firstWrite >= 0);
    // With sent at 5000 and the first write at 5012, the stamp may be 13 at most, the extra 1
    // allowing for rounding. A time base kept from task 1 would also count the time spent on the
    // phases before.
    QVERIFY2(timeStampOf(ownRecords.first()) <= quint32(firstWrite - sent + 1), qPrintable(ownRecords.first()));
}

void FrameRoutingTest::failedWriteIsStillLogged_data()
{
    QTest::addColumn<int>("deviceError");
    QTest::addColumn<QString>("expected");

    // The placeholders take the frame and command identifiers, known only once the refused frame
    // has been caught. This text comes from the task thread; with a device error the core's error
    // handler supplies it.
    QTest::newRow("refused") << int(QCanBusDevice::NoError)
                             << QStringLiteral("Can not send frame\nThread::sendCommand, !writeCanBusFrameState()\n"
                                               "[0x%1|0x00.0x%2]");
    QTest::newRow("refused with a device error")
        << int(QCanBusDevice::WriteError)
        << QStringLiteral("Data bus error\nCore::on_errorOccurred, error == transmit queue full");
}

void FrameRoutingTest::failedWriteIsStillLogged()
{
    QFETCH(int, deviceError);
    QFETCH(QString, expected);

    ServerBench bench;
    QVERIFY(bench.start());
    SimulatedInstrument& instrument = bench.instrument();
    // Shared with the hook, which stores the frame here when the write happens.
    auto refused = std::make_shared<QCanBusFrame>();
    onWrite(
        instrument, isTaskFrame,
        [refused](const QCanBusFrame& frame) {
            *refused = frame;
            return true;
        },
        QCanBusDevice::CanBusError(deviceError), QStringLiteral("transmit queue full"));
    FindTask find;
    find.setIdentifier(1);
    ReceivedFrame answer;
    QVERIFY(bench.perform(find, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));

    const QString commandIdentifier = QStringLiteral("%1").arg(commandIdentifierOf(*refused), 2, 16, QLatin1Char('0'));
    // The device error text has no placeholders, and QString::arg() would print a warning for it.
    // With frame identifier 1 and command identifier 5, the other text ends in
    // "[0x00000001|0x00.0x05]".
    if (expected.contains(QStringLiteral("%1")))
        expected = expected.arg(refused->frameId(), 8, 16, QLatin1Char('0')).arg(commandIdentifier);
    const ErrorReport report = decoded<ErrorReport>(answer);
    QCOMPARE(report.errorString(), expected);
    // The refused ping is the one record: a frame is logged even if the device does not take it,
    // and the task writes no further ones.
    QCOMPARE(report.records().size(), 1);
    const QString record = report.records().first();
    QVERIFY2(record.contains(QStringLiteral("| o |")) && record.contains(QStringLiteral("Ping"))
                 && record.contains(QStringLiteral("| 0x%1 |").arg(commandIdentifier)),
             qPrintable(record));

    // Both the thread and the core can notice the refusal, but the client must get a single
    // answer.
    QVERIFY(bench.client().staysQuiet(100));
    QVERIFY(bench.client().frames().isEmpty());
    QVERIFY(bench.waitUntilIdle());
    QVERIFY(recoveryRan(instrument));
}

void FrameRoutingTest::batches_data()
{
    QTest::addColumn<Batch>("batch");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<QStringList>("lastRecords");

    // The title for reason 02 depends on the short-circuit flag, which batches() sets before the
    // server starts.
    const QCanBusFrame shortCircuit = frameOf(1, QByteArray::fromHex("2a02"));
    QTest::newRow("reply, then a fault message: the fault is reported")
        << Batch([shortCircuit](const QCanBusFrame& ping) { return QVector<QCanBusFrame>{replyTo(ping), shortCircuit}; })
        << int(TaskCode::Error)
        << QStringLiteral("Transmitter detected short circuit\n"
                          "Crash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\n")
        << QStringList{QStringLiteral("RePing"), QStringLiteral("TOff")};
    QTest::newRow("two fault messages: the first is reported")
        << Batch([shortCircuit](const QCanBusFrame&) {
               return QVector<QCanBusFrame>{frameOf(0, QByteArray::fromHex("1c01")), shortCircuit};
           })
        << int(TaskCode::Error)
        << QStringLiteral("Supply manager detected high output current\n"
                          "Crash::crash, Hardware::SupplyManager::Fail::Current == reason\n")
        << QStringList{QStringLiteral("SMOff"), QStringLiteral("TOff")};
    // From identifier 0 the same bytes would be a fault; from 100 they must not end the task. The
    // last two columns are not read for this row.
    QTest::newRow("reply, then an electrode hub's SMOff: no fault, the reply reaches the task")
        << Batch([](const QCanBusFrame& ping) {
               return QVector<QCanBusFrame>{replyTo(ping), frameOf(100, QByteArray::fromHex("1c00"))};
           })
        << int(TaskCode::Find) << QString() << QStringList();
}

void FrameRoutingTest::batches()
{
    QFETCH(Batch, batch);
    QFETCH(int, code);
    QFETCH(QString, errorString);
    QFETCH(QStringList, lastRecords);

    ShortCircuit::instance()->setShortCircuit(true);
    ServerBench bench;
    QVERIFY(bench.start());
    SimulatedInstrument* instrument = &bench.instrument();
    // The first unit pinged does not answer itself: its only reply is the
    // one in the batch. Every later frame is answered again.
    onWrite(*instrument, isTaskFrame, [instrument, batch](const QCanBusFrame& ping) {
        instrument->setReaction(0, quint8(ping.frameId()), SimulatedReaction::silent());
        instrument->injectFrames(batch(ping));
        // Runs on a later pass of the event loop, once this write has returned. Cleared at once,
        // the reactions would let the unit answer this ping itself, next to the reply in the
        // batch.
        QTimer::singleShot(0, instrument, [instrument] { instrument->clearReactions(); });
        return false;
    });

    FindTask find;
    find.setIdentifier(1);
    ReceivedFrame answer;
    QVERIFY(bench.perform(find, &answer));
    QCOMPARE(int(answer.code), code);
    QVERIFY(bench.client().staysQuiet(100));
    QVERIFY(bench.client().frames().isEmpty());
    if (code == TaskCode::Error) {
        const ErrorReport report = decoded<ErrorReport>(answer);
        QCOMPARE(report.errorString(), errorString);
        // Both frames of the batch are logged, the frame behind the fault too.
        const QStringList records = report.records().mid(report.records().size() - lastRecords.size());
        QCOMPARE(records.size(), lastRecords.size());
        for (int i = 0; i < records.size(); ++i)
            QVERIFY2(records.at(i).contains(QStringLiteral("| i |")) && records.at(i).contains(lastRecords.at(i)),
                     qPrintable(records.at(i)));
    } else {
        const QMap<QString, QPair<bool, unsigned short>> units =
            decoded<FindReport>(answer).devicesNamesStatesFirmwares();
        // The count of eight includes the unit pinged first. Its only reply to that ping was in
        // the batch, so the hub's message behind it did not keep the reply from the task.
        const int present = int(std::count_if(units.cbegin(), units.cend(),
                                              [](const QPair<bool, unsigned short>& unit) { return unit.first; }));
        QCOMPARE(present, 8);
    }
    instrument->clearWriteFailure();
    QVERIFY(bench.waitUntilIdle());
    // Checked in both directions: a fault must set off the recovery, and the hub's message must
    // not.
    QCOMPARE(recoveryRan(*instrument), code == TaskCode::Error);
}

QTEST_GUILESS_MAIN(FrameRoutingTest)
#include "tst_framerouting.moc"
