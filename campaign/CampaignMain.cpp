// The fault campaign: tasks of every kind on the simulated instrument, each
// with a fault drawn from a seeded generator at a random moment, and after
// each the checks of what the server must have done. Task k draws from a
// generator seeded with the run's seed and k, so a failing task is repeated
// alone with --from k --tasks 1.

#include "CampaignRun.h"
#include "FaultPlan.h"
#include "SimulatedInstrument.h"
#include "TaskMix.h"
#include "messages/Task.h"
#include "support/ChannelClient.h"
#include "support/FieldBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <map>
#include <random>

namespace {

const char Usage[] = "usage: measurement-campaign [--seed S] [--tasks N] [--seconds T] [--from K] [--verbose]\n"
                     "  Runs tasks of every kind on the simulated instrument, each with a fault drawn\n"
                     "  from the seed, and checks the server's answers and recovery after each.\n"
                     "  --seed S     of the faults (default 1)\n"
                     "  --tasks N    how many tasks (default 1000 without --seconds, else no limit)\n"
                     "  --seconds T  stop starting tasks after T seconds\n"
                     "  --from K     begin with task K (default 0)\n"
                     "  --verbose    print each task's plan before it runs\n";

// A negative number of tasks or seconds means that the limit was not given.
struct Options
{
    quint32 seed = 1;
    qint64 tasks = -1;
    double seconds = -1.0;
    qint64 from = 0;
    bool verbose = false;
};

// Options other than --verbose take the next argument as their value. Returns false for a missing
// value, an unknown name, a value that does not parse, or a number out of range; the options may
// then be partly filled.
bool parse(const QStringList& arguments, Options* options)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        if (name == QLatin1String("--verbose")) {
            options->verbose = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return false;
        // Stays false when no name below matches, which is how an unknown option is refused.
        bool ok = false;
        const QString& value = arguments.at(++i);
        if (name == QLatin1String("--seed"))
            options->seed = value.toUInt(&ok);
        else if (name == QLatin1String("--tasks"))
            options->tasks = value.toLongLong(&ok);
        else if (name == QLatin1String("--seconds"))
            options->seconds = value.toDouble(&ok);
        else if (name == QLatin1String("--from"))
            options->from = value.toLongLong(&ok);
        if (!ok || options->tasks < -1 || options->from < 0)
            return false;
    }
    // The default applies only when neither limit was given. With --seconds alone the number of
    // tasks stays negative, and the loop in main runs until the time is up.
    if (options->tasks < 0 && options->seconds < 0.0)
        options->tasks = 1000;
    return true;
}

void line(const QString& text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    // Flushed line by line, so that a plan printed before its task is seen even if the task hangs
    // or the output goes to a pipe.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Options options;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // The exit code is 2 for wrong arguments, 1 for a failed start or task, and 0 when all tasks
    // passed or help was asked for.
    if (!parse(arguments, &options)) {
        std::fputs(Usage, stderr);
        return 2;
    }

    FieldBench bench;
    if (!bench.start()) {
        line(QStringLiteral("campaign: the server did not start"));
        return 1;
    }
    CampaignRun campaign(bench);
    if (!campaign.noteIdleThreads()) {
        line(QStringLiteral("campaign: the server did not answer a first task"));
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    // The map is ordered by name, so the summary lists the faults in the same order on every run.
    std::map<QString, int> faults;
    qint64 number = options.from;
    // With --from 40 --tasks 3 this runs tasks 40, 41 and 42.
    for (; options.tasks < 0 || number < options.from + options.tasks; ++number) {
        // The time is checked between tasks only; one already started runs to its end, so the
        // campaign can last longer than asked.
        if (options.seconds >= 0.0 && clock.elapsed() > options.seconds * 1000.0)
            break;
        // Both halves of the 64-bit task number go into the seed, so tasks more than 2^32 apart
        // still get different seed input.
        std::seed_seq seeds{options.seed, quint32(number), quint32(number >> 32)};
        std::mt19937 random(seeds);
        // Identifiers of a task, its cancel and its displacer side by side.
        const quint32 identifier = quint32(0x100 + 4 * number) & 0x7FFFFFFC;
        // Plan, task, displacer and pieces all draw from this one generator, in this order. Moving
        // or adding a draw changes what a given seed and task number produce, and so breaks the
        // repeating of failures noted earlier.
        FaultPlan plan = FaultPlan::draw(random);
        const std::unique_ptr<Task> task = TaskMix::make(plan.kind, identifier, random);
        // Identifiers advance by 4 per task: task 5 has 0x114, its displacer 0x116, and task 6
        // begins at 0x118. The mask keeps the lowest two bits free for these neighbours.
        const std::unique_ptr<Task> displacer = plan.fault == FaultPlan::Fault::DisplacingTask
                                                    ? TaskMix::make(plan.displacer, identifier + 2, random)
                                                    : nullptr;
        // The pieces depend on the length of the encoded frame, so they can be drawn only once the
        // task exists.
        plan.drawPieces(random, ChannelClient::frameFor(*task).size());
        if (options.verbose)
            line(QStringLiteral("task %1: %2").arg(number).arg(plan.describe()));
        // Both tasks stay owned here and live until the end of this pass. An empty text means that
        // the checks passed.
        const QString failure = campaign.run(int(number), plan, *task, displacer.get());
        // The campaign stops at the first failure and prints the command that repeats this task
        // alone.
        if (!failure.isEmpty()) {
            line(QStringLiteral("campaign: FAILED at task %1 (seed %2): %3\n  plan: %4\n  repeat: measurement-campaign "
                                "--seed %2 --from %1 --tasks 1")
                     .arg(number)
                     .arg(options.seed)
                     .arg(failure, plan.describe()));
            return 1;
        }
        // Counts the fault planned for each task that passed; how many actually came is in the
        // tally.
        ++faults[FaultPlan::nameOf(plan.fault)];
    }

    QStringList counts;
    for (const auto& fault : faults)
        counts << QStringLiteral("%1 %2").arg(fault.second).arg(fault.first);
    const CampaignRun::Tally& tally = campaign.tally();
    // The task number is now one past the last task run: starting at 40 with three tasks it is 43,
    // shown as 3 tasks passed, 40 to 42.
    line(QStringLiteral("campaign: %1 tasks passed (seed %2, tasks %3 to %4) in %5 s: %6\n"
                        "  faults that came: %7; recovery sequences: %8; answers: %9 reports, %10 error reports, "
                        "%11 tasks unanswered (cancelled, displaced or client gone)")
             .arg(number - options.from)
             .arg(options.seed)
             .arg(options.from)
             .arg(number - 1)
             .arg(clock.elapsed() / 1000.0, 0, 'f', 1)
             .arg(counts.join(QStringLiteral(", ")))
             .arg(tally.faultsFired)
             .arg(tally.recoveries)
             .arg(tally.reports)
             .arg(tally.errorReports)
             .arg(tally.unanswered));
    return 0;
}
