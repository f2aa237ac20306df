/*
 * Sends a task that must fail, compares the error it reports and then checks that the transmitter
 * is off. The checks build on each other, and a failed Qt Test macro returns only from the
 * function it stands in, so each caller looks at currentTestFailed() before going on.
 */
#include "FailureChecks.h"

#include "SimulatedInstrument.h"
#include "SimulatedTransmitter.h"
#include "TaskFrames.h"
#include "messages/ErrorReport.h"
#include "messages/Task.h"
#include "messages/TaskCode.h"
#include "support/ServerBench.h"

#include <QtTest>

namespace FailureChecks {

namespace {

void checkErrorReport(ServerBench& bench, const Task& task, const QString& error, ErrorReport& report)
{
    ReceivedFrame answer;
    QVERIFY(bench.perform(task, &answer));
    report.fromByteArray(answer.body);
    // Compared before the code, so a mismatch shows the reported text.
    QCOMPARE(report.errorString(), error);
    QCOMPARE(int(answer.code), int(TaskCode::Error));
}

} // namespace

void checkSwitchedOff(ServerBench& bench)
{
    QVERIFY(bench.waitUntilIdle());
    QVERIFY(bench.instrument().transmitter().stopped());
    QVERIFY(bench.instrument().transmitter().discharged());
}

void checkFails(ServerBench& bench, const Task& task, const QString& error)
{
    ErrorReport report;
    checkErrorReport(bench, task, error, report);
    if (QTest::currentTestFailed())
        return;
    checkSwitchedOff(bench);
}

void checkRefused(ServerBench& bench, const Task& task, const QString& error)
{
    ErrorReport report;
    checkErrorReport(bench, task, error, report);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(report.records().isEmpty());
    checkSwitchedOff(bench);
    if (QTest::currentTestFailed())
        return;
    // The recovery has run by now, but written() leaves its frames out, so zero still holds.
    QCOMPARE(TaskFrames::written(bench.instrument()).size(), 0);
}

} // namespace FailureChecks
