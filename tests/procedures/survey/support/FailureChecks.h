#pragma once

#include <QString>

class ServerBench;
class Task;

// What every failing task must leave behind. Each check reports through
// Qt Test; the caller's test has failed when QTest::currentTestFailed().
namespace FailureChecks {

// Once the recovery sequence has run: the transmitter stopped and discharged.
void checkSwitchedOff(ServerBench& bench);
// The task ends with exactly that error text, then checkSwitchedOff().
void checkFails(ServerBench& bench, const Task& task, const QString& error);
// As checkFails(), and the task wrote nothing on the bus, so its report
// carries no frame-log lines.
void checkRefused(ServerBench& bench, const Task& task, const QString& error);

} // namespace FailureChecks
