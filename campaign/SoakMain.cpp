// The long run: the simulated server program in a process of its own, as a
// user runs it, under a client on the task channel that sends tasks of every
// kind with their refusals, failures and cancels, and the server's resident
// memory, threads and open descriptors sampled from outside as it goes. It
// only prints; the exit status says whether every task was answered.

#include "ProcessCounts.h"
#include "ProcessMeter.h"
#include "ServerProcess.h"
#include "SoakChannel.h"
#include "SoakSeries.h"
#include "TaskMix.h"
#include "messages/CancelTask.h"
#include "messages/SensorsTask.h"
#include "messages/SettingsTask.h"
#include "messages/TaskCode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QTcpServer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>

namespace {

// Printed on stdout with exit status 0 when help is asked for, and on stderr with status 2 when
// parse() turns the arguments down. The defaults named here stand as numbers in Options and in
// main(), so a change there has to be repeated in this text.
const char Usage[] =
    "usage: measurement-soak [--minutes M] [--interval S] [--warmup S] [--seed N] [-- SERVER OPTIONS]\n"
    "  Starts measurement-server-simulated of the same build as a child process, sends it\n"
    "  tasks of every kind (with refused, failing and cancelled ones) over the task channel\n"
    "  and prints the child's resident memory, threads and open descriptors over time, then\n"
    "  their range and least-squares slope after the warm-up.\n"
    "  --minutes M   length of the run (default 60)\n"
    "  --interval S  seconds between samples (default 5)\n"
    "  --warmup S    seconds left out of the summary (default: half the run, at most 1800)\n"
    "  --seed N      of the task mix, and of the server's noise unless given after -- (default 1)\n"
    "  Options after -- go to the server program (see measurement-server-simulated --help).\n"
    "  The server listens on ports 19818 and 22539: both must be free.\n";

// In milliseconds, like ConnectTimeout. The same limit serves for the wait for answers and for the
// wait until a recovery is over.
constexpr int AnswerTimeout = 60000;
constexpr int ConnectTimeout = 10000;
constexpr quint16 TaskPort = 19818;
constexpr quint16 IdentityPort = 22539;

// Written by the signal handler and read by the channel's idle callback. A volatile sig_atomic_t
// is what the language lets a handler write to.
volatile std::sig_atomic_t interrupted = 0;

// Only sets the flag. The next idle call then returns false, the running wait ends, and main()
// leaves through fail(), which stops the child process as well.
void onSignal(int)
{
    interrupted = 1;
}

// Flushes after the line, because stdout is block-buffered when it goes to a file or a pipe and
// the samples would otherwise show up long after they were taken.
void line(const QString& text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// What parse() fills in. A negative warmup means that none was given; main() then works it out
// from the length of the run. A negative value can't come from the command line, since parse()
// rejects it.
struct Options
{
    double minutes = 60.0;
    double interval = 5.0;
    double warmup = -1.0;
    quint32 seed = 1;
    QStringList serverArguments;
};

// Reads pairs of a name and a number until "--" and hands whatever follows to the server program
// untouched. False for an unknown name, a missing or negative number, or an interval of 0; options
// read before the bad one have been stored by then.
bool parse(const QStringList& arguments, Options* options)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        if (name == QLatin1String("--")) {
            options->serverArguments = arguments.mid(i + 1);
            break;
        }
        // A name in last place has no value to go with it.
        if (i + 1 >= arguments.size())
            return false;
        bool ok = false;
        // Steps over the value too, so the loop's own increment lands on the next name. Fractions
        // count: "--minutes 0.5" runs for 30 s.
        const double value = arguments.at(++i).toDouble(&ok);
        if (!ok || value < 0.0)
            return false;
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
    // Looks at the start of the argument so that both "--seed 7" and "--seed=7" are recognised.
    const bool seedGiven = std::any_of(options->serverArguments.cbegin(), options->serverArguments.cend(),
                                       [](const QString& argument) { return argument.startsWith(QLatin1String("--seed")); });
    // Without a seed of its own the server gets that of the task mix, so one number sets both.
    if (!seedGiven)
        options->serverArguments << QStringLiteral("--seed") << QString::number(options->seed);
    return true;
}

// The probe gives the port up again when it goes out of scope, so the server started afterwards
// can take it.
bool portFree(quint16 port)
{
    // As the server listens: on every address.
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}

// One step of what a user does: a task on its own, or one of the paths
// where the task core itself answers, displaces or cancels.
enum class Step { Single, Initialize, Busy, Cancelled, Displaced };

// The roll runs from 0 to 99 with both ends included, so the differences between the limits are
// percentages: 82 Single, 3 Initialize, 5 Busy, 6 Cancelled and 4 Displaced. A roll of 84 gives
// Initialize, one of 96 Displaced.
Step drawStep(std::mt19937& random)
{
    const int roll = TaskMix::draw(random, 0, 99);
    if (roll < 82)
        return Step::Single;
    if (roll < 85)
        return Step::Initialize;
    if (roll < 90)
        return Step::Busy;
    if (roll < 96)
        return Step::Cancelled;
    return Step::Displaced;
}

// Mostly resistivity imaging, as on a survey, and every other kind now and then.
TaskMix::Kind drawKind(std::mt19937& random)
{
    // 82 equally likely rolls: 40 of them are Eri, 7 each Resistance and Sp, 5 each Hidden,
    // Command and Lab, 4 Sensors, and 3 each Settings, Hubs and Find. The upper end has to move
    // with the limits when a weight changes, or Lab takes up the difference.
    const int roll = TaskMix::draw(random, 0, 81);
    if (roll < 40)
        return TaskMix::Kind::Eri;
    if (roll < 47)
        return TaskMix::Kind::Resistance;
    if (roll < 54)
        return TaskMix::Kind::Sp;
    if (roll < 58)
        return TaskMix::Kind::Sensors;
    if (roll < 63)
        return TaskMix::Kind::Hidden;
    if (roll < 66)
        return TaskMix::Kind::Settings;
    if (roll < 69)
        return TaskMix::Kind::Hubs;
    if (roll < 72)
        return TaskMix::Kind::Find;
    if (roll < 77)
        return TaskMix::Kind::Command;
    return TaskMix::Kind::Lab;
}

// The key under which a sent task is counted in the summary.
QString nameOf(quint8 code)
{
    switch (code) {
    case TaskCode::Cancel: return QStringLiteral("Cancel");
    case TaskCode::Command: return QStringLiteral("Command");
    case TaskCode::Eri: return QStringLiteral("Eri");
    case TaskCode::Find: return QStringLiteral("Find");
    case TaskCode::Hubs: return QStringLiteral("Hubs");
    case TaskCode::Initialize: return QStringLiteral("Initialize");
    case TaskCode::Lab: return QStringLiteral("Lab");
    case TaskCode::Resistance: return QStringLiteral("Resistance");
    case TaskCode::Sensors: return QStringLiteral("Sensors");
    case TaskCode::Settings: return QStringLiteral("Settings");
    case TaskCode::Sp: return QStringLiteral("Sp");
    case TaskCode::Hidden: return QStringLiteral("Hidden");
    }
    // A code without a name is still counted, under its number.
    return QString::number(code);
}

// Gives "12 Eri, 3 Sp" for the counts Eri 12 and Sp 3. The map keeps its keys sorted, so the order
// is by name and not by count; an empty map gives an empty string.
QString tally(const QMap<QString, int>& counts)
{
    QStringList parts;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        parts << QStringLiteral("%1 %2").arg(count.value()).arg(count.key());
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Exit status 0 means the run reached its end with the tasks answered, or that help was printed; 2
// stands for bad arguments; 1 for a taken port, a server that did not start or ended early, an
// unanswered task or an interruption. There is no event loop: the work is done inside the
// channel's blocking waits, and sampling hangs on their idle callback.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Options options;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (!parse(arguments, &options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // In seconds, as the warm-up is. The default of 60 minutes gives 3600 s and a warm-up of 1800
    // s; a run of 10 minutes gives 600 s and 300 s.
    const double runSeconds = options.minutes * 60.0;
    // The heap's pages take about half an hour of the mix to settle.
    const double warmup = options.warmup >= 0.0 ? options.warmup : std::min(1800.0, runSeconds / 2.0);

    // Checked before the child starts. With another server on the task port, the client could
    // connect to that one while the samples came from the child.
    for (const quint16 port : {TaskPort, IdentityPort}) {
        if (!portFree(port)) {
            line(QStringLiteral("soak: port %1 is taken (is another server running?)").arg(port));
            return 1;
        }
    }
    // Found from the place of this executable, so the working directory doesn't matter.
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../simulator/measurement-server-simulated"));
    // Set before the child exists, so that an interruption from here on goes through fail() and
    // its server.stop() rather than ending this process on the spot.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    ServerProcess server;
    if (!server.startProgram(program, options.serverArguments)) {
        line(QStringLiteral("soak: %1 did not start: %2").arg(QDir::cleanPath(program), server.errorString()));
        return 1;
    }
    const qint64 pid = server.processId();

    line(QStringLiteral("measurement-soak, %1 min, seed %2, %3; measurement-server-simulated %4 (pid %5)")
             .arg(options.minutes)
             .arg(options.seed)
             .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
             .arg(options.serverArguments.join(QLatin1Char(' ')))
             .arg(pid));
    line(QStringLiteral("  time s   resident KiB  anonymous KiB  threads  descriptors  tasks"));

    // Room for every sample up front: the soak's own memory does not grow either.
    const int samples = int(runSeconds / options.interval) + 16;
    // An hour sampled every 5 s makes 3600 / 5 + 16 = 736 places. The extra ones take the sample
    // at time 0, the closing one after the loop and those that fall due while the last step
    // finishes.
    SoakSeries resident(QStringLiteral("resident memory"), QStringLiteral("KiB"), samples);
    SoakSeries anonymous(QStringLiteral("anonymous resident"), QStringLiteral("KiB"), samples);
    SoakSeries threads(QStringLiteral("threads"), QString(), samples);
    SoakSeries descriptors(QStringLiteral("open descriptors"), QString(), samples);

    // Started here because the idle callback refers to it from the first connection attempt on; it
    // is set back to zero when the run proper begins.
    QElapsedTimer clock;
    clock.start();
    int tasks = 0;
    // Takes one reading of the child and both stores and prints it. The four series get the same
    // time, read once at the start, so their entries belong together. The widths match the heading
    // printed above.
    auto sample = [&] {
        const double seconds = clock.elapsed() / 1000.0;
        const qint64 kibibytes = ProcessMeter::residentKibibytes(pid);
        const qint64 anonymousKibibytes = ProcessMeter::anonymousResidentKibibytes(pid);
        const int threadCount = ProcessCounts::threads(pid);
        const int descriptorCount = ProcessCounts::openDescriptors(pid);
        resident.add(seconds, double(kibibytes));
        anonymous.add(seconds, double(anonymousKibibytes));
        threads.add(seconds, threadCount);
        descriptors.add(seconds, descriptorCount);
        line(QStringLiteral("  %1  %2  %3  %4  %5  %6")
                 .arg(seconds, 7, 'f', 0)
                 .arg(kibibytes, 13)
                 .arg(anonymousKibibytes, 13)
                 .arg(threadCount, 7)
                 .arg(descriptorCount, 11)
                 .arg(tasks, 5));
    };
    // The clock counts milliseconds, the option seconds.
    const qint64 intervalMs = qint64(options.interval * 1000.0);
    // From the server's first answer on: before it, the child may not even
    // be the server program yet.
    qint64 nextSample = -1;
    // Stays true once set, so that fail() can tell an ended server from an interruption.
    bool serverEnded = false;
    // Between the client's reads: the samples fall due, and the run stops
    // when it is interrupted or the server has ended.
    SoakChannel channel([&] {
        // The next time is counted from the one that was due, not from now, so late calls don't
        // add up: with an interval of 5000 ms, a call at 5300 still leaves the next sample at
        // 10000. After a longer gap the overdue samples follow one per call. A negative time
        // switches sampling off.
        if (nextSample >= 0 && clock.elapsed() >= nextSample) {
            sample();
            nextSample += intervalMs;
        }
        if (!server.isRunning())
            serverEnded = true;
        return interrupted == 0 && !serverEnded;
    });

    // Returns the exit status, so a caller can write "return fail(...)". The ended server has to
    // be asked about first: it makes the idle callback return false too, which stops the channel,
    // and the message would otherwise speak of an interruption.
    auto fail = [&](const QString& what) {
        if (serverEnded)
            line(QStringLiteral("soak: FAILED, the server ended (exit status %1) %2").arg(server.exitCode()).arg(what));
        else if (channel.stopped())
            line(QStringLiteral("soak: interrupted %1").arg(what));
        else
            line(QStringLiteral("soak: FAILED, task %1 was not answered %2").arg(channel.unanswered()).arg(what));
        server.stop();
        return 1;
    };

    if (!channel.connectTo(TaskPort, ConnectTimeout))
        return fail(QStringLiteral("while connecting"));

    // The single source of chance for steps, kinds, task contents and pauses. The same seed
    // repeats the same sequence of them; how far the run gets into it depends on the time the
    // server takes. An added or removed draw changes everything after it.
    std::mt19937 random(options.seed);
    QMap<QString, int> kinds;
    QMap<QString, int> steps;
    // Counts before sending, so a task that could not be sent is included in the total. The
    // hub-count tasks of waitUntilIdle() do not pass through here and are in neither count.
    auto send = [&](const Task& task, SoakChannel::Answer answer) {
        ++kinds[nameOf(task.code())];
        ++tasks;
        return channel.send(task, answer);
    };
    auto sendDue = [&](const Task& task) { return send(task, SoakChannel::Answer::Due); };
    // Takes the identifier from the channel's counter, as the cancels and the restoring tasks do,
    // so that an answer can be matched to one task.
    auto drawTask = [&](TaskMix::Kind kind) { return TaskMix::make(kind, channel.nextIdentifier(), random); };
    // What the mix's tasks start from: English texts and its own settings (a
    // settings task changes them for every later task).
    auto settle = [&](bool language, bool settings) {
        // One after the other: the second would be refused while the first runs.
        if (language
            && (!sendDue(*TaskMix::initialization(channel.nextIdentifier(), 0)) || !channel.awaitAnswers(AnswerTimeout)))
            return false;
        return !settings
               || (sendDue(*TaskMix::restoringSettings(channel.nextIdentifier())) && channel.awaitAnswers(AnswerTimeout));
    };
    // Both parts once before the clock starts, so the run begins from a known state and its first
    // sample finds a server that has already answered.
    if (!settle(true, true))
        return fail(QStringLiteral("in the first initialisation"));
    // Time 0 of the samples, of the warm-up and of the length of the run. Setting nextSample to 0
    // right after makes the next idle call take the first sample.
    clock.restart();
    nextSample = 0;

    // Looked at between steps only: a step under way at the end is finished with its answers, so
    // the run lasts a little longer than asked for.
    while (clock.elapsed() < runSeconds * 1000.0) {
        const Step step = drawStep(random);
        bool settingsSent = false;
        bool languageChanged = false;
        bool cancelled = false;
        // Notes a settings task whichever step sends it, also when it was drawn to be refused.
        // Restoring once too often costs one task; a missed one would carry drawn settings into
        // all that follows.
        auto sendDrawn = [&](TaskMix::Kind kind, SoakChannel::Answer answer) {
            settingsSent = settingsSent || kind == TaskMix::Kind::Settings;
            return send(*drawTask(kind), answer);
        };
        bool sent = true;
        QString name;
        switch (step) {
        // Leaves the name empty, so these tasks appear under their kinds but not among the steps.
        case Step::Single: {
            const TaskMix::Kind kind = drawKind(random);
            sent = sendDrawn(kind, SoakChannel::Answer::Due);
            break;
        }
        // Locale 0 is what settle() sends, so only 1 and 2 call for a restoring initialisation
        // afterwards.
        case Step::Initialize: {
            const quint8 locale = quint8(TaskMix::draw(random, 0, 2));
            languageChanged = locale != 0;
            sent = sendDue(*TaskMix::initialization(channel.nextIdentifier(), locale));
            name = QStringLiteral("Initialize");
            break;
        }
        // The second kind is drawn evenly with kindAt(), not with the weights of drawKind(), so
        // rare kinds meet a busy server as often as Eri does. Both tasks are Due, since a refusal
        // is an answer as well.
        case Step::Busy:
            // The second comes while the first runs: refused with "Running
            // another task" (a sensor-status task answered from the cache).
            sent = sendDrawn(TaskMix::Kind::Eri, SoakChannel::Answer::Due)
                   && channel.pause(TaskMix::draw(random, 0, 200))
                   && sendDrawn(TaskMix::kindAt(TaskMix::draw(random, 0, TaskMix::KindCount - 1)), SoakChannel::Answer::Due);
            name = QStringLiteral("task while another runs");
            break;
        // The Eri is a Maybe because a cancelled task may stay without an answer. The pause of 50
        // to 1500 ms lets the cancel strike at different points of the measurement.
        case Step::Cancelled: {
            sent = sendDrawn(TaskMix::Kind::Eri, SoakChannel::Answer::Maybe)
                   && channel.pause(TaskMix::draw(random, 50, 1500));
            CancelTask cancel;
            cancel.setIdentifier(channel.nextIdentifier());
            // The cancel's own answer is awaited before anything else is sent; the wait also drops
            // the Eri from the tasks waited for, so its late answer counts as a stray frame.
            sent = sent && sendDue(cancel) && channel.awaitAnswers(AnswerTimeout);
            // Sent at once, it comes while the recovery runs: "Running system recovery".
            if (sent && TaskMix::chance(random, 0.5))
                sent = sendDrawn(drawKind(random), SoakChannel::Answer::Due);
            // A cancel makes the client wait for the recovery even when no error report came.
            cancelled = true;
            name = QStringLiteral("cancelled Eri");
            break;
        }
        case Step::Displaced: {
            // A newer task takes the sensor-status thread's place: no answer for it.
            SensorsTask sensors;
            sensors.setIdentifier(channel.nextIdentifier());
            sent = send(sensors, SoakChannel::Answer::Maybe) && channel.pause(TaskMix::draw(random, 0, 100))
                   && sendDrawn(drawKind(random), SoakChannel::Answer::Due);
            name = QStringLiteral("displaced Sensors");
            break;
        }
        }
        // Ends what the step has sent. A false from sending or from a pause lands here too, as
        // when the run is interrupted halfway through a step.
        if (!sent || !channel.awaitAnswers(AnswerTimeout))
            return fail(QStringLiteral("after %1 tasks").arg(tasks));
        if (!name.isEmpty())
            ++steps[name];
        // An error or a cancel runs the recovery sequence; the client waits it out.
        if ((channel.takeNewErrors() > 0 || cancelled) && !channel.waitUntilIdle(AnswerTimeout))
            return fail(QStringLiteral("while the recovery ran, after %1 tasks").arg(tasks));
        // After the wait for the recovery, not before: a restoring task sent while it runs would
        // be refused and the changed language or settings would stay.
        if ((settingsSent || languageChanged) && !settle(languageChanged, settingsSent))
            return fail(QStringLiteral("restoring the mix's settings, after %1 tasks").arg(tasks));
        // The earlier check has already emptied the count, also after a cancel, because it asks
        // for the errors first. What is found here came in since then, for instance from the
        // restoring tasks.
        if (channel.takeNewErrors() > 0 && !channel.waitUntilIdle(AnswerTimeout))
            return fail(QStringLiteral("while the recovery ran, after %1 tasks").arg(tasks));
        if (!channel.pause(TaskMix::draw(random, 0, 50)))
            return fail(QStringLiteral("after %1 tasks").arg(tasks));
    }
    // Taken while the child still runs, so the series reach the end of the run whatever the
    // interval.
    sample();
    server.stop();

    line(QStringLiteral("soak summary: %1 min, %2 tasks (%3), %4 error reports, %5 frames after their task; after the warm-up of %6 s:")
             .arg(clock.elapsed() / 60000.0, 0, 'f', 1)
             .arg(tasks)
             .arg(tally(kinds))
             .arg(channel.errorReports())
             .arg(channel.strayFrames())
             .arg(warmup, 0, 'f', 0));
    line(QStringLiteral("  steps: %1").arg(tally(steps)));
    // The channel's own map, not a copy; the channel lives until main() returns.
    const QMap<QString, int>& places = channel.errorPlaces();
    // Line breaks within a place become " | ", which keeps one place to one line of output. The
    // key is copied first because replace() changes the string it is called on.
    for (auto place = places.cbegin(); place != places.cend(); ++place)
        line(QStringLiteral("  %1 x %2").arg(place.value(), 5).arg(QString(place.key()).replace(QLatin1Char('\n'), QLatin1String(" | "))));
    // The warm-up counts from the restart of the clock, as the sample times do.
    line(resident.summaryLine(warmup));
    line(anonymous.summaryLine(warmup));
    line(threads.summaryLine(warmup));
    line(descriptors.summaryLine(warmup));
    // The figures above don't affect the status: growing memory is there to be read, not judged
    // here.
    return 0;
}
