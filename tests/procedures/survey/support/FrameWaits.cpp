/*
 * Turns conditions on CAN frames into composable predicates and checks least gaps between frames a
 * task wrote. A wait normally looks at neighbouring written frames; one that ends at the report
 * goes to checkReportWait(), which uses the time held by a ReportClock and the reply to the last
 * frame. The clock must be built before the report is sent, or it has no time to give. Failures
 * are raised through Qt Test, so callers look at currentTestFailed().
 */
#include "FrameWaits.h"

#include "SimulatedInstrument.h"
#include "messages/Report.h"
#include "server/Core.h"
#include "server/Server.h"
#include "support/ServerBench.h"

#include <QtTest>

#include <algorithm>

namespace FrameWaits {

namespace {

// The report is no frame: it matches none, and checkWaits knows it by this.
bool isReport(const QCanBusFrame&)
{
    return false;
}

// Recognises the marker by the address of the stored function. It works only on an unwrapped
// reportSent(): inside anyOf() the marker is lost, and the wait then finds no pair and fails.
bool isReportTarget(const Match& match)
{
    using Function = bool (*)(const QCanBusFrame&);
    // target() gives null unless the stored type is exactly this function pointer, as with the
    // lambdas the other factories return.
    const Function* function = match.target<Function>();
    return function && *function == &isReport;
}

void checkReportWait(const QVector<TaskFrames::Written>& frames, const Wait& wait, const ReportClock* reported)
{
    // A missing clock and a clock still at -1 both fail here, before either is used.
    QVERIFY2(reported && reported->time() >= 0, qPrintable(wait.what + QStringLiteral(": no report time")));
    QVERIFY2(!frames.isEmpty() && wait.from(frames.last().frame),
             qPrintable(wait.what + QStringLiteral(": the last frame is not the one expected")));
    const qint64 reply = reported->replyTo(frames.last());
    QVERIFY2(reply >= 0, qPrintable(wait.what + QStringLiteral(": no reply to the last frame")));
    // Measured from the reply, not the write: a reply at 1200 ms and a report at 1235 ms give 35,
    // which meets a wait of 35 but not one of 36.
    const qint64 gap = reported->time() - reply;
    QVERIFY2(gap >= wait.milliseconds, qPrintable(QStringLiteral("%1: %2 ms from the reply at %3 ms to the report, "
                                                                 "at least %4 expected")
                                                      .arg(wait.what)
                                                      .arg(gap)
                                                      .arg(reply)
                                                      .arg(wait.milliseconds)));
}

} // namespace

Match command(quint32 unit, quint8 code, int argument)
{
    // The qualified name is needed because the parameter `code` hides the function.
    const Match coded = FrameWaits::code(code, argument);
    return [unit, coded](const QCanBusFrame& frame) { return frame.frameId() == unit && coded(frame); };
}

Match code(quint8 code, int argument)
{
    return [code, argument](const QCanBusFrame& frame) {
        const QByteArray arguments = TaskFrames::argumentsOf(frame);
        // A negative argument accepts any. Otherwise a frame without arguments does not match, and
        // the cast to quint8 lets bytes above 127 compare as 128 to 255.
        return TaskFrames::codeOf(frame) == code
               && (argument < 0 || (!arguments.isEmpty() && quint8(arguments.at(0)) == argument));
    };
}

// An empty list matches no frame, so noneOf() of an empty list matches every frame.
Match anyOf(const QList<Match>& matches)
{
    return [matches](const QCanBusFrame& frame) {
        return std::any_of(matches.cbegin(), matches.cend(), [&frame](const Match& match) { return match(frame); });
    };
}

Match noneOf(const QList<Match>& matches)
{
    const Match any = anyOf(matches);
    return [any](const QCanBusFrame& frame) { return !any(frame); };
}

Match anyFrame()
{
    return [](const QCanBusFrame&) { return true; };
}

Match reportSent()
{
    // Must stay a plain function pointer; a lambda here would go unnoticed by isReportTarget().
    return &isReport;
}

ReportClock::ReportClock(ServerBench& bench)
    : m_instrument(&bench.instrument())
    , m_time(std::make_shared<qint64>(-1))
{
    const SimulatedInstrument* instrument = m_instrument;
    std::shared_ptr<qint64> time = m_time;
    // The task core lives on this thread: the slot runs as it sends.
    m_connection = QObject::connect(bench.server().findChild<Core*>(), &Core::s_report, [instrument, time] {
        // Only the first report counts. The start value is -1, so that a report at 0 ms would
        // still register as one.
        if (*time < 0)
            *time = instrument->elapsed();
    });
}

ReportClock::~ReportClock()
{
    // The connected lambda has no receiver object whose end would cut the connection, and it holds
    // a raw instrument pointer, so it is removed here.
    QObject::disconnect(m_connection);
}

qint64 ReportClock::replyTo(const TaskFrames::Written& written) const
{
    bool found = false;
    for (const RecordedFrame& record : m_instrument->frameLog().records()) {
        // Each written record sets the flag anew, so another frame written before a reply arrives
        // clears it and the result is -1 unless the same frame matches again.
        if (record.direction == RecordedFrame::Direction::Written)
            found = record.time == written.time && record.frame.frameId() == written.frame.frameId()
                    && record.frame.payload() == written.frame.payload();
        else if (found)
            return record.time;
    }
    return -1;
}

void checkWaits(const QVector<TaskFrames::Written>& frames, const QList<Wait>& waits, const ReportClock* reported)
{
    for (const Wait& wait : waits) {
        if (isReportTarget(wait.to)) {
            checkReportWait(frames, wait, reported);
            // The helper's failed check has returned only from the helper, so the loop has to stop
            // itself.
            if (QTest::currentTestFailed())
                return;
            continue;
        }
        int pairs = 0;
        // Writing i + 1 < size() keeps the loop from running on an empty or one-frame list, where
        // size() - 1 would be easier to get wrong.
        for (int i = 0; i + 1 < frames.size(); ++i) {
            if (!wait.from(frames.at(i).frame) || !wait.to(frames.at(i + 1).frame))
                continue;
            // Counted before the gap is judged, so zero means that no neighbours matched at all,
            // which fails below.
            ++pairs;
            const qint64 gap = frames.at(i + 1).time - frames.at(i).time;
            QVERIFY2(gap >= wait.milliseconds,
                     qPrintable(QStringLiteral("%1: %2 ms after frame %3 of %4, at least %5 expected")
                                    .arg(wait.what)
                                    .arg(gap)
                                    .arg(i + 1)
                                    .arg(frames.size())
                                    .arg(wait.milliseconds)));
        }
        QVERIFY2(pairs > 0, qPrintable(QStringLiteral("%1: no such pair of frames").arg(wait.what)));
    }
}

} // namespace FrameWaits
