/*
 * Measures how much CPU time the process uses while a started server has two connected clients and
 * no task to carry out. Once both connections have settled, CPU, context-switch and wall-clock
 * readings are taken on either side of one event-loop run, and their differences are printed.
 * Server and clients depend on that loop, so the waits run it rather than sleep. If the setup
 * fails, a shortfall line replaces the figures.
 */
#include "IdleBenchmark.h"

#include "BenchOptions.h"
#include "BenchOutput.h"
#include "BenchServer.h"
#include "EventLoopWait.h"
#include "LoopbackClient.h"
#include "ProcessMeter.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

// The clients live in this process too; all they do is take the identity
// block every 500 ms, which the figure includes.
void runIdleBenchmark(const BenchOptions& options)
{
    using namespace BenchOutput;
    const int window = options.quick ? 1000 : 10000;
    heading(QStringLiteral("4. CPU time of the idle server"));
    line(QStringLiteral("  what: server and identity block started, one client on the task channel and one on the "
                        "identity block, nothing sent;"));
    line(QStringLiteral("        CPU time of the whole process (CLOCK_PROCESS_CPUTIME_ID, getrusage) over %1 s of "
                        "its event loop")
             .arg(window / 1000));

    BenchServer server(options, true);
    LoopbackClient taskClient;
    QTcpSocket identityClient;
    qint64 identityBytes = 0;
    QObject::connect(&identityClient, &QIODevice::readyRead, &identityClient,
                     [&] { identityBytes += identityClient.readAll().size(); });
    identityClient.connectToHost(QHostAddress::LocalHost, server.identityPort());
    // The operands run left to right and stop at the first failure, so the instrument is waited
    // for only once the task client has connected.
    if (!server.isListening() || !taskClient.connectTo(server.port()) || server.waitForInstrument() == nullptr
        || !identityClient.waitForConnected(10000)) {
        shortfall(QStringLiteral("  not measured: the server could not be started"));
        return;
    }
    // Let both connections settle before the window opens.
    EventLoopWait::forMilliseconds(200);
    // Drops what arrived while settling, so that the count printed at the end covers the window
    // alone.
    identityBytes = 0;

    const qint64 cpuBefore = ProcessMeter::cpuNanoseconds();
    const ProcessMeter::Usage usageBefore = ProcessMeter::usage();
    QElapsedTimer wall;
    wall.start();
    EventLoopWait::forMilliseconds(window);
    // The measured length, not the requested one, becomes the divisor below, since the loop may
    // run slightly over.
    const qint64 wallNanoseconds = wall.nsecsElapsed();
    const qint64 cpu = ProcessMeter::cpuNanoseconds() - cpuBefore;
    const ProcessMeter::Usage usageAfter = ProcessMeter::usage();

    // For example, 5 ms of CPU time in a window of exactly 10 s is 100 * 5e6 / 1e10 = 0.0500 %.
    figure(QStringLiteral("CPU time"),
           QStringLiteral("%1 in %2 s of wall time (%3 % of one core)")
               .arg(milliseconds(double(cpu)))
               .arg(double(wallNanoseconds) / 1.0e9, 0, 'f', 3)
               .arg(100.0 * double(cpu) / double(wallNanoseconds), 0, 'f', 4));
    figure(QStringLiteral("user / system (getrusage)"),
           QStringLiteral("%1 ms / %2 ms")
               .arg(double(usageAfter.userMicroseconds - usageBefore.userMicroseconds) / 1000.0, 0, 'f', 3)
               .arg(double(usageAfter.systemMicroseconds - usageBefore.systemMicroseconds) / 1000.0, 0, 'f', 3));
    figure(QStringLiteral("context switches, voluntary / involuntary"),
           QStringLiteral("%1 / %2")
               .arg(usageAfter.voluntarySwitches - usageBefore.voluntarySwitches)
               .arg(usageAfter.involuntarySwitches - usageBefore.involuntarySwitches));
    figure(QStringLiteral("identity block bytes received meanwhile"), QString::number(identityBytes));
}
