/*
 * Times cancels one at a time: the client thread writes a prepared frame, blocks until the answer
 * with the same identifier, and only then sends the next. Meanwhile the main thread runs the event
 * loop that serves it. The two threads share the sample collection and the failure count without a
 * lock, so the main thread reads them only after the client has finished.
 */
#include "CancelBenchmark.h"

#include "BenchOptions.h"
#include "BenchOutput.h"
#include "BenchServer.h"
#include "BlockingChannelClient.h"
#include "ClientThread.h"
#include "SampleStatistics.h"
#include "messages/CancelTask.h"
#include "messages/TaskCode.h"
#include "server/ChannelFrame.h"

#include <QElapsedTimer>
#include <QVector>

namespace {

constexpr int WarmUpRounds = 20;

} // namespace

void runCancelBenchmark(const BenchOptions& options)
{
    using namespace BenchOutput;
    heading(QStringLiteral("3. Cancel round trip over loopback"));
    line(QStringLiteral("  what: a blocking client on its own thread sends a CancelTask (no task running) and "
                        "reads until its CancelReport;"));
    line(QStringLiteral("        one sample = write of the frame to the whole answer decoded (frames encoded "
                        "beforehand; %1 warm-up rounds left out)")
             .arg(WarmUpRounds));

    BenchServer server(options);
    if (!server.isListening()) {
        shortfall(QStringLiteral("  not measured: the server could not be started"));
        return;
    }
    const int rounds = options.quick ? 200 : 1000;
    QVector<QByteArray> frames;
    for (int round = 0; round < WarmUpRounds + rounds; ++round) {
        CancelTask task;
        // Identifiers start at 1, and the client looks for round + 1 in the answers; both must
        // change together. A quick run has 20 + 200 frames, identifiers 1 to 220.
        task.setIdentifier(quint32(round + 1));
        frames.append(ChannelFrame::encode(task.code(), task.toByteArray()));
    }

    const quint16 port = server.port();
    SampleStatistics roundTrips;
    int failures = 0;
    ClientThread client([&] {
        BlockingChannelClient channel;
        if (!channel.connectTo(port)) {
            // Without a connection no frame is sent, so all of them count as unanswered and the
            // run ends in a shortfall.
            failures = frames.size();
            return;
        }
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < frames.size(); ++round) {
            const qint64 sent = clock.nsecsElapsed();
            ReceivedFrame answer;
            if (!channel.write(frames.at(round)) || !channel.readAnswer(quint32(round + 1), &answer, 10000)
                || answer.code != TaskCode::Cancel) {
                ++failures;
                continue;
            }
            // Warm-up rounds give no sample, yet a failure in one of them still counts above.
            if (round >= WarmUpRounds)
                roundTrips.add(clock.nsecsElapsed() - sent);
        }
    });
    client.start();
    client.serveUntilFinished();

    if (failures > 0)
        shortfall(QStringLiteral("  cancels not answered with a CancelReport: %1").arg(failures));
    figure(QStringLiteral("round trip"), roundTrips.summary());
}
