/*
 * Turns the frames recorded by a simulated instrument into text that tests can compare, and sets
 * up the faults, readings and jigs those tests run on. A test calls startOnJig() first, which
 * empties the frame log last, so that what is read later came after the set-up. shown() gives the
 * text form the other readers build on: commands() and steps() undo the arbitrary order of set
 * forms, gap() measures time between two lines. onWrite() is the one hook through which faults are
 * timed to a frame. After a failure, commandsAfterRecovery() checks the final state before it
 * hands out the test's own frames.
 */
#include "LabBench.h"

#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedJig.h"
#include "SimulatedJigs.h"
#include "SimulatedReceiver.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "model/Factors.h"
#include "model/Hardware.h"
#include "support/ServerBench.h"

#include <QMap>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace LabBench {

namespace {

constexpr quint32 AllReceivers = 0xFF;
constexpr quint8 RecoveryCommandIdentifier = 0xFF;

// A code that is not in the table comes out as its hexadecimal number, so an unexpected frame
// still gives a readable line.
QString nameOf(quint8 code)
{
    static const QMap<quint8, QString> names = {
        {Hardware::General::Command::Ping, QStringLiteral("Ping")},
        {Hardware::Transmitter::Command::TSet, QStringLiteral("TSet")},
        {Hardware::Transmitter::Command::TAB, QStringLiteral("TAB")},
        {Hardware::Transmitter::Command::TBA, QStringLiteral("TBA")},
        {Hardware::Transmitter::Command::TDischarge, QStringLiteral("TDischarge")},
        {Hardware::Transmitter::Command::TStop, QStringLiteral("TStop")},
        {Hardware::TransmitterController::Command::TCSet, QStringLiteral("TCSet")},
        {Hardware::TransmitterController::Command::TCAB, QStringLiteral("TCAB")},
        {Hardware::TransmitterController::Command::TCBA, QStringLiteral("TCBA")},
        {Hardware::TransmitterController::Command::TCStop, QStringLiteral("TCStop")},
        {Hardware::Switch::Command::SCfg, QStringLiteral("SCfg")},
        {Hardware::Switch::Command::SApply, QStringLiteral("SApply")},
        {Hardware::Switch::Command::SReset, QStringLiteral("SReset")},
        {Hardware::Switch::Command::SOff, QStringLiteral("SOff")},
        {Hardware::Receiver::Command::RSet, QStringLiteral("RSet")},
        {Hardware::Receiver::Command::RRate, QStringLiteral("RRate")},
        {Hardware::Receiver::Command::RSwap, QStringLiteral("RSwap")},
        {Hardware::Receiver::Command::RStart, QStringLiteral("RStart")},
        {Hardware::Receiver::Command::RStop, QStringLiteral("RStop")},
    };
    return names.value(code, QString::number(code, 16));
}

// The unit is kept apart from the command text so that commands() can compare the text of two
// units and sort by the number.
struct Shown
{
    quint32 identifier;
    QString command;
};

} // namespace

// The fill runs last and can overwrite the identifier and the test number; an empty one is
// skipped.
LabTask task(quint32 identifier, int test, const std::function<void(LabTask&)>& fill)
{
    LabTask labTask;
    labTask.setIdentifier(identifier);
    labTask.setTest(test);
    if (fill)
        fill(labTask);
    return labTask;
}

// The broadcast is judged first, because its second byte is an argument and not a command
// identifier: "ff RStart 00 01" must not be read by the second rule.
bool isRecoveryFrame(const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    if (frame.frameId() == AllReceivers)
        return payload.size() == 1 && quint8(payload.at(0)) == Hardware::Receiver::Command::RStop;
    return payload.size() >= 2 && quint8(payload.at(1)) == RecoveryCommandIdentifier;
}

// The command identifier is dropped, so two frames that differ in nothing else read the same. A
// payload that ends before its arguments gives the unit and the name alone.
QString shown(const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    if (payload.isEmpty())
        return QString::number(frame.frameId(), 16);
    // The broadcasts carry no command identifier.
    const int arguments = frame.frameId() == AllReceivers ? 1 : 2;
    QStringList parts = {QString::number(frame.frameId(), 16), nameOf(quint8(payload.at(0)))};
    for (int i = arguments; i < payload.size(); ++i)
        parts.append(QStringLiteral("%1").arg(quint8(payload.at(i)), 2, 16, QLatin1Char('0')));
    return parts.join(QLatin1Char(' '));
}

// A run ends at other text or at a unit it already holds, so real repeats keep their place: 3
// SReset, 2 SReset, 2 SReset becomes 2, 3 and then 2 again.
QStringList commands(const SimulatedInstrument& instrument)
{
    QVector<Shown> frames;
    for (const QCanBusFrame& frame : instrument.frameLog().written()) {
        if (!isRecoveryFrame(frame))
            frames.append({frame.frameId(), shown(frame).section(QLatin1Char(' '), 1)});
    }
    QStringList lines;
    int start = 0;
    while (start < frames.size()) {
        // A run: the same command and arguments, each unit once.
        QVector<Shown> run = {frames.at(start)};
        int next = start + 1;
        while (next < frames.size() && frames.at(next).command == run.first().command
               && std::none_of(run.cbegin(), run.cend(),
                               [&](const Shown& s) { return s.identifier == frames.at(next).identifier; }))
            run.append(frames.at(next++));
        std::sort(run.begin(), run.end(), [](const Shown& a, const Shown& b) { return a.identifier < b.identifier; });
        for (const Shown& s : run)
            lines.append(QString::number(s.identifier, 16) + QLatin1Char(' ') + s.command);
        start = next;
    }
    return lines;
}

// The sizes come from the expected steps, their content is not looked at. Written A, C, B with
// sizes 1 and 2 gives {A}, {B, C}, so the caller's steps have to be sorted as well. Too few frames
// give a short or absent step, and the comparison then fails.
QList<QStringList> steps(const SimulatedInstrument& instrument, const QList<QStringList>& expected)
{
    QStringList lines;
    for (const QCanBusFrame& frame : instrument.frameLog().written()) {
        if (!isRecoveryFrame(frame))
            lines.append(shown(frame));
    }
    QList<QStringList> cut;
    for (const QStringList& step : expected) {
        if (lines.isEmpty())
            break;
        QStringList taken = lines.mid(0, step.size());
        lines = lines.mid(taken.size());
        taken.sort();
        cut.append(taken);
    }
    if (!lines.isEmpty())
        cut.append(lines);
    return cut;
}

qint64 gap(const SimulatedInstrument& instrument, const QString& from, const QString& to)
{
    // A negative time means that `from` has not been found yet. The frame that matches it is never
    // tried as `to`, so both texts may be equal.
    qint64 fromTime = -1;
    for (const RecordedFrame& record : instrument.frameLog().records()) {
        if (record.direction != RecordedFrame::Direction::Written || isRecoveryFrame(record.frame))
            continue;
        const QString line = shown(record.frame);
        if (fromTime < 0) {
            if (line == from)
                fromTime = record.time;
        } else if (line == to) {
            return record.time - fromTime;
        }
    }
    return -1;
}

QString configure(uint row, uint relay)
{
    const auto hex = [](uint value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')); };
    return QStringLiteral("%1 SCfg %2 %3").arg(relay <= Hardware::Switch::Property::LastRelays[0] ? 2 : 3)
        .arg(hex(row), hex(relay));
}

// A pair that was not written has a gap of -1 and fails even a wait of 0. A failure leaves only
// this function; the calling test runs on.
void checkWaits(const SimulatedInstrument& instrument, const QList<Wait>& waits)
{
    for (const Wait& wait : waits) {
        const qint64 milliseconds = gap(instrument, wait.from, wait.to);
        QVERIFY2(milliseconds >= wait.milliseconds,
                 qPrintable(QStringLiteral("%1 -> %2: %3 ms").arg(wait.from, wait.to).arg(milliseconds)));
    }
}

void onWrite(SimulatedInstrument& instrument, const std::function<bool(const QCanBusFrame&)>& which, int nth,
             const std::function<void()>& action)
{
    // The count is shared because the callable may be copied, and copies with a count of their own
    // would each start from zero.
    auto seen = std::make_shared<int>(0);
    instrument.setWriteFailure([seen, which, nth, action](const QCanBusFrame& frame) {
        if (!isRecoveryFrame(frame) && which(frame) && ++*seen == nth)
            action();
        return false; // the frame itself is written
    });
}

std::function<bool(const QCanBusFrame&)> command(quint8 code)
{
    return [code](const QCanBusFrame& frame) {
        return !frame.payload().isEmpty() && quint8(frame.payload().at(0)) == code;
    };
}

// Negative pulses are not counted: where each pair is driven both ways, the 4th positive pulse is
// the 7th pulse in all. The instrument must outlive the hook, which keeps a pointer to it.
void faultAtPulse(SimulatedInstrument& instrument, int nth, bool transmitter, quint8 reason)
{
    SimulatedInstrument* unit = &instrument;
    onWrite(instrument, command(Hardware::Transmitter::Command::TAB), nth, [unit, transmitter, reason] {
        if (transmitter)
            unit->injectTransmitterOff(reason);
        else
            unit->injectSupplyManagerOff(reason);
    });
}

// The factors are read after the fitting, and the table, one per process, is emptied first so that
// no earlier receiver stays in it.
void fitReceivers(SimulatedInstrument& instrument)
{
    SimulatedField::fitReceivers(instrument);
    Factors* factors = Factors::instance();
    factors->clearHardwareIdentifiersFactors();
    for (const SimulatedReceiver* receiver : instrument.receivers())
        factors->addHardwareIdentifierFactor(receiver->hardwareIdentifier(), receiver->calibrationFactor());
}

void currentsOfTwoCycles(SimulatedInstrument& instrument)
{
    // Each call counts as one burst: 500000, -500000, 1000000, -1000000, and then on at the larger
    // size.
    auto bursts = std::make_shared<int>(0);
    instrument.receiver(4)->setSamples([bursts](quint16) {
        const int burst = (*bursts)++;
        const qint32 counts = burst < 2 ? 500000 : 1000000;
        return burst % 2 == 0 ? counts : -counts;
    });
}

// Null when what was made is no SimulatedJig; startOnJig() refuses that.
std::shared_ptr<SimulatedJig> jigOf(int test, bool withFault)
{
    return std::dynamic_pointer_cast<SimulatedJig>(SimulatedJigs::make(test, withFault));
}

bool startOnJig(ServerBench& bench, const std::shared_ptr<SimulatedJig>& jig)
{
    if (!jig || !bench.start())
        return false;
    bench.instrument().setEnvironment(jig);
    fitReceivers(bench.instrument());
    bench.instrument().frameLog().clear();
    return true;
}

bool recoveryRan(const SimulatedInstrument& instrument)
{
    const QVector<QCanBusFrame> written = instrument.frameLog().written();
    return std::any_of(written.cbegin(), written.cend(), isRecoveryFrame);
}

// The units are looked at only when the bench is idle, since the recovery may still be writing
// before that. Callers ask QTest::currentTestFailed(), as a failed check returns only from here.
void checkSwitchedOff(ServerBench& bench)
{
    QVERIFY(bench.waitUntilIdle());
    SimulatedInstrument& instrument = bench.instrument();
    QVERIFY(instrument.transmitter().stopped());
    QVERIFY(instrument.transmitter().discharged());
    for (const quint8 identifier : Hardware::Switch::Property::HardwareIdentifiers)
        QVERIFY(instrument.switchBlock(0, identifier)->appliedConnections().isEmpty());
    for (const SimulatedReceiver* receiver : instrument.receivers())
        QVERIFY(!receiver->sampling());
}

} // namespace LabBench

QStringList LabBench::commandsAfterRecovery(ServerBench& bench)
{
    checkSwitchedOff(bench);
    if (QTest::currentTestFailed())
        return {};
    // Taken away only now, so that the recovery itself still met the failing unit.
    bench.instrument().clearWriteFailure();
    bench.instrument().clearReactions();
    if (!recoveryRan(bench.instrument())) {
        // QVERIFY returns without a value and cannot be used in a function that returns a list.
        QTest::qFail("LabBench::recoveryRan(bench.instrument())", __FILE__, __LINE__);
        return {};
    }
    return commands(bench.instrument());
}
