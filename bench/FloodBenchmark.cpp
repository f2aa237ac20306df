/*
 * Sends a long stream of bytes that holds no delimiter and reports how long it takes and how far
 * the process's peak memory grows. The first part goes through the real server: a client thread
 * writes while the main thread runs the event loop. The second feeds the same piece to a bare
 * buffer, which shows how much of the growth the buffer accounts for. Both take the memory
 * baseline just before the first byte, and in the first part two semaphores keep the client
 * waiting until that is done.
 */
#include "FloodBenchmark.h"

#include "BenchOptions.h"
#include "BenchOutput.h"
#include "BenchServer.h"
#include "BlockingChannelClient.h"
#include "ClientThread.h"
#include "EventLoopWait.h"
#include "ProcessMeter.h"
#include "WarningCounter.h"
#include "messages/CancelTask.h"
#include "messages/TaskCode.h"
#include "model/ServerSide.h"
#include "server/ChannelBuffer.h"
#include "server/ChannelFrame.h"

#include <QElapsedTimer>
#include <QSemaphore>

namespace {

// Exactly 1024 pieces of 64 KiB, 67108864 bytes, so the loops that count up by the piece size end
// on this value without overshooting.
constexpr qint64 FloodBytes = qint64(64) * 1024 * 1024;
constexpr int PieceBytes = 64 * 1024;
// Written into the cancel and looked for among the answers, so that other frames from the server
// are passed over.
constexpr quint32 ProbeIdentifier = 0x464C4F44;

QString megabytesPerSecond(qint64 bytes, qint64 nanoseconds)
{
    // Bytes per nanosecond times 1000 are MB/s: 67108864 bytes in 500000000 ns give 134.2. A time
    // of 0 prints 0.
    return QStringLiteral("%1 MB/s").arg(nanoseconds > 0 ? double(bytes) * 1.0e3 / double(nanoseconds) : 0.0, 0,
                                         'f', 1);
}

// Growth of the peak resident size from a starting point. Free heap pages go
// back to the kernel first: pages an earlier benchmark touched and freed
// would otherwise be reused unseen.
class PeakMeter
{
public:
    void start()
    {
        // The order matters: the heap is released first, so the reset peak starts from the smaller
        // resident size. Resetting before the release would leave the freed pages in the peak.
        ProcessMeter::releaseFreeHeap();
        m_reset = ProcessMeter::resetPeakResident();
        m_residentBefore = ProcessMeter::residentKibibytes();
        m_peakBefore = ProcessMeter::peakResidentKibibytes();
    }

    QString growth() const
    {
        using BenchOutput::kibibytes;
        // Reads the peak at the moment of the call, so ask for the growth right after the measured
        // work and before anything else allocates.
        const qint64 peakAfter = ProcessMeter::peakResidentKibibytes();
        if (!m_reset)
            return QStringLiteral("VmHWM %1 before, %2 after (the peak could not be reset: the growth is at most "
                                  "the difference)")
                .arg(kibibytes(m_peakBefore), kibibytes(peakAfter));
        // With 50000 KiB resident before and a peak of 52500 KiB, the growth is 2500 KiB. This
        // holds only after a reset; otherwise the peak may stem from earlier work, hence the other
        // text above.
        return QStringLiteral("%1 (VmHWM %2 after, VmRSS %3 before)")
            .arg(kibibytes(peakAfter - m_residentBefore), kibibytes(peakAfter), kibibytes(m_residentBefore));
    }

private:
    bool m_reset = false;
    qint64 m_residentBefore = 0;
    qint64 m_peakBefore = 0;
};

// Filled in by the client thread and read by the main thread after that thread has ended, so it
// needs no lock. A client that cannot connect leaves the other fields at their defaults.
struct FloodOutcome
{
    bool connected = false;
    bool written = false;
    bool answered = false;
    quint8 answerCode = 0;
    qint64 nanoseconds = 0;
};

// The client sits on a thread of its own and hands the kernel one 64 KiB
// piece at a time, so that the peak resident size grows only by what the
// server side holds. Behind the flood come a delimiter (the flood's tail is
// then cut as one frame with a wrong digest) and a cancel, whose answer shows
// that the server has taken every byte and still serves the channel.
void measureThroughServer(const BenchOptions& options, const QByteArray& piece)
{
    using namespace BenchOutput;
    line(QStringLiteral("  through the real server over loopback (client on its own thread; then a delimiter and a "
                        "CancelTask frame):"));
    BenchServer server(options);
    if (!server.isListening()) {
        shortfall(QStringLiteral("    not measured: the server could not be started"));
        return;
    }
    const quint16 port = server.port();
    CancelTask probe;
    probe.setIdentifier(ProbeIdentifier);
    const QByteArray probeFrame = ChannelFrame::encode(probe.code(), probe.toByteArray());

    QSemaphore connected;
    QSemaphore go;
    FloodOutcome outcome;
    ClientThread client([&] {
        BlockingChannelClient channel;
        outcome.connected = channel.connectTo(port);
        // Released whether or not the connection came about; the result itself is in the outcome.
        connected.release();
        if (!outcome.connected)
            return;
        // Holds the first byte back until the main thread has taken its baseline, as the flood
        // would otherwise be partly in it.
        go.acquire();
        QElapsedTimer timer;
        timer.start();
        bool written = true;
        // The first failed write ends the flood, and the delimiter and the cancel are then not
        // sent either.
        for (qint64 sent = 0; written && sent < FloodBytes; sent += piece.size())
            written = channel.write(piece);
        outcome.written = written && channel.write(ServerSide::Property::Delimiter) && channel.write(probeFrame);
        ReceivedFrame answer;
        outcome.answered = outcome.written && channel.readAnswer(ProbeIdentifier, &answer, 120000);
        outcome.answerCode = answer.code;
        outcome.nanoseconds = timer.nsecsElapsed();
    });

    // Created before the client starts, so that warnings from the connection onwards are counted.
    const WarningCounter warnings;
    client.start();
    // From the moment the task core and its instrument exist.
    EventLoopWait::until([&] { return connected.available() > 0 && server.instrument() != nullptr; }, 10000);
    PeakMeter peak;
    peak.start();
    // A client that has already given up does not take this permit, which does no harm.
    go.release();
    client.serveUntilFinished();
    const QString growth = peak.growth();

    if (!outcome.connected || !outcome.written) {
        shortfall(QStringLiteral("    not measured: the client could not %1")
                 .arg(outcome.connected ? QStringLiteral("write") : QStringLiteral("connect")));
        return;
    }
    // The time runs on to the answer, while the rate counts the flood's bytes alone and leaves out
    // the delimiter and the cancel.
    figure(QStringLiteral("  time, first byte written to CancelReport read"),
           QStringLiteral("%1 (%2)").arg(milliseconds(double(outcome.nanoseconds)),
                                         megabytesPerSecond(FloodBytes, outcome.nanoseconds)));
    // The code is looked at only if an answer came; without one it says nothing.
    figure(QStringLiteral("  answer to the cancel behind the flood"),
           !outcome.answered ? QStringLiteral("none within 120 s")
           : outcome.answerCode == TaskCode::Cancel ? QStringLiteral("CancelReport")
                                                    : QStringLiteral("code %1").arg(outcome.answerCode));
    figure(QStringLiteral("  peak resident size growth of the process"), growth);
    figure(QStringLiteral("  server warnings meanwhile (counted, not shown)"),
           QStringLiteral("%1; first: %2; last: %3").arg(warnings.count()).arg(warnings.first(), warnings.last()));
    // Comes after the figures, so they are printed even when the missing or wrong answer makes the
    // run fail.
    if (!outcome.answered || outcome.answerCode != TaskCode::Cancel)
        shortfall(QStringLiteral("    the cancel behind the flood was not answered with a CancelReport"));
}

// The server's read loop without the socket: what the buffer alone holds.
void measureBufferAlone(const QByteArray& piece)
{
    using namespace BenchOutput;
    line(QStringLiteral("  ChannelBuffer alone (64 KiB appends, cut, drop of stale bytes, as the server's read "
                        "loop; no socket):"));
    PeakMeter peak;
    peak.start();
    QElapsedTimer timer;
    timer.start();
    ChannelBuffer buffer;
    int largest = 0;
    int frames = 0;
    for (qint64 appended = 0; appended < FloodBytes; appended += piece.size()) {
        // A copy, as each socket read is a new array.
        buffer.append(QByteArray(piece.constData(), piece.size()));
        QByteArray frame;
        while (buffer.takeFrame(&frame))
            ++frames;
        // Taken after the whole frames are cut and before stale bytes are dropped, which is when
        // the buffer holds what the loop has to carry; after the drop the figure could come out
        // smaller.
        largest = qMax(largest, buffer.size());
        buffer.dropStaleBytes();
    }
    const qint64 nanoseconds = timer.nsecsElapsed();
    figure(QStringLiteral("  time"), QStringLiteral("%1 (%2)").arg(milliseconds(double(nanoseconds)),
                                                               megabytesPerSecond(FloodBytes, nanoseconds)));
    figure(QStringLiteral("  largest buffer"), QStringLiteral("%1 bytes (bound %2 bytes; %3 frames cut)")
                                                   .arg(largest)
                                                   .arg(ChannelBuffer::MaxSize)
                                                   .arg(frames));
    figure(QStringLiteral("  peak resident size growth of the process"), peak.growth());
}

} // namespace

void runFloodBenchmark(const BenchOptions& options)
{
    using namespace BenchOutput;
    heading(QStringLiteral("2b. 64 MiB arriving without a delimiter"));
    line(QStringLiteral("  what: 64 MiB of 0xA5 bytes in 64 KiB pieces; memory = growth of the peak resident size "
                        "(VmHWM, reset through"));
    line(QStringLiteral("        /proc/self/clear_refs) over the resident size just before; 1 MB = 10^6 bytes"));
    // One piece serves both parts and is not changed, so the client thread can read it by
    // reference.
    const QByteArray piece(PieceBytes, char(0xA5));
    measureThroughServer(options, piece);
    measureBufferAlone(piece);
}
