/*
 * Runs one task against the server through a client, spoils it with the plan's fault at the
 * planned moment and then judges what came back. run() resets the simulated instrument, installs a
 * hook that sees each written frame, sends the task and waits for the answer that ends it. After
 * that come the probe task, the wait for threads, the check of the answers and the check of the
 * units, in this order, and the first failure skips the rest. Window is the state that the hook,
 * the timers and the checks share. Received frames stay in their clients, so a dropped client is
 * kept alive until the next run.
 */
#include "CampaignRun.h"

#include "CampaignBusLog.h"
#include "ProcessCounts.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "messages/CancelTask.h"
#include "messages/ErrorReport.h"
#include "messages/HubsTask.h"
#include "messages/Task.h"
#include "messages/TaskCode.h"
#include "model/Errors.h"
#include "model/Hardware.h"
#include "server/Server.h"
#include "support/ChannelClient.h"
#include "support/FieldBench.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Generous bounds: only a server that hangs misses them, also under a
// sanitizer on a loaded machine.
constexpr int AnswerTimeout = 60000;
// The longest recovery (a unit that stays silent, then the supply reset and
// its 5 s wait) and the task it follows.
constexpr int AcceptTimeout = 60000;
// A disposed thread ends once its pending wait is over: milliseconds.
constexpr int ThreadTimeout = 10000;

// Both texts come back inside the server's error reports, where checkAnswers() compares them
// whole. They differ so that a report shows which of the two device errors it belongs to.
const QString DeviceErrorText = QStringLiteral("campaign device error");
const QString WriteErrorText = QStringLiteral("campaign write error");

// An empty payload gives 0, because at(0) must not be called on an empty array.
quint8 codeOf(const QCanBusFrame& frame)
{
    return frame.payload().isEmpty() ? 0 : quint8(frame.payload().at(0));
}

// Reads the body as an error report, so callers establish with isError() first that the frame is
// one.
QString errorTextOf(const ReceivedFrame& frame)
{
    ErrorReport report;
    report.fromByteArray(frame.body);
    return report.errorString();
}

bool isError(const ReceivedFrame& frame)
{
    return frame.code == TaskCode::Error;
}

// The newline belongs to the match: a title that is merely the beginning of a longer title does
// not count, nor does a report without a second line. The code is tested first, so no other body
// is parsed as an error report.
bool startsWith(const ReceivedFrame& frame, const QString& title)
{
    return isError(frame) && errorTextOf(frame).startsWith(title + QLatin1Char('\n'));
}

bool isDataBusError(const ReceivedFrame& frame)
{
    return startsWith(frame, Hardware::ServerSide::Error::DataBusError());
}

// The cases must stay in step with FaultPlan::isReplyFault(). A fault listed there but not here
// would end in the default, a correct answer, and the run would count a fault that never disturbed
// anything.
SimulatedReaction reactionOf(const FaultPlan& plan)
{
    using Fault = FaultPlan::Fault;
    switch (plan.fault) {
    case Fault::SilentUnit: return SimulatedReaction::silent();
    case Fault::LateUnit: return SimulatedReaction::late(plan.amount);
    case Fault::WrongCommandIdentifier: return SimulatedReaction::wrongCommandIdentifier();
    case Fault::WrongMessageCode: return SimulatedReaction::wrongMessageCode();
    case Fault::OneByteTooMany: return SimulatedReaction::oneByteTooMany();
    case Fault::OneByteTooFew: return SimulatedReaction::oneByteTooFew();
    case Fault::Duplicate: return SimulatedReaction::duplicate();
    default: return SimulatedReaction::answer();
    }
}

// The first two lines a fault message's error report must open with: its
// title (either title for a short circuit, which depends on the last voltage
// index set) and its diagnostic line.
QStringList faultTexts(const FaultPlan& plan)
{
    using namespace Hardware::ServerSide::Error;
    using Fault = FaultPlan::Fault;
    const QString unknown = QStringLiteral("Crash::crash, hardwareIdentifier == 0x%1, messageCode == 0x%2, reason == 0x%3");
    // Two digits with a leading zero, so 7 becomes "07".
    auto hex = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')); };
    // Comes before the reasons are looked at, because this fault carries none and plan.reason is
    // not drawn for it. The unit alone decides the message code in the text.
    if (plan.fault == Fault::FaultWithoutReason)
        return {UnknownError() + QStringLiteral("\nCrash::crash, hardwareIdentifier == 0x%1, messageCode == 0x%2, payloadSize == 1")
                                     .arg(hex(plan.unit), plan.unit == 0 ? QStringLiteral("1c") : QStringLiteral("2a"))};
    // The same reason number means something else for each sender, so the supply manager's reasons
    // are handled apart from the transmitter's below. Reason 7 ends in the default and gives
    // "hardwareIdentifier == 0x00, messageCode == 0x1c, reason == 0x07".
    if (plan.fault == Fault::SupplyManagerOff) {
        switch (plan.reason) {
        case 0: return {SupplyManagerDetectedInvalidExternalSupplyVoltage() + "\nCrash::crash, Hardware::SupplyManager::Fail::Voltage == reason"};
        case 1: return {SupplyManagerDetectedHighOutputCurrent() + "\nCrash::crash, Hardware::SupplyManager::Fail::Current == reason"};
        default: return {UnknownError() + "\n" + unknown.arg(hex(0), QStringLiteral("1c"), hex(plan.reason))};
        }
    }
    switch (plan.reason) {
    case 0: return {TransmitterDetectedHighTemperature() + "\nCrash::crash, Hardware::Transmitter::Fail::HighTemperature == reason"};
    case 1: return {TransmitterDetectedLongPulse() + "\nCrash::crash, Hardware::Transmitter::Fail::LongPulse == reason"};
    // Two entries are alternatives: the check is content when the report opens with either of
    // them.
    case 2: return {TransmitterDetectedShortCircuit() + "\nCrash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason",
                    TooHighOutputPower() + "\nCrash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason"};
    case 3: return {TransmitterDetectedDischargerFailure() + "\nCrash::crash, Hardware::Transmitter::Fail::DischargerFailure == reason"};
    default: return {UnknownError() + "\n" + unknown.arg(hex(1), QStringLiteral("2a"), hex(plan.reason))};
    }
}

} // namespace

// One task with its fault: what was sent and what has happened so far.
struct CampaignRun::Window
{
    int number = 0;
    FaultPlan plan;
    // Identifiers by which checkAnswers() assigns each answer; a displacer of 0 means that the run
    // has none.
    quint32 task = 0;
    quint32 cancel = 0;
    quint32 displacer = 0;
    quint8 taskCode = 0;
    quint8 displacerCode = 0;
    // Frames written before the recovery began, the first one being 1, to be compared with
    // plan.write.
    int taskWrites = 0;
    // A planned fault need not happen: a task with two writes never reaches a fault planned at the
    // third. The checks therefore go by the flags below and not by the plan alone.
    bool fired = false;
    bool delayStarted = false;
    // Set by the first recovery frame and never taken back during the run; from then on writes
    // neither count nor trigger anything.
    bool recoveryBegan = false;
    bool cancelSent = false;
    bool displacerSent = false;
    bool clientDropped = false;
    // The client is gone and run() has to connect a new one before the probe can be sent.
    bool reconnectPending = false;
    // Allows the single data bus error report that checkAnswers() would otherwise reject.
    bool deviceErrorRaised = false;
    // The task has ended: nothing more is done to it.
    bool over = false;
    // Probes answered while the server was still busy.
    QList<quint32> probes;
    // The probe accepted before this task. A data bus error may still be reported under its
    // identifier.
    quint32 previousProbe = 0;
};

// Starts with the bench's own client, which is borrowed. Clients made later belong to this object.
CampaignRun::CampaignRun(FieldBench& bench)
    : m_bench(bench)
    , m_client(&bench.client())
{
}

// Defined here because the header only declares ChannelClient, and the unique pointers need the
// complete type to delete it.
CampaignRun::~CampaignRun() = default;

// Takes the baseline for waitForThreads(). Without it, or when the task fails, m_idleThreads stays
// at -1 and only the server's thread objects are checked.
bool CampaignRun::noteIdleThreads()
{
    // One task first: a sanitizer's runtime starts a thread of its own
    // with the first thread of the program.
    HubsTask warmUp;
    warmUp.setIdentifier(++m_probeIdentifier);
    warmUp.setHubs(1);
    ReceivedFrame answer;
    if (!m_bench.perform(warmUp, &answer))
        return false;
    QElapsedTimer clock;
    clock.start();
    // The task's own thread must not end up in the baseline, or one thread left behind by a later
    // task would go unnoticed. qWait() keeps the event loop running meanwhile.
    while (!m_bench.server().findChildren<QThread*>().isEmpty() && clock.elapsed() < ThreadTimeout)
        QTest::qWait(2);
    QTest::qWait(50);
    m_idleThreads = ProcessCounts::threads();
    return true;
}

// Assigning m_ownClient destroys the client it held, to which m_windowClients may still point. A
// client in use must therefore be moved to m_dropped first, as dropClient() does.
void CampaignRun::connectClient()
{
    m_ownClient = std::make_unique<ChannelClient>();
    m_ownClient->connectTo(m_bench.server().serverPort());
    m_client = m_ownClient.get();
    m_windowClients.push_back(m_client);
}

// Ends the current connection, either at once with abort(), which discards unsent data, or with an
// orderly close that still writes it. Without a reconnect m_client is null until run() connects
// again, so nothing may be sent in between.
void CampaignRun::dropClient(Window& window, bool reconnect)
{
    window.clientDropped = true;
    if (window.plan.abort)
        m_client->socket().abort();
    else
        m_client->socket().disconnectFromHost();
    // Kept instead of deleted, since answers() still reads its frames. The bench's client is not
    // owned here and simply stops being used.
    if (m_ownClient)
        m_dropped.push_back(std::move(m_ownClient));
    m_client = nullptr;
        if (reconnect)
        connectClient();
    else
        window.reconnectPending = true;
}

// Joins the frames of all clients of this run, so that a check sees one sequence even when the
// client was replaced halfway.
QList<ReceivedFrame> CampaignRun::answers() const
{
    // Oldest first: a dropped client got its frames before the newer one.
    QList<ReceivedFrame> frames;
    for (ChannelClient* client : m_windowClients)
        frames += client->frames();
    return frames;
}

// The identifier after the task's must be free, because a cancel uses it. `displacer` may be null
// unless the plan's fault is a displacing task, in which case it is dereferenced when the fault
// fires.
QString CampaignRun::run(int number, const FaultPlan& plan, const Task& task, const Task* displacer)
{
    using Fault = FaultPlan::Fault;
    using Moment = FaultPlan::Moment;

    SimulatedInstrument& instrument = m_bench.instrument();
    // Each run starts from a plain instrument. The sample surplus in particular is not taken back
    // at the end of a run, so it has to be reset here.
    TaskMix::restoreSettings();
    instrument.clearReactions();
    instrument.clearWriteFailure();
    for (SimulatedReceiver* receiver : instrument.receivers())
        receiver->setSampleSurplus(0);
    // CampaignBusLog later judges the whole log, so frames of the previous task would look like
    // this task's writes or its recovery.
    instrument.frameLog().clear();
    // These pointers may refer to clients in m_dropped, so both lists are emptied together.
    m_windowClients.clear();
    m_dropped.clear();
    if (m_client == nullptr)
        connectClient();
    else
        m_windowClients.push_back(m_client);
    m_client->frames().clear();

    Window window;
    window.number = number;
    window.plan = plan;
    window.task = task.identifier();
    window.taskCode = quint8(task.code());
    // A task 0x10 is cancelled with 0x11.
    window.cancel = window.task + 1;
    // Read now, because waitUntilAccepted() overwrites m_lastProbe with this run's probe.
    window.previousProbe = m_lastProbe;
    if (displacer != nullptr) {
        window.displacer = displacer->identifier();
        window.displacerCode = quint8(displacer->code());
    }

    // Everything scheduled for this task dies with it.
    auto context = std::make_unique<QObject>();
    // Context object of the timers below: destroying it discards those still pending. Their
    // lambdas refer to `window`, and as the context is declared after it, it also goes first on an
    // early return.
    QObject* scope = context.get();

    // The fault itself; `frame` is the one being written at that moment, if any.
    auto fire = [this, &window, &instrument, &plan, displacer, scope](const QCanBusFrame* frame) {
        // A fault that comes due after the end is dropped and does not count as fired.
        if (window.over)
            return;
        window.fired = true;
        // A frame to unit 5 makes unit 5 answer wrongly to that frame's code. Without a frame, or
        // with one addressed above 7, the plan's unit is taken instead.
        if (plan.isReplyFault()) {
            // At a write, the reply to that very frame goes wrong.
            if (frame != nullptr && frame->frameId() <= 7)
                instrument.setReaction(0, quint8(frame->frameId()), codeOf(*frame), reactionOf(plan));
            else
                instrument.setReaction(0, plan.unit, reactionOf(plan));
            return;
        }
        // A failed write needs nothing here, as the hook's return value makes it fail. The device
        // error at a write is also raised by the hook's result and only leaves its mark.
        switch (plan.fault) {
        case Fault::SampleSurplus: instrument.receiver(plan.unit)->setSampleSurplus(plan.amount); break;
        // A shortfall is a negative surplus: an amount of 2 sets -2.
        case Fault::SampleShortfall: instrument.receiver(plan.unit)->setSampleSurplus(-plan.amount); break;
        case Fault::TransmitterOff: instrument.injectTransmitterOff(plan.reason); break;
        case Fault::SupplyManagerOff: instrument.injectSupplyManagerOff(plan.reason); break;
        // The payload is the message code alone, which is why faultTexts() expects "payloadSize ==
        // 1".
        case Fault::FaultWithoutReason:
            instrument.injectFrame(QCanBusFrame(plan.unit, QByteArray(1, char(plan.unit == 0 ? Hardware::SupplyManager::Message::SMOff
                                                                                            : Hardware::Transmitter::Message::TOff))));
            break;
        case Fault::ElectrodeHubSupplyOff:
            instrument.injectFrame(QCanBusFrame(100, QByteArray::fromHex("1c00")));
            break;
        case Fault::DeviceError:
            window.deviceErrorRaised = true;
            instrument.setError(DeviceErrorText, QCanBusDevice::ReadError);
            break;
        case Fault::DeviceErrorAtWrite: window.deviceErrorRaised = true; break;
        case Fault::Cancel: {
            CancelTask cancel;
            cancel.setIdentifier(window.cancel);
            m_client->send(cancel);
            window.cancelSent = true;
            break;
        }
        case Fault::DisplacingTask:
            m_client->send(*displacer);
            window.displacerSent = true;
            break;
        case Fault::ClientGone:
        case Fault::ClientReplaced:
            // Not inside a write: the server's socket lives on this thread.
            QTimer::singleShot(0, scope, [this, &window, &plan] { dropClient(window, plan.fault == Fault::ClientReplaced); });
            break;
        default: break;
        }
    };
    // Starts the countdown once, at whichever comes first: the task's first write, or its answer
    // if it wrote nothing. Later calls return at the guard, so calling it on every write is
    // harmless.
    auto startDelay = [&window, &plan, scope, fire] {
        if (window.delayStarted || plan.moment != Moment::AfterDelay)
            return;
        window.delayStarted = true;
        QTimer::singleShot(plan.delay, scope, [fire] { fire(nullptr); });
    };

    // For these two faults the write that triggers the fault fails as well; for the others it goes
    // through.
    const bool failsWrite = plan.fault == Fault::FailedWrite || plan.fault == Fault::DeviceErrorAtWrite;
    // The hook sees each frame as it is written and returns true to make that write fail. It also
    // serves as the run's clock, since it counts the writes and starts the delay.
    instrument.setWriteFailure(
        [&window, &instrument, &plan, fire, startDelay, failsWrite](const QCanBusFrame& frame) {
            if (CampaignBusLog::isRecoveryFrame(frame)) {
                // Unless the plan says otherwise, the units answer properly again from the first
                // recovery frame on, so the recovery itself is not disturbed.
                if (!window.recoveryBegan && plan.isReplyFault() && !plan.lastsIntoRecovery)
                    instrument.clearReactions();
                window.recoveryBegan = true;
                return false;
            }
            // Frames of a displacing task after a recovery, or of the probe after the end, must
            // not move the count or trigger the fault.
            if (window.recoveryBegan || window.over)
                return false;
            ++window.taskWrites;
            startDelay();
            // With plan.write at 3 the first two frames pass and the third one fires. `fired`
            // keeps the fault from happening twice.
            if (plan.moment == Moment::AtWrite && window.taskWrites == plan.write && !window.fired) {
                fire(&frame);
                return failsWrite;
            }
            return false;
        },
        plan.fault == Fault::DeviceErrorAtWrite ? QCanBusDevice::WriteError : QCanBusDevice::NoError, WriteErrorText);

    // Before the task is sent, so that even its first frame meets the fault.
    if (plan.moment == Moment::AtStart && plan.fault != Fault::None)
        fire(nullptr);

    // The same bytes go out whole or in pieces, so the server must put the frame together either
    // way.
    const QByteArray bytes = ChannelClient::frameFor(task);
    if (plan.pieces.isEmpty()) {
        m_client->sendRaw(bytes);
    } else {
        int at = 0;
        // The pieces have to add up to the frame's size, or the server would wait for the rest.
        // Pieces of 8, 10 and 2 bytes start at 0, 8 and 18.
        for (int piece : plan.pieces) {
            m_client->sendRaw(bytes.mid(at, piece));
            at += piece;
            if (plan.pieceGap > 0)
                QTest::qWait(plan.pieceGap);
        }
    }

    // Searches the frames of dropped clients too.
    auto has = [this](quint32 identifier) {
        for (const ReceivedFrame& frame : answers()) {
            if (frame.identifier() == identifier)
                return true;
        }
        return false;
    };
    // Decides which answer ends the run. Once a cancel or a displacing task was sent, its answer
    // counts and not the task's, which may come earlier or not at all. A dropped client has
    // nothing to wait for.
    auto done = [&] {
        if (window.cancelSent)
            return has(window.cancel);
        if (window.displacerSent)
            return has(window.displacer);
        if (window.clientDropped)
            return true;
        if (!has(window.task))
            return false;
        // A task without frames: its delayed fault comes after it.
        startDelay();
        // A started delay keeps the run open until its fault has fired. If the answer comes after
        // 20 ms and a cancel is due after 100 ms, the loop goes on, and once the cancel is sent it
        // waits for the cancel's answer.
        return !window.delayStarted || window.fired;
    };
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Leaves without the checks and without count(), so such a run does not appear in the
        // tally.
        if (clock.elapsed() > AnswerTimeout)
            return QStringLiteral("no answer within %1 s").arg(AnswerTimeout / 1000);
        QTest::qWait(1);
    }
    // Set before the probe is sent, because the probe's writes pass through the same hook.
    window.over = true;
    // An amount of 1 to 3 keeps the client away for 50 to 150 ms.
    if (window.reconnectPending) {
        // Gone for a while: what the server answers meanwhile is lost.
        QTest::qWait(plan.amount * 50);
        connectClient();
    }

    // The order matters: an accepted probe shows that the server is done with the task and its
    // recovery, and once the threads have ended nobody writes for the old task any more. Only then
    // are the answers and the state of the units final.
    QString failure = waitUntilAccepted(window);
    if (failure.isEmpty())
        failure = waitForThreads();
    if (failure.isEmpty())
        failure = checkAnswers(window);
    if (failure.isEmpty())
        failure = checkUnits(window);
    // Counts failed runs as well, as long as the task was ended by an answer or a drop.
    count(window);
    context.reset();
    if (!failure.isEmpty()) {
        // Lists the answers in the order of arrival, probes included, with identifiers in
        // hexadecimal like the three named after them.
        QStringList received;
        for (const ReceivedFrame& frame : answers())
            received << QStringLiteral("%1 for %2").arg(frame.code).arg(frame.identifier(), 0, 16);
        failure += QStringLiteral("\n  answers in order: %1 (task %2, cancel %3, displacer %4)")
                       .arg(received.join(QStringLiteral(", ")))
                       .arg(window.task, 0, 16)
                       .arg(window.cancel, 0, 16)
                       .arg(window.displacer, 0, 16);
    }
    instrument.clearWriteFailure();
    instrument.clearReactions();
    return failure;
}

// One task can add to both kinds of reports, for instance when a data bus error is reported in
// addition to its own result. It is unanswered only when no frame at all carries its identifier.
void CampaignRun::count(const Window& window)
{
    m_tally.faultsFired += window.fired ? 1 : 0;
    m_tally.recoveries += CampaignBusLog(m_bench.instrument().frameLog().written()).recoveryRan() ? 1 : 0;
    bool answered = false;
    for (const ReceivedFrame& frame : answers()) {
        if (frame.identifier() != window.task)
            continue;
        answered = true;
        ++(isError(frame) ? m_tally.errorReports : m_tally.reports);
    }
    m_tally.unanswered += answered ? 0 : 1;
}

// Sends one probe after another until the server carries one out. A refusal because of a recovery
// or another task leads to the next probe, while any other answer is a failure.
QString CampaignRun::waitUntilAccepted(Window& window)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < AcceptTimeout) {
        HubsTask probe;
        probe.setIdentifier(++m_probeIdentifier);
        probe.setHubs(1);
        // Noted before sending, so that checkAnswers() can pass over the answers to all probes,
        // the refused ones included.
        window.probes.append(probe.identifier());
        m_client->send(probe);
        QElapsedTimer wait;
        wait.start();
        while (true) {
            // The current client is enough here, because the probe was sent through it.
            const QList<ReceivedFrame>& frames = m_client->frames();
            auto answer = std::find_if(frames.cbegin(), frames.cend(),
                                       [&probe](const ReceivedFrame& frame) { return frame.identifier() == probe.identifier(); });
            if (answer != frames.cend()) {
                if (answer->code == TaskCode::Hubs) {
                    // The next run needs it to recognise a data bus error reported under this
                    // identifier.
                    m_lastProbe = probe.identifier();
                    return QString();
                }
                if (!startsWith(*answer, Hardware::ServerSide::Error::RunningSystemRecovery())
                    && !startsWith(*answer, Hardware::ServerSide::Error::RunningAnotherTask()))
                    return QStringLiteral("the probe task was answered with code %1: %2")
                        .arg(answer->code)
                        .arg(isError(*answer) ? errorTextOf(*answer) : QString());
                break;
            }
            // Each probe has its own limit, and the outer limit is only looked at between probes.
            // A probe sent after 59 s may therefore wait another 60 s.
            if (wait.elapsed() > AnswerTimeout)
                return QStringLiteral("the probe task got no answer");
            QTest::qWait(1);
        }
        QTest::qWait(5);
    }
    return QStringLiteral("the server accepted no task within %1 s").arg(AcceptTimeout / 1000);
}

// Waits until the server holds no thread object and the process has no more threads than when
// idle. The second count also catches a thread whose object is already gone.
QString CampaignRun::waitForThreads()
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const int objects = m_bench.server().findChildren<QThread*>().size();
        const int threads = ProcessCounts::threads();
        // With 5 threads when idle, 5 or fewer pass and 6 keep waiting. A baseline of -1 turns
        // this part off.
        if (objects == 0 && (m_idleThreads < 0 || threads <= m_idleThreads))
            return QString();
        // Looked at after the condition, so a state reached just at the limit still passes.
        if (clock.elapsed() > ThreadTimeout)
            return QStringLiteral("%1 thread objects and %2 threads (%3 when idle) are left %4 s after the server "
                                  "accepted the next task")
                .arg(objects)
                .arg(threads)
                .arg(m_idleThreads)
                .arg(ThreadTimeout / 1000);
        QTest::qWait(2);
    }
}

// First assigns each frame to the task, the displacer, the cancel or a probe and rejects
// strangers, then judges the task's answers one by one, and last their number. The permitted
// number depends on the fault, and on whether it really happened.
QString CampaignRun::checkAnswers(const Window& window) const
{
    using Fault = FaultPlan::Fault;
    const FaultPlan& plan = window.plan;
    const CampaignBusLog bus(m_bench.instrument().frameLog().written());

    QList<ReceivedFrame> task;
    QList<ReceivedFrame> displacer;
    int cancels = 0;
    int busErrors = 0;
    int taskAnswersAfterCancel = 0;
    for (const ReceivedFrame& frame : answers()) {
        // Tested before the probes are skipped, so their frames must have a valid digest too.
        if (!frame.digestValid)
            return QStringLiteral("a frame with a wrong digest arrived");
        const quint32 identifier = frame.identifier();
        if (window.probes.contains(identifier))
            continue;
        // Only a device error raised in this run may be reported, and with its exact text. The
        // report is counted here and then still assigned by its identifier below.
        if (isDataBusError(frame)) {
            const QString expected = plan.fault == Fault::DeviceErrorAtWrite ? WriteErrorText : DeviceErrorText;
            if (!window.deviceErrorRaised || errorTextOf(frame) != Hardware::ServerSide::Error::DataBusError()
                                                                     + QStringLiteral("\nCore::on_errorOccurred, error == ")
                                                                     + expected)
                return QStringLiteral("unexpected error report: %1").arg(errorTextOf(frame));
            ++busErrors;
        }
        // Frames come in the order of arrival, so a cancel already counted means that this answer
        // came after it. In the last branch, a data bus error under the previous probe's
        // identifier is the one exception among unknown identifiers.
        if (identifier == window.task) {
            task.append(frame);
            if (cancels > 0)
                ++taskAnswersAfterCancel;
        } else if (window.displacer != 0 && identifier == window.displacer) {
            displacer.append(frame);
        } else if (window.cancelSent && identifier == window.cancel) {
            if (frame.code != TaskCode::Cancel)
                return QStringLiteral("the cancel was answered with code %1").arg(frame.code);
            ++cancels;
        } else if (!(isDataBusError(frame) && identifier == window.previousProbe)) {
            return QStringLiteral("an answer with the unknown identifier %1 (code %2)").arg(identifier, 0, 16).arg(frame.code);
        }
    }
    // The device error is raised once per run, so a second report is a repetition, whatever
    // identifiers the two carry.
    if (busErrors > 1)
        return QStringLiteral("%1 error reports for one device error").arg(busErrors);

    // Answers apart from data bus errors, which can come on top of the task's own answer.
    int taskOwn = 0;
    for (const ReceivedFrame& frame : task) {
        if (frame.code != window.taskCode && frame.code != TaskCode::Error)
            return QStringLiteral("the task was answered with code %1").arg(frame.code);
        if (!isDataBusError(frame))
            ++taskOwn;
        // A passed run ends with an accepted probe, so the server was free when this task arrived
        // and had no ground to refuse it.
        if (startsWith(frame, Hardware::ServerSide::Error::RunningSystemRecovery())
            || startsWith(frame, Hardware::ServerSide::Error::RunningAnotherTask()))
            return QStringLiteral("the task was refused: %1").arg(errorTextOf(frame));
        // The two conditions belong together: an error report requires a recovery, and a normal
        // report rules one out unless the plan permits it after the task.
        if (isError(frame) && !bus.recoveryRan())
            return QStringLiteral("an error report without a recovery sequence: %1").arg(errorTextOf(frame));
        if (!isError(frame) && bus.recoveryRan() && !plan.canStartRecoveryAfterTask())
            return QStringLiteral("a recovery sequence ran after the task's report");
        const QString text = isError(frame) ? errorTextOf(frame) : QString();
        // Such a text comes from a fault message. For all other faults the expected list is empty,
        // none_of() is then true, and any text of this kind fails.
        if (text.contains(QLatin1String("\nCrash::crash"))) {
            const QStringList expected = plan.fault == Fault::TransmitterOff || plan.fault == Fault::SupplyManagerOff
                                                 || plan.fault == Fault::FaultWithoutReason
                                             ? faultTexts(plan)
                                             : QStringList();
            if (std::none_of(expected.cbegin(), expected.cend(),
                             [&text](const QString& start) { return text.startsWith(start + QLatin1Char('\n')); }))
                return QStringLiteral("a fault text that does not fit the fault message: %1").arg(text);
        }
    }

    const int all = task.size();
    // Each case with its own rule applies it only if the fault happened. Otherwise it breaks out
    // to the usual rule of exactly one answer.
    switch (plan.fault) {
    case Fault::Cancel:
        if (window.cancelSent) {
            if (cancels != 1)
                return QStringLiteral("%1 answers to the cancel").arg(cancels);
            if (taskAnswersAfterCancel > 0)
                return QStringLiteral("the cancelled task answered after the cancel");
            if (all > 1)
                return QStringLiteral("%1 answers to the cancelled task").arg(all);
            // No answer means that the cancel stopped the task midway, which takes a recovery. One
            // answer means that the task had finished before the cancel.
            if (all == 0 && !bus.recoveryRan())
                return QStringLiteral("the cancel stopped the task without a recovery sequence");
            return QString();
        }
        break;
    case Fault::DisplacingTask:
        if (window.displacerSent) {
            // The displaced task may answer once or not at all, whereas the displacing one must
            // answer exactly once, with its result or an error report.
            if (taskOwn > 1)
                return QStringLiteral("%1 answers to the displaced task").arg(taskOwn);
            if (displacer.size() != 1)
                return QStringLiteral("%1 answers to the displacing task").arg(displacer.size());
            for (const ReceivedFrame& frame : displacer) {
                if (frame.code != window.displacerCode && frame.code != TaskCode::Error)
                    return QStringLiteral("the displacing task was answered with code %1").arg(frame.code);
            }
            return QString();
        }
        break;
    case Fault::ClientGone:
    case Fault::ClientReplaced:
        if (window.clientDropped) {
            // The task's answer may have arrived before the connection ended or may be lost, so
            // none is as good as one.
            if (all > 1)
                return QStringLiteral("%1 answers to the task of a dropped client").arg(all);
            return QString();
        }
        break;
    case Fault::DeviceError:
    case Fault::DeviceErrorAtWrite:
        if (window.deviceErrorRaised) {
            // Permitted are the task's own answer, the data bus error, or one of each. Two own
            // answers fail although their total is 2.
            if (taskOwn > 1 || all == 0 || all > 2)
                return QStringLiteral("%1 answers to the task, %2 of them its own").arg(all).arg(taskOwn);
            return QString();
        }
        break;
    default: break;
    }
    // The rule for every run not settled above, including one whose planned fault never fired.
    if (all != 1)
        return QStringLiteral("%1 answers to the task").arg(all);
    return QString();
}

// Looks at the bus log for frames of a disposed task, then at the units themselves, which must be
// at rest after a recovery.
QString CampaignRun::checkUnits(const Window& window) const
{
    const SimulatedInstrument& instrument = m_bench.instrument();
    const CampaignBusLog bus(instrument.frameLog().written());
    // Only a task that displaced another may start once a recovery has ended.
    const bool newerTask = window.displacerSent;
    const QString disposed = bus.disposedFrame(!newerTask);
    if (!disposed.isEmpty())
        return QStringLiteral("a task thread wrote %1").arg(disposed);
    // Without a recovery nothing had to be switched off, and a task that wrote after it may have
    // switched units on again, so their state proves nothing.
    if (!bus.recoveryRan() || bus.taskWroteAfterRecovery())
        return QString();
    // A transmitter that has not stopped is reported as driving, whether or not it is discharged
    // as well.
    if (!instrument.transmitter().stopped() || !instrument.transmitter().discharged())
        return QStringLiteral("the transmitter is %1 after the recovery sequence")
            .arg(instrument.transmitter().stopped() ? QStringLiteral("charged") : QStringLiteral("driving"));
    for (const SimulatedReceiver* receiver : instrument.receivers()) {
        if (receiver->sampling())
            return QStringLiteral("receiver %1 is sampling after the recovery sequence").arg(receiver->hardwareIdentifier());
    }
    // Relays count in both lists, so connections that are still pending fail the check like
    // applied ones.
    for (quint8 block : {quint8(2), quint8(3)}) {
        const SimulatedSwitchBlock* switches = instrument.switchBlock(0, block);
        if (!switches->appliedConnections().isEmpty() || !switches->pendingConnections().isEmpty())
            return QStringLiteral("switch block %1 holds relays after the recovery sequence").arg(block);
    }
    return QString();
}
