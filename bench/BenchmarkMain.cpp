/*
 * Reads the command line, prints a description of the machine and build, and runs the benchmarks
 * one after the other in this process. The benchmarks return nothing: what went wrong reaches main
 * through the shortfall list of BenchOutput, which is read once all have run. The exit status is 0
 * for a full run or the help text, 1 after a shortfall and 2 for an unknown argument.
 */
#include "BenchOptions.h"
#include "BenchOutput.h"
#include "CancelBenchmark.h"
#include "DecodeBenchmark.h"
#include "EriBenchmark.h"
#include "FloodBenchmark.h"
#include "IdleBenchmark.h"
#include "TransactionBenchmark.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

#include <cstdio>

namespace {

const char Usage[] = "usage: measurement-benchmarks [--quick] [--without-server]\n"
                     "  Prints timings of the server's main paths on the simulated instrument;\n"
                     "  exits 1 when a benchmark could not be measured or a task it sent went\n"
                     "  unanswered, naming it on standard error. No timing is judged.\n"
                     "  --quick           a smoke run of a few seconds in all\n"
                     "  --without-server  start no server, so that the benchmarks that need one\n"
                     "                    are not measured (shows that the exit status says so)\n";

} // namespace

// Prints figures only: nothing here judges them, so the exit status tells
// only whether every benchmark could run and had its tasks answered.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    BenchOptions options;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Arguments are taken in order and the first one that ends the program wins: an unknown
    // argument before --help gives 2, after it 0.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--quick")) {
            options.quick = true;
        } else if (argument == QLatin1String("--without-server")) {
            options.withoutServer = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n%s", qPrintable(argument), Usage);
            return 2;
        }
    }

    using namespace BenchOutput;
    line(QStringLiteral("measurement-benchmarks, %1 run, %2")
             .arg(options.quick ? QStringLiteral("quick") : QStringLiteral("full"),
                  QDateTime::currentDateTime().toString(Qt::ISODate)));
    // The macros must expand to string literals, as QLatin1String takes them directly; an empty
    // list of sanitizers is printed as "none".
    const QString sanitizers = QLatin1String(MS_BENCH_SANITIZERS);
    line(QStringLiteral("  %1 cores, %2, Qt %3, build type %4, sanitizers %5; simulated instrument answering at once")
             .arg(QThread::idealThreadCount())
             .arg(QSysInfo::prettyProductName(), QLatin1String(qVersion()), QLatin1String(MS_BENCH_BUILD_TYPE),
                  sanitizers.isEmpty() ? QStringLiteral("none") : sanitizers));

    runTransactionBenchmark(options);
    runDecodeBenchmark(options);
    runFloodBenchmark(options);
    runCancelBenchmark(options);
    runIdleBenchmark(options);
    // Replaces the process-wide hardware factors and leaves them so; a benchmark added after it
    // would run with those.
    runEriBenchmark(options);

    const QStringList failed = headingsWithShortfalls();
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "measurement-benchmarks: not measured in full: %s\n",
                     qPrintable(failed.join(QStringLiteral("; "))));
        return 1;
    }
    return 0;
}
