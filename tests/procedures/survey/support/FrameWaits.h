#pragma once

#include <QList>
#include <QMetaObject>
#include <QtGlobal>

#include <memory>

class ServerBench;
class SimulatedInstrument;

// The waits of the task threads, checked on the instrument's frame-log times
// as lower bounds only: sleeps are never shorter, so a loaded machine only
// makes the gaps longer.
namespace FrameWaits {

// In a Wait: whatever command it is.
constexpr int AnyCommand = -1;
// In a Wait's `to`: the task's report, from the reply to the task's last
// frame, which is of the command `from`.
constexpr int ReportSent = -2;

// At least `milliseconds` from a frame of the command `from` to the frame the
// task wrote next, when that one is of the command `to`. Neighbours of one
// command are never a wait: a set form sends to its units one after another.
struct Wait
{
    int from;
    int to;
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

private:
    std::shared_ptr<qint64> m_time;
    QMetaObject::Connection m_connection;
};

// Every neighbouring pair of a wait kept it, and each wait came at least
// once. `reported` is the ReportClock's time, for the waits before the report.
void checkWaits(const SimulatedInstrument& instrument, const QList<Wait>& waits, qint64 reported = -1);

} // namespace FrameWaits
