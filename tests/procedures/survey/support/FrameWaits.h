#pragma once

#include "TaskFrames.h"

#include <QCanBusFrame>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <memory>

class ServerBench;
class SimulatedInstrument;

// The waits between the frames a task thread wrote, checked as lower bounds on
// the simulated instrument's clock: a sleep is never shorter, so a loaded
// machine only makes the gaps longer.
namespace FrameWaits {

using Match = std::function<bool(const QCanBusFrame&)>;

// A frame with the command code and, when it is given, that first argument
// byte after the command identifier; to whichever unit, or to the unit of
// the main unit with that hardware identifier.
Match code(quint8 code, int argument = -1);
Match command(quint32 unit, quint8 code, int argument = -1);
Match anyOf(const QList<Match>& matches);
// A set form sends one command to its units back to back: noneOf({code(c)})
// as the other end of a wait keeps those neighbours out of it.
Match noneOf(const QList<Match>& matches);
Match anyFrame();
// In a Wait's `to`: the task's report, at the time a ReportClock took. The
// wait then runs from the reply to the task's last frame, which must match
// `from`: the thread may only begin to wait once that reply came.
Match reportSent();

// At least `milliseconds` from each frame that matches `from` to the frame
// written right after it, whenever that one matches `to`.
struct Wait
{
    QString what;
    Match from;
    Match to;
    int milliseconds;
};

// The instrument's time at which the task core sent the first report after
// it was built: as near to the thread's end as the main thread sees it.
class ReportClock
{
public:
    explicit ReportClock(ServerBench& bench);
    ~ReportClock();
    ReportClock(const ReportClock&) = delete;
    ReportClock& operator=(const ReportClock&) = delete;

    // -1 before a report.
    qint64 time() const { return *m_time; }
    // When the reply to the written frame came; -1 when none did.
    qint64 replyTo(const TaskFrames::Written& written) const;

private:
    const SimulatedInstrument* m_instrument;
    std::shared_ptr<qint64> m_time;
    QMetaObject::Connection m_connection;
};

// Every wait held at each of its pairs, and each wait had a pair at all, so
// that a frame order the caller did not foresee fails instead of passing.
// A wait to the report needs the clock.
void checkWaits(const QVector<TaskFrames::Written>& frames, const QList<Wait>& waits,
                const ReportClock* reported = nullptr);

} // namespace FrameWaits
