/*
 * Sends whole tasks through the server to a simulated instrument and checks both ends: the answers
 * the client gets and the recovery frames the instrument sees. Reactions make chosen units silent,
 * and onWrite raises a fault or device error inside a write, so that it meets the task at a known
 * point. Frames joined in one send are there to reach the core while the first task still runs.
 * Reactions and write hooks have to be set before the task they concern is sent. Recovery goes on
 * after the answer, so its frames are compared once it has finished.
 */
#include "SimulatedInstrument.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedTransmitter.h"
#include "messages/CancelTask.h"
#include "messages/ErrorReport.h"
#include "messages/FindReport.h"
#include "messages/FindTask.h"
#include "messages/HubsTask.h"
#include "messages/SensorsReport.h"
#include "messages/SensorsTask.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "model/NoteBook.h"
#include "support/ServerBench.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Setup = std::function<void(SimulatedInstrument&)>;

// One answer the client must receive: its code, its task identifier and, for
// an error report, the start of its text.
struct Answer
{
    int code = 0;
    quint32 identifier = 0;
    // Looked at only for TaskCode::Error and compared as a prefix, so file-specific endings such
    // as frame records need not be spelled out.
    QString errorStart;
};

// The frame's code is not compared with T, so the caller has to pick the matching type.
template <typename T>
T decoded(const ReceivedFrame& frame)
{
    T message;
    message.fromByteArray(frame.body);
    return message;
}

// Without a fill function the task goes out with only its identifier set. The default is an empty
// std::function, which would throw if called, hence the test.
template <typename T>
QByteArray frameOf(quint32 identifier, const std::function<void(T&)>& fill = {})
{
    T task;
    task.setIdentifier(identifier);
    if (fill)
        fill(task);
    return ChannelClient::frameFor(task);
}

// The count is not limited here, so that rows can send 0 or 2 and have the server refuse them.
QByteArray hubsFrame(quint32 identifier, quint8 hubs)
{
    return frameOf<HubsTask>(identifier, [hubs](HubsTask& task) { task.setHubs(hubs); });
}

// Hub 0 is the main unit.
QByteArray findFrame(quint32 identifier, quint8 hub = 0)
{
    return frameOf<FindTask>(identifier, [hub](FindTask& task) { task.setHub(hub); });
}

quint8 codeOf(const QCanBusFrame& frame)
{
    return frame.payload().isEmpty() ? 0 : quint8(frame.payload().at(0));
}

// The recovery sequence marks its frames with 0xFF here. A payload without a second byte gives 0
// and so counts as unmarked.
quint8 commandIdentifierOf(const QCanBusFrame& frame)
{
    return frame.payload().size() < 2 ? 0 : quint8(frame.payload().at(1));
}

// Every unit silent except those given: tasks then run their full time-outs.
void silenceAllBut(SimulatedInstrument& instrument, const QSet<quint8>& answering)
{
    // Units 0 to 7 of hub 0 are the supply manager, the transmitter, two switches and four
    // receivers. Electrode hubs keep their reactions.
    for (quint8 unit = 0; unit <= 7; ++unit) {
        if (!answering.contains(unit))
            instrument.setReaction(0, unit, SimulatedReaction::silent());
    }
}

// Runs the action once, inside the write of the first matching frame.
void onWrite(SimulatedInstrument& instrument, const std::function<bool(const QCanBusFrame&)>& which,
             const std::function<void()>& action)
{
    // Shared, because std::function may be copied and a flag held by value would then exist once
    // per copy, letting the action run again.
    auto done = std::make_shared<bool>(false);
    instrument.setWriteFailure([done, which, action](const QCanBusFrame& frame) {
        if (!*done && which(frame)) {
            *done = true;
            // The flag is already set at this point, so a frame written from within the action
            // cannot start it anew.
            action();
        }
        return false; // the frame itself is written
    });
}

// The single-byte RStop to all receivers passes too. That does no harm in onWrite, which acts on
// the first match, and that one comes from the task.
bool isTaskFrame(const QCanBusFrame& frame)
{
    return commandIdentifierOf(frame) != 0xFF;
}

// The sequence for a main unit in which all units answer: two frames to the transmitter, one to
// each switch, one to all receivers together and a ping to each of the four. It holds no SMReset;
// that comes only after a unit has failed to answer.
const QString RecoveryFrames = QStringLiteral("TStop TDischarge SReset SReset RStop Ping Ping Ping Ping");

// The recovery sequence's frames as the instrument saw them, by name.
QString recoveryFramesOf(const SimulatedInstrument& instrument)
{
    // Refused or repeated frames are not marked here; three tries simply give the same name three
    // times.
    QStringList names;
    for (const QCanBusFrame& frame : instrument.frameLog().written()) {
        const quint8 code = codeOf(frame);
        // RStop to all receivers has no second byte for the 0xFF mark and is known by its length
        // instead.
        const bool recovery = commandIdentifierOf(frame) == 0xFF
                              || (code == Hardware::Receiver::Command::RStop && frame.payload().size() == 1);
        if (!recovery)
            continue;
        switch (code) {
        case Hardware::Transmitter::Command::TStop: names << "TStop"; break;
        case Hardware::Transmitter::Command::TDischarge: names << "TDischarge"; break;
        case Hardware::Switch::Command::SReset: names << "SReset"; break;
        case Hardware::Receiver::Command::RStop: names << "RStop"; break;
        case Hardware::General::Command::Ping: names << "Ping"; break;
        case Hardware::SupplyManager::Command::SMReset: names << "SMReset"; break;
        // Shown in hexadecimal, so an unexpected code is visible in the failed comparison.
        default: names << QString::number(code, 16);
        }
    }
    return names.join(' ');
}

} // namespace

// Test data columns need these types known to Qt's meta-type system. The macro specialises a
// global template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(QList<Answer>)

class TaskCoreTest : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();

    void cancelDuringATaskRunsTheRecoverySequence();
    void recoveryRefusesTasksWithItsStepText();
    void faultMessageWhileATaskRuns();
    void faultMessageWhileIdle();
    void faultMessageDuringRecovery();
    void deviceErrorWhileIdle();
    void deviceErrorDuringAWrite();
    void findListsEveryUnitOfTheMainUnit();
    void sensorsWhileAnotherTaskRunsComesFromTheCache();
    void frameLogKeepsTheNewest100Records();
    void nonDataFramesOnlyWarn_data();
    void nonDataFramesOnlyWarn();

private:
    static void checkSwitchedOff(ServerBench& bench);
};

// Waits first, because the state of the transmitter is final only when the recovery is through. A
// check that fails here leaves this function only: the test counts as failed, but its caller runs
// on.
void TaskCoreTest::checkSwitchedOff(ServerBench& bench)
{
    QVERIFY(bench.waitUntilIdle());
    QVERIFY(bench.instrument().transmitter().stopped());
    QVERIFY(bench.instrument().transmitter().discharged());
}

// A row holds the preparation of the instrument, the bytes sent in one go, the answers in order of
// arrival and whether recovery frames must follow. An invalid task or a missing reply leads to
// recovery, whereas a task turned away because another one runs does not.
void TaskCoreTest::answers_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QList<Answer>>("expected");
    QTest::addColumn<bool>("recovery");

    const Setup none = [](SimulatedInstrument&) {};
    // Keeps the find task waiting for replies, so that a frame sent right behind it meets it
    // running.
    const Setup slowFind = [](SimulatedInstrument& instrument) { silenceAllBut(instrument, {}); };

    QTest::newRow("hub count 1 accepted") << none << hubsFrame(1, 1) << QList<Answer>{{TaskCode::Hubs, 1, {}}} << false;
    QTest::newRow("hub count 0 refused")
        << none << hubsFrame(2, 0)
        << QList<Answer>{{TaskCode::Error, 2,
                          "Invalid task\nHubsThread::validateTask, hubs == 0, 0 == hubs || hubs > Hardware::Hubs::Max"}}
        << true;
    QTest::newRow("hub count 2 refused")
        << none << hubsFrame(3, 2)
        << QList<Answer>{{TaskCode::Error, 3,
                          "Invalid task\nHubsThread::validateTask, hubs == 2, 0 == hubs || hubs > Hardware::Hubs::Max"}}
        << true;
    QTest::newRow("find on a hub not in use")
        << none << findFrame(4, 1)
        << QList<Answer>{{TaskCode::Error, 4, "Invalid task\nFindThread::validateTask, hub == 1, !Assistant::validateHub(hub)"}}
        << true;
    QTest::newRow("cancel while idle") << none << frameOf<CancelTask>(5) << QList<Answer>{{TaskCode::Cancel, 5, {}}}
                                       << false;
    QTest::newRow("cancel during a task: only the cancel is answered")
        << slowFind << findFrame(6) + frameOf<CancelTask>(7) << QList<Answer>{{TaskCode::Cancel, 7, {}}} << true;
    // The refusal arrives first: task 9 is turned away at once, while find 8 runs on undisturbed
    // and is answered at its regular end.
    QTest::newRow("another task while one runs")
        << slowFind << findFrame(8) + hubsFrame(9, 1)
        << QList<Answer>{{TaskCode::Error, 9,
                          "Running another task\nCore::performTask, taskCode == 197, m_minorThread == false, "
                          "m_usualThread != nullptr"},
                         {TaskCode::Find, 8, {}}}
        << false;
    // A running sensor status gives way to the next task instead of causing a refusal. The
    // displaced task 10 gets no answer at all, and no recovery follows.
    QTest::newRow("sensor status displaced by a newer one")
        << none << frameOf<SensorsTask>(10) + frameOf<SensorsTask>(11) << QList<Answer>{{TaskCode::Sensors, 11, {}}}
        << false;
    QTest::newRow("sensor status displaced by another task")
        << none << frameOf<SensorsTask>(12) + hubsFrame(13, 1) << QList<Answer>{{TaskCode::Hubs, 13, {}}} << false;
    QTest::newRow("find: a unit answers its ping but not the firmware query")
        << Setup([](SimulatedInstrument& instrument) {
               // Unit 1 still answers its ping, so it counts as present and the query that follows
               // has to be answered. The text ends with the start of a frame record, here for
               // frame identifier 1.
               instrument.setReaction(0, 1, Hardware::General::Command::Firmware, SimulatedReaction::silent());
           })
        << findFrame(14)
        << QList<Answer>{{TaskCode::Error, 14,
                          "Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[0x00000001|0x0e."}}
        << true;
    // A supply manager that answers nothing is no error and leaves the report empty. The next row
    // silences just one of its commands, and that does fail the task.
    QTest::newRow("sensor status: supply manager silent gives an empty report")
        << Setup([](SimulatedInstrument& instrument) { instrument.setReaction(0, 0, SimulatedReaction::silent()); })
        << frameOf<SensorsTask>(15) << QList<Answer>{{TaskCode::Sensors, 15, {}}} << false;
    QTest::newRow("sensor status: internal supply voltage missing")
        << Setup([](SimulatedInstrument& instrument) {
               instrument.setReaction(0, 0, Hardware::SupplyManager::Command::SMInt, SimulatedReaction::silent());
           })
        << frameOf<SensorsTask>(16)
        << QList<Answer>{{TaskCode::Error, 16,
                          "Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[0x00000000|0x1e."}}
        << true;
    QTest::newRow("SMOff of an electrode hub during a task is no fault")
        << Setup([](SimulatedInstrument& instrument) {
               // Frame identifier 100 is unit 0 of hub 1. The frame arrives during the first write
               // of the find, which must still run to its end and be answered.
               SimulatedInstrument* device = &instrument;
               onWrite(instrument, isTaskFrame,
                       [device] { device->injectFrame(QCanBusFrame(100, QByteArray::fromHex("1c00"))); });
           })
        << findFrame(17) << QList<Answer>{{TaskCode::Find, 17, {}}} << false;
    QTest::newRow("fault message during a task: the text ends with the context note")
        << Setup([](SimulatedInstrument& instrument) {
               SimulatedInstrument* device = &instrument;
               // Set after the task thread cleared the note at its start.
               onWrite(instrument, isTaskFrame, [device] {
                   // Has to come before the fault, whose error text takes the note as its last
                   // line.
                   NoteBook::instance()->setNote(QStringLiteral("A - B: 0:3 - 0:7"));
                   device->injectTransmitterOff(Hardware::Transmitter::Fail::ShortCircuit);
               });
           })
        << findFrame(18)
        << QList<Answer>{{TaskCode::Error, 18,
                          "Transmitter detected short circuit\n"
                          "Crash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\nA - B: 0:3 - 0:7"}}
        << true;
}

void TaskCoreTest::answers()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, frames);
    QFETCH(QList<Answer>, expected);
    QFETCH(bool, recovery);

    ServerBench bench;
    QVERIFY(bench.start());
    // Done before anything is sent, so the first frame of the task already meets the changed
    // reactions.
    setup(bench.instrument());
    bench.client().sendRaw(frames);
    // Waiting for the count catches a missing answer, the quiet spell after it an additional one.
    QVERIFY(bench.client().waitForFrames(expected.size()));
    QVERIFY(bench.client().staysQuiet(200));
    QCOMPARE(bench.client().frames().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const ReceivedFrame& frame = bench.client().frames().at(i);
        QCOMPARE(int(frame.code), expected.at(i).code);
        const ErrorReport prefix = decoded<ErrorReport>(frame); // every body starts with the identifier
        QCOMPARE(prefix.identifier(), expected.at(i).identifier);
        if (frame.code == TaskCode::Error)
            QVERIFY2(prefix.errorString().startsWith(expected.at(i).errorStart), qPrintable(prefix.errorString()));
    }
    bench.client().frames().clear();

    QVERIFY(bench.waitUntilIdle());
    // Only now, when the recovery is over; earlier, units the row wants silent would begin to
    // answer in the middle of it.
    bench.instrument().clearReactions();
    // Only the presence of recovery frames is compared, because silent units change the sequence
    // from row to row. The tests below check the exact frames.
    QCOMPARE(recoveryFramesOf(bench.instrument()).isEmpty(), !recovery);
    checkSwitchedOff(bench);
}

void TaskCoreTest::cancelDuringATaskRunsTheRecoverySequence()
{
    ServerBench bench;
    QVERIFY(bench.start());
    // Joined in one send, so that the cancel arrives while the find is still running.
    bench.client().sendRaw(findFrame(1) + frameOf<CancelTask>(2));
    QVERIFY(bench.client().waitForFrames(1));
    QCOMPARE(int(bench.client().frames().at(0).code), int(TaskCode::Cancel));
    QVERIFY(bench.waitUntilIdle());
    // The cancelled task's thread never answers.
    QCOMPARE(bench.client().frames().size(), 1);
    QCOMPARE(recoveryFramesOf(bench.instrument()), RecoveryFrames);
    // All units acknowledged their frames, so there was no cause to reset the supply.
    QCOMPARE(bench.instrument().supplyManager(0)->resets(), 0);
    checkSwitchedOff(bench);
}

void TaskCoreTest::recoveryRefusesTasksWithItsStepText()
{
    ServerBench bench;
    QVERIFY(bench.start());
    // The transmitter never acknowledges its stop: three tries, then the main
    // unit's supply is reset, which keeps the sequence busy for seconds.
    bench.instrument().setReaction(0, 1, Hardware::Transmitter::Command::TStop, SimulatedReaction::silent());
    bench.client().sendRaw(findFrame(1) + frameOf<CancelTask>(2));
    QVERIFY(bench.client().waitForFrames(1));
    // Once the reset is written, the sequence holds in its supply step for seconds. The hub task
    // sent next is therefore refused with that step's text and not with an earlier one.
    QTRY_VERIFY_WITH_TIMEOUT(!bench.instrument().frameLog().written(Hardware::SupplyManager::Command::SMReset).isEmpty(),
                             20000);

    HubsTask hubs;
    hubs.setIdentifier(3);
    hubs.setHubs(1);
    ReceivedFrame answer;
    QVERIFY(bench.perform(hubs, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    QCOMPARE(decoded<ErrorReport>(answer).identifier(), 3u);
    QCOMPARE(decoded<ErrorReport>(answer).errorString(),
             QStringLiteral("Running system recovery\nCore::performTask, taskCode == 197, m_crashThread != nullptr\n"
                            "Trying to switch off the supply..."));
    QVERIFY(decoded<ErrorReport>(answer).records().isEmpty());

    QVERIFY(bench.waitUntilIdle());
    bench.instrument().clearReactions();
    // After the third failed stop the sequence goes straight to the reset; discharge, switches and
    // receivers are left out.
    QCOMPARE(recoveryFramesOf(bench.instrument()), QStringLiteral("TStop TStop TStop SMReset"));
    checkSwitchedOff(bench);
}

void TaskCoreTest::faultMessageWhileATaskRuns()
{
    ServerBench bench;
    QVERIFY(bench.start());
    SimulatedInstrument* instrument = &bench.instrument();
    // The fault is delivered before the reply to the task's first frame.
    onWrite(*instrument, isTaskFrame, [instrument] {
        instrument->injectTransmitterOff(Hardware::Transmitter::Fail::HighTemperature);
    });
    bench.client().sendRaw(findFrame(1));
    QVERIFY(bench.client().waitForFrames(1));
    QVERIFY(bench.client().staysQuiet(200));
    QCOMPARE(bench.client().frames().size(), 1);
    const ErrorReport report = decoded<ErrorReport>(bench.client().frames().at(0));
    QCOMPARE(report.identifier(), 1u);
    // The find task cleared the context note, so the text ends with its empty line.
    QCOMPARE(report.errorString(), QStringLiteral("Transmitter detected high temperature\n"
                                                  "Crash::crash, Hardware::Transmitter::Fail::HighTemperature == reason\n"));
    // The report carries the frame log, and the fault message is its last record because the fault
    // ended the task.
    QVERIFY(!report.records().isEmpty());
    QVERIFY(report.records().last().contains(QStringLiteral("TOff")));

    QVERIFY(bench.waitUntilIdle());
    // The action ran once at the first task frame; the recovery's own frames have passed the hook
    // unchanged.
    instrument->clearWriteFailure();
    QCOMPARE(recoveryFramesOf(*instrument), RecoveryFrames);
    checkSwitchedOff(bench);
}

void TaskCoreTest::faultMessageWhileIdle()
{
    ServerBench bench;
    QVERIFY(bench.start());
    bench.instrument().injectSupplyManagerOff(Hardware::SupplyManager::Fail::Current);
    // No answer will come that could be waited for, so the test polls the instrument until the
    // whole sequence has been written.
    QTRY_COMPARE_WITH_TIMEOUT(recoveryFramesOf(bench.instrument()), RecoveryFrames, 20000);
    QVERIFY(bench.client().staysQuiet(200));
    QVERIFY(bench.client().frames().isEmpty());
    checkSwitchedOff(bench);
}

void TaskCoreTest::faultMessageDuringRecovery()
{
    ServerBench bench;
    QVERIFY(bench.start());
    bench.instrument().setReaction(0, 1, Hardware::Transmitter::Command::TStop, SimulatedReaction::silent());
    // The cancel starts the recovery, and the silent TStop stretches it over three tries and a
    // supply reset, which leaves room for the fault to fall into it.
    bench.client().sendRaw(frameOf<SensorsTask>(1) + frameOf<CancelTask>(2));
    QVERIFY(bench.client().waitForFrames(1));
    // The first TStop proves that the sequence has begun. A fault injected earlier could meet the
    // core in another state.
    QTRY_VERIFY_WITH_TIMEOUT(!bench.instrument().frameLog().written(Hardware::Transmitter::Command::TStop).isEmpty(),
                             20000);
    bench.instrument().injectSupplyManagerOff(Hardware::SupplyManager::Fail::Voltage);
    QVERIFY(bench.client().staysQuiet(200));
    // The one answer is that to the cancel; the fault during recovery is not reported.
    QCOMPARE(bench.client().frames().size(), 1);

    QVERIFY(bench.waitUntilIdle());
    bench.instrument().clearReactions();
    // One sequence only: a second one would have stopped the transmitter again.
    QCOMPARE(recoveryFramesOf(bench.instrument()), QStringLiteral("TStop TStop TStop SMReset"));
    checkSwitchedOff(bench);
}

void TaskCoreTest::deviceErrorWhileIdle()
{
    ServerBench bench;
    QVERIFY(bench.start());
    bench.instrument().setError(QStringLiteral("bus off"), QCanBusDevice::ReadError);
    // A fault message from a unit while idle is not reported to the client, but an error of the
    // bus device is.
    QVERIFY(bench.client().waitForFrames(1));
    const ReceivedFrame& frame = bench.client().frames().at(0);
    QCOMPARE(int(frame.code), int(TaskCode::Error));
    // No task was running, so the report goes out under identifier 0.
    QCOMPARE(decoded<ErrorReport>(frame).identifier(), 0u);
    QCOMPARE(decoded<ErrorReport>(frame).errorString(),
             QStringLiteral("Data bus error\nCore::on_errorOccurred, error == bus off"));
    QVERIFY(bench.waitUntilIdle());
    QCOMPARE(recoveryFramesOf(bench.instrument()), RecoveryFrames);
    checkSwitchedOff(bench);
}

void TaskCoreTest::deviceErrorDuringAWrite()
{
    ServerBench bench;
    QVERIFY(bench.start());
    SimulatedInstrument* instrument = &bench.instrument();
    // The error is raised inside the write, yet the write itself succeeds, as onWrite lets the
    // frame pass.
    onWrite(*instrument, isTaskFrame, [instrument] {
        instrument->setError(QStringLiteral("transmit queue full"), QCanBusDevice::WriteError);
    });
    bench.client().sendRaw(findFrame(7));
    QVERIFY(bench.client().waitForFrames(1));
    QVERIFY(bench.client().staysQuiet(200));
    QCOMPARE(bench.client().frames().size(), 1);
    const ErrorReport report = decoded<ErrorReport>(bench.client().frames().at(0));
    // The error is charged to the task that was running, unlike the idle case with its identifier
    // 0.
    QCOMPARE(report.identifier(), 7u);
    QCOMPARE(report.errorString(), QStringLiteral("Data bus error\nCore::on_errorOccurred, error == transmit queue full"));
    // The frame that was being written is in the log.
    QCOMPARE(report.records().size(), 1);
    QVERIFY(report.records().first().contains(QStringLiteral("| o |")));

    QVERIFY(bench.waitUntilIdle());
    instrument->clearWriteFailure();
    QCOMPARE(recoveryFramesOf(*instrument), RecoveryFrames);
    checkSwitchedOff(bench);
}

void TaskCoreTest::findListsEveryUnitOfTheMainUnit()
{
    ServerBench bench;
    QVERIFY(bench.start());
    // Two units answer and six do not. The log then holds eight pings, two replies to them, two
    // firmware queries and two replies to those, the 14 records compared at the end.
    silenceAllBut(bench.instrument(), {0, 1});
    ReceivedFrame answer;
    FindTask task;
    task.setIdentifier(21);
    QVERIFY(bench.perform(task, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Find));
    const FindReport report = decoded<FindReport>(answer);
    const QMap<QString, QPair<bool, unsigned short>> units = report.devicesNamesStatesFirmwares();
    QCOMPARE(units.size(), 8);
    QCOMPARE(units.value(QStringLiteral("[1] Supply manager")),
             qMakePair(true, (unsigned short)SimulatedSupplyManager::DefaultFirmware));
    QCOMPARE(units.value(QStringLiteral("[1] Transmitter")),
             qMakePair(true, (unsigned short)SimulatedTransmitter::DefaultFirmware));
    // The default handed to value() is the opposite of what is expected, so a unit missing from
    // the report fails the check and does not pass for a silent one.
    for (const char* silent : {"[1] Switch #1", "[1] Switch #2", "[1] Output current receiver",
                                  "[1] Input voltage receiver #01", "[1] Input voltage receiver #02",
                                  "[1] Input voltage receiver #03"})
        QCOMPARE(units.value(QString::fromUtf8(silent), qMakePair(true, (unsigned short)1)), qMakePair(false, (unsigned short)0));
    // Every ping and firmware query went out and is logged with its reply.
    QCOMPARE(report.records().size(), 8 + 2 + 2 + 2);
}

void TaskCoreTest::sensorsWhileAnotherTaskRunsComesFromTheCache()
{
    ServerBench bench;
    QVERIFY(bench.start());
    ReceivedFrame answer;
    SensorsTask first;
    first.setIdentifier(1);
    // Reads the values over the bus, as the records in its report show, and so provides what the
    // second status is answered from.
    QVERIFY(bench.perform(first, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Sensors));
    QVERIFY(!decoded<SensorsReport>(answer).records().isEmpty());
    const QMap<unsigned char, SensorsData> read = decoded<SensorsReport>(answer).hubsSensorsData();
    QCOMPARE(read.value(0).internalSupplyVoltage(), float(SimulatedSupplyManager::DefaultInternalSupplyVoltage));

    // From here on no unit answers, so the voltage in the second status cannot have been read
    // anew. It also keeps the find running while that status is asked for.
    silenceAllBut(bench.instrument(), {});
    bench.client().sendRaw(findFrame(2) + frameOf<SensorsTask>(3));
    QVERIFY(bench.client().waitForFrames(2));
    // The cached status overtakes the find, whose answer comes second.
    const ReceivedFrame cached = bench.client().frames().at(0);
    QCOMPARE(int(cached.code), int(TaskCode::Sensors));
    const SensorsReport report = decoded<SensorsReport>(cached);
    QCOMPARE(report.identifier(), 3u);
    // No frames were exchanged for this answer, so it has no records, unlike the first one.
    QVERIFY(report.records().isEmpty());
    QCOMPARE(report.hubsSensorsData().value(0).internalSupplyVoltage(), read.value(0).internalSupplyVoltage());
    QCOMPARE(report.hubsSensorsData().value(0).sensors(), read.value(0).sensors());
    QCOMPARE(int(bench.client().frames().at(1).code), int(TaskCode::Find));
}

void TaskCoreTest::frameLogKeepsTheNewest100Records()
{
    ServerBench bench;
    QVERIFY(bench.start());
    QVector<QCanBusFrame> frames;
    // The second byte numbers the frames, which tells the records apart later. Of numbers 0 to 149
    // the first 50 must be gone, so the log begins with 50 (0x32) and ends with 149 (0x95).
    for (int i = 0; i < 150; ++i)
        frames.append(QCanBusFrame(50, QByteArray::fromHex("77") + QByteArray(1, char(i))));
    bench.instrument().injectFrames(frames);
    QTRY_COMPARE_WITH_TIMEOUT(bench.instrument().frameLog().delivered().size(), 150, 10000);
    // The count above is kept by the instrument; the short wait gives the server time to take in
    // the last frames too.
    QTest::qWait(50);
    // The log is not open to the client directly. A device error brings it out, since its report
    // carries the records.
    bench.instrument().setError(QStringLiteral("bus off"), QCanBusDevice::ReadError);
    QVERIFY(bench.client().waitForFrames(1));
    const QStringList records = decoded<ErrorReport>(bench.client().frames().at(0)).records();
    QCOMPARE(records.size(), 100);
    QVERIFY2(records.first().endsWith(QStringLiteral("| 0x77       | -    | 0x32 ")), qPrintable(records.first()));
    QVERIFY2(records.last().endsWith(QStringLiteral("| 0x77       | -    | 0x95 ")), qPrintable(records.last()));
    QVERIFY(bench.waitUntilIdle());
}

void TaskCoreTest::nonDataFramesOnlyWarn_data()
{
    QTest::addColumn<int>("frameType");
    QTest::addColumn<QString>("flags");
    QTest::newRow("remote request") << int(QCanBusFrame::RemoteRequestFrame) << QStringLiteral("QFlags()");
    // The values of ControllerError and BusOffError, which the test sets on the frame. A remote
    // request has no error set, so its flags are empty.
    QTest::newRow("error frame") << int(QCanBusFrame::ErrorFrame) << QStringLiteral("QFlags(0x4|0x40)");
}

void TaskCoreTest::nonDataFramesOnlyWarn()
{
    QFETCH(int, frameType);
    QFETCH(QString, flags);

    ServerBench bench;
    QVERIFY(bench.start());
    QCanBusFrame frame(1, QByteArray());
    frame.setFrameType(QCanBusFrame::FrameType(frameType));
    if (frameType == QCanBusFrame::ErrorFrame)
        frame.setError(QCanBusFrame::ControllerError | QCanBusFrame::BusOffError);
    // Two warnings are expected for one frame, the type and then the error flags. Both have to be
    // announced before the frame is injected.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Core::on_framesReceived, frameType == %1, "
                                                                 "frameType != QCanBusFrame::DataFrame")
                                                      .arg(frameType)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(flags));
    bench.instrument().injectFrame(frame);
    // Makes sure the frame has been delivered; otherwise the silence checked next would prove
    // nothing.
    QTRY_COMPARE_WITH_TIMEOUT(bench.instrument().frameLog().delivered().size(), 1, 10000);
    QVERIFY(bench.client().staysQuiet(200));
    // Neither logged nor a fault: no recovery and nothing for the client.
    QVERIFY(recoveryFramesOf(bench.instrument()).isEmpty());
    QVERIFY(bench.client().frames().isEmpty());
}

QTEST_GUILESS_MAIN(TaskCoreTest)
#include "tst_taskcore.moc"
