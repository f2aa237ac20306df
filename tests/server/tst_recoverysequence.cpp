/*
 * Puts a simulated instrument into a fault and checks which frames the server's recovery sequence
 * writes, in which step each goes out and how long the sequence waits in between. RecoveryWatch
 * hooks the instrument's write path, asks the core for its step by means of a task that gets
 * refused, and keeps a list of the recovery frames. The rendered list is matched against a pattern
 * from the data table, and checkWaits then compares the time stamps with lower bounds. The watch
 * has to be in place before the fault is injected, and it is read once the bench is idle.
 */
#include "SimulatedInstrument.h"
#include "SimulatedTransmitter.h"
#include "messages/CancelTask.h"
#include "messages/ErrorReport.h"
#include "messages/Hubs.h"
#include "messages/HubsTask.h"
#include "messages/TaskCode.h"
#include "model/Hardware.h"
#include "server/Core.h"
#include "server/Server.h"
#include "support/ServerBench.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Marks the probe tasks of RecoveryWatch::step, so that their refusals can be told from real
// answers. No other task in these tests may use it.
constexpr quint32 StepProbeIdentifier = 0x5EE00001;
constexpr quint8 RecoveryCommandIdentifier = 0xFF;
// The instrument's clock counts whole milliseconds.
constexpr qint64 ClockSlack = 2;

// What follows this text in a refusal is the step text. It has to match to the character, or
// step() returns the whole refusal in angle brackets.
const QString RefusalStart =
    QStringLiteral("Running system recovery\nCore::performTask, taskCode == 197, m_crashThread != nullptr\n");

// A step text that is not a key here appears in angle brackets in the rendered sequence, so a
// changed text fails the match and is printed with it.
const QMap<QString, QString> StepNames = {
    {QStringLiteral("Mining bitcoin..."), QStringLiteral("idle")},
    {QStringLiteral("Trying to switch off the transmitter..."), QStringLiteral("transmitter")},
    {QStringLiteral("Trying to switch off the switches..."), QStringLiteral("switches")},
    {QStringLiteral("Trying to switch off the receivers..."), QStringLiteral("receivers")},
    {QStringLiteral("Trying to switch off the supply..."), QStringLiteral("supply")},
};

// An empty payload counts as code 0, so at(0) is not reached without a byte to read.
quint8 codeOf(const QCanBusFrame& frame)
{
    return frame.payload().isEmpty() ? 0 : quint8(frame.payload().at(0));
}

// RStop to all receivers is a single byte and has no room for the 0xFF mark, so it is known by its
// frame identifier and size. The bytes 24 ff pass the first test, a lone 44 to identifier 255 the
// second.
bool isRecoveryFrame(const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    return (payload.size() >= 2 && quint8(payload.at(1)) == RecoveryCommandIdentifier)
           || (frame.frameId() == SimulatedInstrument::AllReceivers && payload.size() == 1
               && codeOf(frame) == Hardware::Receiver::Command::RStop);
}

// An unlisted code is given in hexadecimal, so an unexpected frame still shows in the sequence and
// fails the match.
QString commandName(quint8 code)
{
    switch (code) {
    case Hardware::Transmitter::Command::TStop: return QStringLiteral("TStop");
    case Hardware::Transmitter::Command::TDischarge: return QStringLiteral("TDischarge");
    case Hardware::Switch::Command::SReset: return QStringLiteral("SReset");
    case Hardware::Receiver::Command::RStop: return QStringLiteral("RStop");
    case Hardware::General::Command::Ping: return QStringLiteral("Ping");
    case Hardware::SupplyManager::Command::SMReset: return QStringLiteral("SMReset");
    default: return QString::number(code, 16);
    }
}

// Frame identifiers are hub * 100 + unit: 102 is hub 1, 3 is hub 0. The identifier for all
// receivers, 255, would come out as hub 2 and is therefore set to 0.
quint8 hubOf(const QCanBusFrame& frame)
{
    return frame.frameId() == SimulatedInstrument::AllReceivers ? 0 : quint8(frame.frameId() / 100);
}

QString repeated(const QString& item, int times)
{
    QStringList items;
    for (int i = 0; i < times; ++i)
        items << item;
    return items.join(' ');
}

// One frame of the recovery thread as it went out.
struct SeenFrame
{
    QCanBusFrame frame;
    // Milliseconds on the instrument's clock, taken before the step probe runs.
    qint64 time = 0;
    bool accepted = true;
    QString step;
};

// Watches every frame the recovery thread writes. While that thread waits in
// the hand-over its step cannot change, so a task given to the task core at
// that moment is refused with exactly the step of this frame.
class RecoveryWatch
{
public:
    // Runs inside the write of a recovery frame; true refuses the frame.
    using Action = std::function<bool(const QCanBusFrame&)>;

    // Takes the instrument's write failure hook for as long as the watch lives, so a test cannot
    // use that hook for something else meanwhile.
    RecoveryWatch(ServerBench& bench, Core* core)
        : m_bench(bench)
        , m_core(core)
    {
        // Connected without a context object, the lambda runs inside the emit itself. That is what
        // lets step() read m_refusal straight after performTask.
        m_connection = QObject::connect(m_core, &Core::s_report, [this](const Report* report) {
            if (report->identifier() == StepProbeIdentifier && report->code() == TaskCode::Error)
                m_refusal = static_cast<const ErrorReport*>(report)->errorString();
        });
        bench.instrument().setWriteFailure([this](const QCanBusFrame& frame) { return write(frame); });
    }

    // Both lambdas hold this, so they have to go before the members do. The bench and the core
    // must still exist here.
    ~RecoveryWatch()
    {
        QObject::disconnect(m_connection);
        m_bench.instrument().clearWriteFailure();
    }

    // The action runs at the first recovery frame that matches, once.
    void at(const std::function<bool(const QCanBusFrame&)>& matches, const Action& action)
    {
        m_matches = matches;
        m_action = action;
    }

    const QList<SeenFrame>& seen() const { return m_seen; }

    // "Command:frame identifier/step", a refused frame marked with "!".
    QString rendered() const
    {
        // Step and mark are filled in by one arg call, so a per cent sign in a raw step text is
        // not taken for a place marker.
        QStringList items;
        for (const SeenFrame& seen : m_seen)
            items << QStringLiteral("%1:%2/%3%4")
                         .arg(commandName(codeOf(seen.frame)))
                         .arg(seen.frame.frameId())
                         .arg(seen.step, seen.accepted ? QString() : QStringLiteral("!"));
        return items.join(' ');
    }

private:
    // Time first, then the step, then the action: a cancel or device error raised by the action
    // cannot change what is recorded for its own frame.
    bool write(const QCanBusFrame& frame)
    {
        if (!isRecoveryFrame(frame))
            return false;
        SeenFrame seen;
        seen.frame = frame;
        seen.time = m_bench.instrument().elapsed();
        seen.step = step();
        // m_action is tested first because m_matches stays empty until at() has been called.
        if (m_action && m_matches(frame)) {
            // Copied and cleared before the call, so a frame written from within the action cannot
            // start it a second time.
            const Action action = m_action;
            m_action = Action();
            seen.accepted = !action(frame);
        }
        m_seen.append(seen);
        return !seen.accepted;
    }

    // Gives the core a task it has to refuse while the recovery runs and cuts the step out of the
    // refusal. RefusalStart followed by "Trying to switch off the switches..." comes back as
    // "switches".
    QString step()
    {
        HubsTask probe;
        probe.setIdentifier(StepProbeIdentifier);
        probe.setHubs(1);
        // Cleared so that a probe without a refusal gives "<>" and not the step of the frame
        // before.
        m_refusal.clear();
        m_core->performTask(&probe);
        if (!m_refusal.startsWith(RefusalStart))
            return QStringLiteral("<%1>").arg(m_refusal);
        const QString text = m_refusal.mid(RefusalStart.size());
        return StepNames.value(text, QStringLiteral("<%1>").arg(text));
    }

    ServerBench& m_bench;
    Core* m_core = nullptr;
    QMetaObject::Connection m_connection;
    QString m_refusal;
    QList<SeenFrame> m_seen;
    std::function<bool(const QCanBusFrame&)> m_matches;
    Action m_action;
};

bool isSReset2(const QCanBusFrame& frame)
{
    return frame.frameId() == 2 && codeOf(frame) == Hardware::Switch::Command::SReset;
}

// The answers the client got, leaving out the step probes and the idle probes.
QStringList answersOf(ChannelClient& client)
{
    // What remains becomes "code:identifier" in order of arrival; the answer to a cancel with
    // identifier 31 is "192:31".
    QStringList answers;
    for (const ReceivedFrame& frame : client.frames()) {
        if (frame.identifier() != StepProbeIdentifier && frame.identifier() != 0xFFFFFFFE)
            answers << QStringLiteral("%1:%2").arg(frame.code).arg(frame.identifier());
    }
    return answers;
}

const QString AllAnswer = QStringLiteral("TStop:1/transmitter TDischarge:1/transmitter SReset:2/switches "
                                         "SReset:3/switches RStop:255/receivers");
// The pattern fixes the number of pings but not their order. In silentUnits the count of answered
// exchanges also shows that they went to four different receivers.
const QString FourPings = QStringLiteral("Ping:[4-7]/receivers Ping:[4-7]/receivers Ping:[4-7]/receivers "
                                         "Ping:[4-7]/receivers");

} // namespace

class RecoverySequenceTest : public QObject
{
    Q_OBJECT

private slots:
    void silentUnits_data();
    void silentUnits();
    void eventsDuringTheRecovery_data();
    void eventsDuringTheRecovery();

private:
    static void checkWaits(const SimulatedInstrument& instrument, const QList<SeenFrame>& seen, qint64 idleTime);
};

// The waits of the sequence, as lower bounds only: a loaded machine only
// makes them longer.
void RecoverySequenceTest::checkWaits(const SimulatedInstrument& instrument, const QList<SeenFrame>& seen,
                                      qint64 idleTime)
{
    // 15 ms for hub 0 and 35 ms for hub 1.
    const auto replyTimeout = [](const SeenFrame& frame) { return 15 + 20 * qint64(hubOf(frame.frame)); };
    for (int i = 1; i < seen.size(); ++i) {
        const SeenFrame& before = seen.at(i - 1);
        const SeenFrame& now = seen.at(i);
        const qint64 gap = now.time - before.time;
        const bool retry = now.frame.frameId() == before.frame.frameId() && codeOf(now.frame) == codeOf(before.frame);
        // True for the first reset only; its repeats fall under the retry rule.
        const bool supplyReset = codeOf(now.frame) == Hardware::SupplyManager::Command::SMReset
                                 && codeOf(before.frame) != Hardware::SupplyManager::Command::SMReset;
        // A refused frame is not waited for; a sent one for its reply time.
        const qint64 failedTry = (before.accepted ? replyTimeout(before) : 0) + 10;
        // Stays 0 after an answered exchange. A retry on hub 0 needs 15 + 10 = 25 ms, one after a
        // refused frame 10 ms. The first reset of the main supply needs 25 + 100 = 125 ms, that of
        // hub 1 only 35 + 10 = 45 ms.
        qint64 least = 0;
        if (retry)
            least = failedTry;
        else if (supplyReset)
            least = failedTry + (hubOf(now.frame) == 0 ? 100 : 0);
        QVERIFY2(gap >= least - ClockSlack, qPrintable(QStringLiteral("frame %1: %2 ms after the one before, "
                                                                     "expected at least %3")
                                                           .arg(i)
                                                           .arg(gap)
                                                           .arg(least)));
    }
    // An acknowledged supply reset holds the sequence for 5 s.
    for (int i = 0; i < seen.size(); ++i) {
        const SeenFrame& reset = seen.at(i);
        if (codeOf(reset.frame) != Hardware::SupplyManager::Command::SMReset)
            continue;
        // A reply counts if it came from the same frame identifier at or after this reset. A
        // silent supply manager gives none, so its tries are held to the retry bound alone.
        bool acknowledged = false;
        for (const RecordedFrame& record : instrument.frameLog().records()) {
            acknowledged = acknowledged
                           || (record.direction == RecordedFrame::Direction::Delivered && record.time >= reset.time
                               && record.frame.frameId() == reset.frame.frameId()
                               && codeOf(record.frame) == Hardware::SupplyManager::Message::ReSMReset);
        }
        if (!acknowledged)
            continue;
        // When the reset is the last frame, the moment the bench became idle takes the place of
        // the next one: the sequence must not end before the 5 s are over.
        const qint64 next = i + 1 < seen.size() ? seen.at(i + 1).time : idleTime;
        QVERIFY2(next - reset.time >= 5000 - ClockSlack,
                 qPrintable(QStringLiteral("%1 ms after the acknowledged supply reset").arg(next - reset.time)));
    }
}

// A silent unit is tried three times. Then the supply of its own hub is reset, SMReset:0 or
// SMReset:100, in place of the frames still due for that hub.
void RecoverySequenceTest::silentUnits_data()
{
    QTest::addColumn<QList<int>>("silentFrameIdentifiers");
    QTest::addColumn<int>("electrodeHubs");
    QTest::addColumn<QString>("sequence");

    QTest::newRow("switch 2 silent: switch 3 and the receivers are not tried")
        << QList<int>{2} << 0
        << "TStop:1/transmitter TDischarge:1/transmitter " + repeated("SReset:2/switches", 3) + " SMReset:0/supply";
    QTest::newRow("switch 3 silent") << QList<int>{3} << 0
                                     << "TStop:1/transmitter TDischarge:1/transmitter SReset:2/switches "
                                            + repeated("SReset:3/switches", 3) + " SMReset:0/supply";
    // Up to three other receivers may be pinged before number 6. The blank is inside the group, so
    // the pattern also fits when 6 comes first.
    QTest::newRow("receiver 6 silent: no receiver pinged after it")
        << QList<int>{6} << 0
        << AllAnswer + " (Ping:[457]/receivers ){0,3}" + repeated("Ping:6/receivers", 3) + " SMReset:0/supply";
    QTest::newRow("switch 2 and the supply manager silent: its reset tried three times")
        << QList<int>{2, 0} << 0
        << "TStop:1/transmitter TDischarge:1/transmitter " + repeated("SReset:2/switches", 3) + " "
               + repeated("SMReset:0/supply", 3);
    QTest::newRow("transmitter silent: the electrode hub is still handled")
        << QList<int>{1} << 1
        << repeated("TStop:1/transmitter", 3) + " SMReset:0/supply SReset:102/switches SReset:103/switches";
    QTest::newRow("switch 2 of the electrode hub silent: that hub's supply is reset")
        << QList<int>{102} << 1
        << AllAnswer + " " + FourPings + " " + repeated("SReset:102/switches", 3) + " SMReset:100/supply";
}

void RecoverySequenceTest::silentUnits()
{
    QFETCH(QList<int>, silentFrameIdentifiers);
    QFETCH(int, electrodeHubs);
    QFETCH(QString, sequence);

    ServerBench bench;
    QVERIFY(bench.start());
    SimulatedInstrument& instrument = bench.instrument();
    // The instrument counts electrode hubs only, Hubs counts the main unit too: one electrode hub
    // means setHubs(2).
    instrument.setElectrodeHubs(electrodeHubs);
    Hubs::instance()->setHubs(quint8(1 + electrodeHubs));
    for (const int frameIdentifier : silentFrameIdentifiers)
        instrument.setReaction(quint8(frameIdentifier / 100), quint8(frameIdentifier % 100), SimulatedReaction::silent());

    // Both outlive the watch, because the checks after the block still need them.
    qint64 idleTime = 0;
    QList<SeenFrame> seen;
    {
        Core* core = bench.server().findChild<Core*>();
        QVERIFY(core != nullptr);
        RecoveryWatch watch(bench, core);
        instrument.injectSupplyManagerOff(Hardware::SupplyManager::Fail::Voltage);
        QVERIFY(bench.waitUntilIdle());
        idleTime = instrument.elapsed();
        seen = watch.seen();
        // Anchored, so an additional frame at either end fails the match as well.
        const QRegularExpression expected(QRegularExpression::anchoredPattern(sequence));
        QVERIFY2(expected.match(watch.rendered()).hasMatch(), qPrintable(watch.rendered()));
    }

    // An exchange that was answered is never repeated.
    for (const SeenFrame& frame : qAsConst(seen)) {
        if (silentFrameIdentifiers.contains(int(frame.frame.frameId())))
            continue;
        const int sent = int(std::count_if(seen.cbegin(), seen.cend(), [&frame](const SeenFrame& other) {
            return other.frame.frameId() == frame.frame.frameId() && codeOf(other.frame) == codeOf(frame.frame);
        }));
        QCOMPARE(sent, 1);
    }
    checkWaits(instrument, seen, idleTime);
    // The fault came while nothing ran: nobody is told.
    QVERIFY(answersOf(bench.client()).isEmpty());
    // Expected in all rows, also in the one where the transmitter stays silent and no TDischarge
    // is sent.
    QVERIFY(instrument.transmitter().stopped());
    QVERIFY(instrument.transmitter().discharged());
}

void RecoverySequenceTest::eventsDuringTheRecovery_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QStringList>("answers");

    const QString whole = AllAnswer + " " + FourPings;
    QTest::newRow("cancel: answered, the sequence goes on")
        << "cancel" << whole << QStringList{QStringLiteral("%1:31").arg(TaskCode::Cancel)};
    QTest::newRow("device error while a frame goes out: no report, no second sequence")
        << "device error" << whole << QStringList();
    // The refused frame carries the "!" and is repeated in the same step. checkWaits asks for 10
    // ms between the two instead of 25, as there was no reply to wait for.
    QTest::newRow("device error refusing a frame: the exchange is tried again")
        << "refusing device error"
        << "TStop:1/transmitter TDischarge:1/transmitter SReset:2/switches! SReset:2/switches SReset:3/switches "
           "RStop:255/receivers "
               + FourPings
        << QStringList();
}

void RecoverySequenceTest::eventsDuringTheRecovery()
{
    QFETCH(QString, event);
    QFETCH(QString, sequence);
    QFETCH(QStringList, answers);

    ServerBench bench;
    QVERIFY(bench.start());
    SimulatedInstrument* instrument = &bench.instrument();
    qint64 idleTime = 0;
    QList<SeenFrame> seen;
    {
        Core* core = bench.server().findChild<Core*>();
        QVERIFY(core != nullptr);
        RecoveryWatch watch(bench, core);
        // Only the last row returns true and so fails the write; with a cancel or a plain device
        // error the frame still goes out.
        watch.at(isSReset2, [event, core, instrument](const QCanBusFrame&) {
            if (event == QLatin1String("cancel")) {
                CancelTask cancel;
                cancel.setIdentifier(31);
                // Handed straight to the core from inside the write, so the cancel meets the
                // sequence at exactly this frame.
                core->performTask(&cancel);
                return false;
            }
            instrument->setError(QStringLiteral("transmit queue full"), QCanBusDevice::WriteError);
            return event == QLatin1String("refusing device error");
        });
        instrument->injectTransmitterOff(Hardware::Transmitter::Fail::LongPulse);
        QVERIFY(bench.waitUntilIdle());
        idleTime = instrument->elapsed();
        seen = watch.seen();
        const QRegularExpression expected(QRegularExpression::anchoredPattern(sequence));
        QVERIFY2(expected.match(watch.rendered()).hasMatch(), qPrintable(watch.rendered()));
    }
    checkWaits(*instrument, seen, idleTime);
    QVERIFY(bench.client().staysQuiet(100));
    QCOMPARE(answersOf(bench.client()), answers);
    // A single refused write is made good by the retry and must not end in a supply reset.
    QCOMPARE(instrument->frameLog().written(Hardware::SupplyManager::Command::SMReset).size(), 0);
    QVERIFY(instrument->transmitter().stopped());
    QVERIFY(instrument->transmitter().discharged());
}

QTEST_GUILESS_MAIN(RecoverySequenceTest)
#include "tst_recoverysequence.moc"
