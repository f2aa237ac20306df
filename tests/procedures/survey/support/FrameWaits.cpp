#include "FrameWaits.h"

#include "SimulatedInstrument.h"
#include "TaskFrames.h"
#include "messages/Report.h"
#include "server/Core.h"
#include "server/Server.h"
#include "support/ServerBench.h"

#include <QPair>
#include <QtTest>

namespace FrameWaits {

namespace {

// The time of a wait's `from` frame and the milliseconds from it to its `to`.
using Gap = QPair<qint64, qint64>;

bool matches(int command, quint8 code)
{
    return command == AnyCommand || command == code;
}

QString nameOf(int command)
{
    if (command == AnyCommand)
        return QStringLiteral("any");
    if (command == ReportSent)
        return QStringLiteral("report");
    return QStringLiteral("0x%1").arg(command, 2, 16, QLatin1Char('0'));
}

// The reply to the task's last frame; -1 when none came.
qint64 lastReplyTime(const SimulatedInstrument& instrument, const TaskFrames::Written& last)
{
    const QVector<RecordedFrame>& records = instrument.frameLog().records();
    bool written = false;
    for (const RecordedFrame& record : records) {
        if (record.direction == RecordedFrame::Direction::Written)
            written = record.time == last.time && record.frame.frameId() == last.frame.frameId()
                      && record.frame.payload() == last.frame.payload();
        else if (written)
            return record.time;
    }
    return -1;
}

QVector<Gap> gapsOf(const SimulatedInstrument& instrument, const QVector<TaskFrames::Written>& frames,
                    const Wait& wait, qint64 reported)
{
    QVector<Gap> gaps;
    if (wait.to == ReportSent) {
        // From the reply on: the thread may only then begin to wait.
        const qint64 reply = frames.isEmpty() ? -1 : lastReplyTime(instrument, frames.last());
        if (reply >= 0 && matches(wait.from, TaskFrames::codeOf(frames.last().frame)))
            gaps.append(qMakePair(reply, reported - reply));
        return gaps;
    }
    for (int i = 1; i < frames.size(); ++i) {
        const quint8 from = TaskFrames::codeOf(frames.at(i - 1).frame);
        const quint8 to = TaskFrames::codeOf(frames.at(i).frame);
        if (from != to && matches(wait.from, from) && matches(wait.to, to))
            gaps.append(qMakePair(frames.at(i - 1).time, frames.at(i).time - frames.at(i - 1).time));
    }
    return gaps;
}

} // namespace

ReportClock::ReportClock(ServerBench& bench)
    : m_time(std::make_shared<qint64>(-1))
{
    const SimulatedInstrument* instrument = &bench.instrument();
    std::shared_ptr<qint64> time = m_time;
    // The task core lives on this thread: the slot runs as it sends.
    m_connection = QObject::connect(bench.server().findChild<Core*>(), &Core::s_report, [instrument, time] {
        if (*time < 0)
            *time = instrument->elapsed();
    });
}

ReportClock::~ReportClock()
{
    QObject::disconnect(m_connection);
}

void checkWaits(const SimulatedInstrument& instrument, const QList<Wait>& waits, qint64 reported)
{
    const QVector<TaskFrames::Written> frames = TaskFrames::written(instrument);
    for (const Wait& wait : waits) {
        const QString name = QStringLiteral("%1 -> %2").arg(nameOf(wait.from), nameOf(wait.to));
        QVERIFY2(wait.to != ReportSent || reported >= 0, qPrintable(name + QStringLiteral(": no report time")));
        const QVector<Gap> gaps = gapsOf(instrument, frames, wait, reported);
        QVERIFY2(!gaps.isEmpty(), qPrintable(name + QStringLiteral(" never came")));
        for (const Gap& gap : gaps)
            QVERIFY2(gap.second >= wait.milliseconds, qPrintable(QStringLiteral("%1 at %2 ms: %3 ms, at least %4")
                                                                     .arg(name)
                                                                     .arg(gap.first)
                                                                     .arg(gap.second)
                                                                     .arg(wait.milliseconds)));
    }
}

} // namespace FrameWaits
