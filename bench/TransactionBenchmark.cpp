#include "TransactionBenchmark.h"

#include "BenchOptions.h"
#include "BenchOutput.h"
#include "BenchServer.h"
#include "LoopbackClient.h"
#include "SampleStatistics.h"
#include "SimulatedInstrument.h"
#include "messages/FindTask.h"
#include "messages/TaskCode.h"
#include "server/ChannelFrame.h"

#include <QElapsedTimer>

namespace {

QByteArray findFrame(quint32 identifier)
{
    FindTask task;
    task.setIdentifier(identifier);
    task.setHub(0);
    return ChannelFrame::encode(task.code(), task.toByteArray());
}

} // namespace

// A unit-discovery task on the main unit is a plain chain of exchanges (ping,
// then firmware query, of each unit), so the time from one device write to
// the next is one whole transaction: the rest of the hand-over, the simulated
// reply, the task core's routing, the worker's 1 ms polls, and the next
// command's build and blocking hand-over. The observers connect after the
// task core, so on the main thread they run right behind its own slots.
void runTransactionBenchmark(const BenchOptions& options)
{
    using namespace BenchOutput;
    heading(QStringLiteral("1. One CAN transaction through the whole path"));
    line(QStringLiteral("  what: the real server (task core, worker thread, frame hand-over) on the simulated "
                        "instrument answering at once;"));
    line(QStringLiteral("        unit-discovery tasks (Find, hub 0: ping and firmware query of each unit) sent "
                        "one after the other;"));
    line(QStringLiteral("        one sample = time from one device write to the next within a task (first "
                        "task of the run left out)"));

    BenchServer server(options);
    LoopbackClient client;
    if (!server.isListening() || !client.connectTo(server.port()) || server.waitForInstrument() == nullptr) {
        shortfall(QStringLiteral("  not measured: the server could not be started"));
        return;
    }
    SimulatedInstrument* instrument = server.instrument();

    QElapsedTimer clock;
    clock.start();
    qint64 lastWrite = -1;
    qint64 lastRouted = -1;
    int routedSinceWrite = 0;
    bool measuring = false;
    SampleStatistics transactions;
    SampleStatistics replyRouted;
    SampleStatistics routedToNextWrite;
    const auto writes = QObject::connect(instrument, &QCanBusDevice::framesWritten, instrument, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && lastWrite >= 0) {
            transactions.add(now - lastWrite);
            if (routedSinceWrite == 1) {
                replyRouted.add(lastRouted - lastWrite);
                routedToNextWrite.add(now - lastRouted);
            }
        }
        lastWrite = now;
        routedSinceWrite = 0;
    });
    const auto replies = QObject::connect(instrument, &QCanBusDevice::framesReceived, instrument, [&] {
        lastRouted = clock.nsecsElapsed();
        ++routedSinceWrite;
    });

    const int wanted = options.quick ? 100 : 1000;
    SampleStatistics tasks;
    int failures = 0;
    quint32 identifier = 0;
    for (bool warmUp = true; transactions.count() < wanted && failures < 3; warmUp = false) {
        ++identifier;
        // The last write of one task and the first of the next are no pair.
        lastWrite = -1;
        measuring = !warmUp;
        const QByteArray frame = findFrame(identifier);
        const qint64 sent = clock.nsecsElapsed();
        client.send(frame);
        ReceivedFrame answer;
        if (!client.waitForAnswer(identifier, 10000, &answer) || answer.code != TaskCode::Find) {
            ++failures;
            continue;
        }
        if (!warmUp)
            tasks.add(clock.nsecsElapsed() - sent);
    }
    measuring = false;
    // The statistics go before the server, whose teardown must not reach them.
    QObject::disconnect(writes);
    QObject::disconnect(replies);
    if (failures > 0)
        shortfall(QStringLiteral("  tasks not answered with their report: %1").arg(failures));

    figure(QStringLiteral("transaction (device write to device write)"), transactions.summary());
    figure(QStringLiteral("  of which device write to reply routed into the worker's buffer"), replyRouted.summary());
    figure(QStringLiteral("  of which reply routed to the next device write (poll wake-up, next hand-over)"),
           routedToNextWrite.summary());
    figure(QStringLiteral("whole Find task, client send to report received"),
           QStringLiteral("%1 (%2 transactions each)")
               .arg(tasks.summary())
               .arg(tasks.count() > 0 ? double(transactions.count()) / tasks.count() + 1.0 : 0.0, 0, 'f', 1));
}
