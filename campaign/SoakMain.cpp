// The long run: the server on the simulated field in real time, under a
// client that sends a survey's mix of tasks, with the process's resident
// memory, threads and open descriptors sampled as it goes. It only prints;
// the exit status says whether every task was answered.

#include "ProcessCounts.h"
#include "ProcessMeter.h"
#include "SimulatedInstrument.h"
#include "SoakSeries.h"
#include "TaskMix.h"
#include "messages/CancelTask.h"
#include "messages/EriTask.h"
#include "messages/ErrorReport.h"
#include "messages/TaskCode.h"
#include "support/FieldBench.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Goes to stdout when help is asked for and to stderr when the arguments are refused. The defaults
// named here are set in Options and, for the warm-up, in main, and have to be changed together
// with them.
const char Usage[] = "usage: measurement-soak [--minutes M] [--interval S] [--warmup S] [--seed N]\n"
                     "  Runs a survey's mix of tasks on the simulated field in real time and prints\n"
                     "  resident memory, threads and open descriptors over time, then their range\n"
                     "  and least-squares slope after the warm-up.\n"
                     "  --minutes M   length of the run (default 30)\n"
                     "  --interval S  seconds between samples (default 5)\n"
                     "  --warmup S    seconds left out of the summary (default: a third of the run, at most 600)\n"
                     "  --seed N      of the task mix (default 1)\n";

// Applies to each wait on its own: a cancelled step may spend it once on the answer and again on
// the server becoming idle.
constexpr int AnswerTimeout = 60000;

// Flushed at once because stdout is block-buffered when redirected to a file or pipe. Without that
// a long run's rows would show up late, and be lost if the process were killed.
void line(const QString& text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

struct Options
{
    double minutes = 30.0;
    double interval = 5.0;
    // Negative means not given; parse refuses negative input, so a user cannot set this mark. main
    // then derives the value from the length of the run.
    double warmup = -1.0;
    quint32 seed = 1;
};

// Takes strict pairs of name and value. A missing value, a non-number, a negative number or an
// unknown name gives false, and options set before that point stay changed.
bool parse(const QStringList& arguments, Options* options)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        if (i + 1 >= arguments.size())
            return false;
        bool ok = false;
        // Advancing the index here consumes the value, so the loop's own increment lands on the
        // next name.
        const double value = arguments.at(++i).toDouble(&ok);
        if (!ok || value < 0.0)
            return false;
        // Zero passes for the other options, but an interval of 0 fails its condition, falls
        // through to the last branch and is refused: main divides by the interval.
        if (name == QLatin1String("--minutes"))
            options->minutes = value;
        else if (name == QLatin1String("--interval") && value > 0.0)
            options->interval = value;
        else if (name == QLatin1String("--warmup"))
            options->warmup = value;
        else if (name == QLatin1String("--seed"))
            options->seed = quint32(value);
        else
            return false;
    }
    return true;
}

// What a surveying client sends: mostly resistivity imaging, with contact
// resistances, self potentials, sensor status and now and then a cancel of
// a running measurement.
enum class Step { Eri, Resistance, Sp, Sensors, CancelledEri };

Step drawStep(std::mt19937& random)
{
    // The limits below are cumulative. Of the hundred equally likely rolls, 0-69 give Eri, 70-79
    // Resistance, 80-87 Sp, 88-94 Sensors and 95-99 the cancelled Eri, so the shares are 70, 10,
    // 8, 7 and 5 percent.
    const int roll = TaskMix::draw(random, 0, 99);
    if (roll < 70)
        return Step::Eri;
    if (roll < 80)
        return Step::Resistance;
    if (roll < 88)
        return Step::Sp;
    if (roll < 95)
        return Step::Sensors;
    return Step::CancelledEri;
}

// The names are also the keys of main's tally, so two steps with the same name would be counted as
// one.
QString nameOf(Step step)
{
    switch (step) {
    case Step::Eri: return QStringLiteral("Eri");
    case Step::Resistance: return QStringLiteral("Resistance");
    case Step::Sp: return QStringLiteral("Sp");
    case Step::Sensors: return QStringLiteral("Sensors");
    case Step::CancelledEri: return QStringLiteral("cancelled Eri");
    }
    return QString();
}

TaskMix::Kind kindOf(Step step)
{
    switch (step) {
    case Step::Resistance: return TaskMix::Kind::Resistance;
    case Step::Sp: return TaskMix::Kind::Sp;
    case Step::Sensors: return TaskMix::Kind::Sensors;
    // Both steps send the same kind of task; main makes the difference by sending a cancel after
    // it.
    case Step::Eri:
    case Step::CancelledEri: break;
    }
    return TaskMix::Kind::Eri;
}

// "Open circuit\nEriThread::makeVoltageIndex, resistance == inf, resistance >
// ...MaxResistance" becomes "Open circuit\nEriThread::makeVoltageIndex,
// resistance > ...MaxResistance": the title, the function and the condition.
QString errorPlace(const QString& errorString)
{
    const QString title = errorString.section(QLatin1Char('\n'), 0, 0);
    const QStringList fields = errorString.section(QLatin1Char('\n'), 1, 1).split(QStringLiteral(", "));
    // Without a second line the split yields one empty field, and the result is the title followed
    // by a bare line break.
    if (fields.size() < 2)
        return title + QLatin1Char('\n') + fields.value(0);
    // With three fields the middle one, which carries the measured value, drops out, so errors
    // differing only in it share one key.
    return title + QLatin1Char('\n') + fields.first() + QStringLiteral(", ") + fields.last();
}

} // namespace

// Returns 2 for refused arguments, 1 when the server does not start or a wait for it fails, and 0
// after the summary. Error reports are counted but do not change the status.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Options options;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Looked for before parse, which would refuse these words as names without a value.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (!parse(arguments, &options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const double runSeconds = options.minutes * 60.0;
    // A 30-minute run gives min(600, 1800 / 3) = 600 s, a 10-minute run 200 s.
    const double warmup = options.warmup >= 0.0 ? options.warmup : std::min(600.0, runSeconds / 3.0);

    FieldBench bench;
    if (!bench.start()) {
        line(QStringLiteral("soak: the server did not start"));
        return 1;
    }
    bench.instrument().setSamplePacing(SamplePacing::AtRate);

    line(QStringLiteral("measurement-soak, %1 min, seed %2, %3; simulated field in real time")
             .arg(options.minutes)
             .arg(options.seed)
             .arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    line(QStringLiteral("  time s   resident KiB  anonymous KiB  heap KiB  threads  descriptors  tasks"));

    // Room for every sample up front: the series live on the heap they measure.
    const int samples = int(runSeconds / options.interval) + 16;
    // The defaults make room for 1800 / 5 + 16 = 376 samples. The spare ones cover the first and
    // last sample and ticks while the last task runs over the end.
    SoakSeries resident(QStringLiteral("resident memory"), QStringLiteral("KiB"), samples);
    SoakSeries anonymous(QStringLiteral("anonymous resident"), QStringLiteral("KiB"), samples);
    SoakSeries heap(QStringLiteral("heap in use"), QStringLiteral("KiB"), samples);
    SoakSeries threads(QStringLiteral("threads"), QString(), samples);
    SoakSeries descriptors(QStringLiteral("open descriptors"), QString(), samples);

    QElapsedTimer clock;
    clock.start();
    int tasks = 0;
    // Takes all readings before it stores or formats anything, so building the row does not come
    // between them. It captures by reference, so what it uses has to outlive the timer declared
    // after it.
    auto sample = [&] {
        const double seconds = clock.elapsed() / 1000.0;
        const qint64 kibibytes = ProcessMeter::residentKibibytes();
        const qint64 anonymousKibibytes = ProcessMeter::anonymousResidentKibibytes();
        const qint64 heapBytes = ProcessMeter::heapInUseBytes();
        // A negative reading is passed on as exactly -1; divided by 1024 it would round to zero in
        // the row.
        const double heapKibibytes = heapBytes < 0 ? -1.0 : heapBytes / 1024.0;
        const int threadCount = ProcessCounts::threads();
        const int descriptorCount = ProcessCounts::openDescriptors();
        resident.add(seconds, double(kibibytes));
        anonymous.add(seconds, double(anonymousKibibytes));
        heap.add(seconds, heapKibibytes);
        threads.add(seconds, threadCount);
        descriptors.add(seconds, descriptorCount);
        line(QStringLiteral("  %1  %2  %3  %4  %5  %6  %7")
                 .arg(seconds, 7, 'f', 0)
                 .arg(kibibytes, 13)
                 .arg(anonymousKibibytes, 13)
                 .arg(heapKibibytes, 8, 'f', 0)
                 .arg(threadCount, 7)
                 .arg(descriptorCount, 11)
                 .arg(tasks, 5));
    };
    // Fires only while events are processed, as in the qWait calls below. A tick may therefore
    // come late, which is why each sample carries the clock's time and not a multiple of the
    // interval.
    QTimer sampler;
    sampler.setInterval(int(options.interval * 1000.0));
    QObject::connect(&sampler, &QTimer::timeout, sample);
    // The baseline before any task; the timer's first tick comes only after a full interval.
    sample();
    sampler.start();

    // Steps, task contents and waits are all drawn from this generator, and no draw depends on an
    // answer. A seed therefore repeats the same sequence, and only how far the run gets differs.
    std::mt19937 random(options.seed);
    QMap<QString, int> counts;
    int errorReports = 0;
    // Error title and the place and condition of the diagnostic line, with
    // how often each came. The values between them are left out, so that the
    // tally stays as small as the set of places and does not grow on the
    // heap that is measured.
    QMap<QString, int> errorTexts;
    // Tasks and cancels share this counter: a cancelled step may send its Eri as 7 and its cancel
    // as 8.
    quint32 identifier = 1;
    // Checked only between steps, so a step under way is finished and the run may end a little
    // late.
    while (clock.elapsed() < runSeconds * 1000.0) {
        const Step step = drawStep(random);
        const std::unique_ptr<Task> task = TaskMix::make(kindOf(step), identifier++, random);
        ReceivedFrame answer;
        if (step == Step::CancelledEri) {
            // Only sent, not waited for, so that the cancel can arrive while the measurement runs.
            // The varying wait spreads the cancels over different stages of it.
            bench.client().send(*task);
            QTest::qWait(TaskMix::draw(random, 50, 1500));
            CancelTask cancel;
            cancel.setIdentifier(identifier++);
            // Even if the Eri has already ended or was refused, the cancel needs an answer with
            // its own code; any other ends the run.
            if (!bench.perform(cancel, &answer, AnswerTimeout) || answer.code != TaskCode::Cancel) {
                line(QStringLiteral("soak: FAILED, the cancel %1 was not answered").arg(cancel.identifier()));
                return 1;
            }
            if (!bench.waitUntilIdle(AnswerTimeout)) {
                line(QStringLiteral("soak: FAILED, the server stayed busy after the cancel %1").arg(cancel.identifier()));
                return 1;
            }
        } else {
            if (!bench.perform(*task, &answer, AnswerTimeout)) {
                line(QStringLiteral("soak: FAILED, the %1 task %2 was not answered").arg(nameOf(step)).arg(task->identifier()));
                return 1;
            }
            // An error report counts as an answer. Some are expected, since TaskMix::make builds a
            // share of its tasks to be refused.
            if (answer.code == TaskCode::Error) {
                ++errorReports;
                ErrorReport report;
                report.fromByteArray(answer.body);
                ++errorTexts[errorPlace(report.errorString())];
                // An error runs the recovery sequence; the client waits it out.
                if (!bench.waitUntilIdle(AnswerTimeout)) {
                    line(QStringLiteral("soak: FAILED, the server stayed busy after task %1").arg(task->identifier()));
                    return 1;
                }
            }
        }
        // Reached only by steps that succeeded. A cancelled step counts once, although it sent two
        // messages, so the mix adds up to the number of tasks.
        ++counts[nameOf(step)];
        ++tasks;
        // What the client and the simulated line keep for a test to read
        // is not the server's: dropped, so that only the server is measured.
        bench.client().frames().clear();
        bench.instrument().frameLog().clear();
        // The pause also lets the sampler fire between tasks.
        QTest::qWait(TaskMix::draw(random, 0, 50));
    }
    // Stopped first, so that the sample taken by hand is the last one and closes the series after
    // the final task.
    sampler.stop();
    sample();

    QStringList mix;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        mix << QStringLiteral("%1 %2").arg(count.value()).arg(count.key());
    // The clock is read again here, so the length printed is the real one, including any overrun.
    line(QStringLiteral("soak summary: %1 min, %2 tasks (%3), %4 error reports; after the warm-up of %5 s:")
             .arg(clock.elapsed() / 60000.0, 0, 'f', 1)
             .arg(tasks)
             .arg(mix.join(QStringLiteral(", ")))
             .arg(errorReports)
             .arg(warmup, 0, 'f', 0));
    for (auto text = errorTexts.cbegin(); text != errorTexts.cend(); ++text)
        line(QStringLiteral("  %1 x %2").arg(text.value(), 5).arg(QString(text.key()).replace(QLatin1Char('\n'), QLatin1String(" | "))));
    // A warm-up longer than the run leaves no samples, and these rows then show zeros with a count
    // of 0.
    line(resident.summaryLine(warmup));
    line(anonymous.summaryLine(warmup));
    line(heap.summaryLine(warmup));
    line(threads.summaryLine(warmup));
    line(descriptors.summaryLine(warmup));
    return 0;
}
