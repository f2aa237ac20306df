/*
 * Runs whole resistivity measurements against a simulated field and compares the time each takes
 * with the time its waits and bursts must take. A run goes from the client's send to the received
 * report. The report's number of half-cycles then gives the mandated time, and the instrument's
 * frame log gives the exchanges and the bursts. The log is cleared before each run, so those two
 * belong to that run alone. Settings and factors are process-wide singletons that the server's
 * procedure may share, which is why they are prepared before the first send.
 */
#include "EriBenchmark.h"

#include "BenchOptions.h"
#include "BenchOutput.h"
#include "BenchServer.h"
#include "LoopbackClient.h"
#include "SampleStatistics.h"
#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedTransmitter.h"
#include "bus/Assistant.h"
#include "messages/EriReport.h"
#include "messages/EriTask.h"
#include "messages/TaskCode.h"
#include "model/Factors.h"
#include "model/Hardware.h"
#include "model/Settings.h"
#include "server/ChannelFrame.h"

#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <memory>

namespace {

constexpr int Channels = 3;
constexpr qint64 NanosecondsPerMillisecond = 1000000;

// A three-channel chain: A 0, channels (1, 2), (2, 3), (3, 4), B 5.
QByteArray eriFrame(quint32 identifier)
{
    EriTask task;
    task.setIdentifier(identifier);
    task.setAbHubsElectrodes(qMakePair(HubElectrode(0, 0), HubElectrode(0, 5)));
    QMap<unsigned char, QPair<HubElectrode, HubElectrode>> channels;
    for (quint8 channel = 0; channel < Channels; ++channel)
        channels.insert(channel, qMakePair(HubElectrode(0, channel + 1), HubElectrode(0, channel + 2)));
    task.setChannelsMnHubsElectrodes(channels);
    return ChannelFrame::encode(task.code(), task.toByteArray());
}

// What the procedure waits by its own rules for a run of that many
// half-cycles, in ms: every named wait, and every burst as its samples times
// the sampling period; the settling waits that depend on a unit's status
// count when the simulated units report that status.
double mandatedMilliseconds(const SimulatedInstrument& instrument, int halfCycles)
{
    const Settings* settings = Settings::instance();
    const double period = Assistant::measurementPeriod();
    // One receiver with a nonzero rate status is enough for the rate wait of 100 ms to count.
    bool rateChanges = false;
    for (const SimulatedReceiver* receiver : instrument.receivers())
        rateChanges = rateChanges || receiver->rateStatus() != 0;
    const double setSettle = instrument.transmitter().setStatus() != 0 ? 10.0 : 0.0;

    const double start = 5.0;
    // Rate (when it changes), swap, switch reset.
    const double initialState = (rateChanges ? 100.0 : 0.0) + 10.0 + 10.0;
    // Rows configured, switches applied.
    const double switching = 10.0 + 10.0;
    // The base sample, then each test pulse: 40 ms, a sample, 20 ms after the discharge.
    const double testPulses = period + 2.0 * (40.0 + period + 20.0);
    // Without pause samples a half-cycle ends with the bare pause delay; with them, their burst
    // and a further 20 ms are added.
    const double pauseSamples = settings->pauseSamples();
    const double halfCycle = settings->pulseDelay() + settings->pulseSamples() * period
                             + (pauseSamples > 0 ? settings->pauseDelay() + pauseSamples * period + 20.0
                                                 : double(settings->pauseDelay()));
    // The initial state counts twice and so does the settling of the transmitter. With a period of
    // 20 ms, no rate change and no settling, the fixed part is 5 + 40 + 20 + 180 = 245 ms, to
    // which the half-cycles are added.
    return start + 2.0 * initialState + switching + setSettle + testPulses + setSettle + halfCycles * halfCycle;
}

// Takes its own copy, so sorting leaves the caller's order alone. For an even count it gives the
// lower of the two middle values, not their mean: the fifth smallest of ten, the smaller of two.
// Empty input gives 0.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at((values.size() - 1) / 2);
}

// From the instrument's log (ms): for each burst, how long its samples took
// beyond their nominal time, and how long after its last sample the thread's
// next command came.
struct Bursts
{
    double overrun = 0.0;
    double toNextCommand = 0.0;
    int count = 0;
};

Bursts burstsOf(const QVector<RecordedFrame>& records, double period)
{
    Bursts bursts;
    for (int i = 0; i < records.size(); ++i) {
        const RecordedFrame& start = records.at(i);
        const QByteArray payload = start.frame.payload();
        // A burst begins with a written frame of exactly three bytes: the start command and a
        // sample count of two bytes.
        if (start.direction != RecordedFrame::Direction::Written || payload.size() != 3
            || quint8(payload.at(0)) != Hardware::Receiver::Command::RStart)
            continue;
        // The count has its high byte first: 0x01 and 0x2C make 300. The casts matter where char
        // is signed, as a byte from 0x80 up would otherwise turn negative and spoil the sum.
        const int samples = (quint8(payload.at(1)) << 8) | quint8(payload.at(2));
        // -1 stands for not seen yet, so that a time of 0 in the log still counts as one.
        qint64 lastSample = -1;
        qint64 nextCommand = -1;
        // The search ends at the next written frame, whichever unit it is for, and keeps the
        // latest sample before it. If that frame is another start command, the first start has no
        // samples and is left out below; the outer loop then looks at the second one by itself.
        for (int j = i + 1; j < records.size() && nextCommand < 0; ++j) {
            const RecordedFrame& record = records.at(j);
            if (record.direction == RecordedFrame::Direction::Written)
                nextCommand = record.time;
            else if (!record.frame.payload().isEmpty()
                     && quint8(record.frame.payload().at(0)) == Hardware::Receiver::Message::RSample)
                lastSample = record.time;
        }
        if (lastSample < 0 || nextCommand < 0)
            continue;
        // A start at 1000 ms for 10 samples of 20 ms should end at 1200 ms; a last sample at 1203
        // ms gives an overrun of 3 ms.
        bursts.overrun += double(lastSample - start.time) - samples * period;
        bursts.toNextCommand += double(nextCommand - lastSample);
        ++bursts.count;
    }
    // The sums become means per burst; a log without a complete burst leaves them at 0.
    if (bursts.count > 0) {
        bursts.overrun /= bursts.count;
        bursts.toNextCommand /= bursts.count;
    }
    return bursts;
}

} // namespace

// The field's receivers sample in real time, so the run lasts what the
// procedure waits plus what the server adds: the frame hand-overs, the
// simulated replies, the worker's polls and the wake-ups at the ends of
// the bursts and of the waits.
void runEriBenchmark(const BenchOptions& options)
{
    using namespace BenchOutput;
    const Settings* settings = Settings::instance();
    heading(QStringLiteral("5. Resistivity imaging measurement on the real-time field"));
    line(QStringLiteral("  what: the real server on the simulated instrument over the simulated field (100 ohm m, "
                        "contacts 1000 ohm, noise 0.001),"));
    line(QStringLiteral("        receivers sampling at their rate; default settings (%1 pulse and %2 pause samples "
                        "at %3 per second, stackings %4 to %5);")
             .arg(settings->pulseSamples())
             .arg(settings->pauseSamples())
             .arg(settings->sixtySamplesPerSecond() ? 60 : 50)
             .arg(settings->minimumStackings())
             .arg(settings->maximumStackings()));
    line(QStringLiteral("        a three-channel chain (A 0, M/N 1-2, 2-3, 3-4, B 5) sent one after the other; "
                        "one sample = client send to report received,"));
    line(QStringLiteral("        over the time the procedure's waits and bursts take by themselves for the "
                        "half-cycles that run made (first run left out)"));

    BenchServer server(options);
    LoopbackClient client;
    // The order of the conditions counts: the port is asked for only when the server listens, and
    // the instrument exists only after a client has connected.
    if (!server.isListening() || !client.connectTo(server.port()) || server.waitForInstrument() == nullptr) {
        shortfall(QStringLiteral("  not measured: the server could not be started"));
        return;
    }
    SimulatedInstrument* instrument = server.instrument();
    auto field = std::make_shared<SimulatedField>();
    instrument->setEnvironment(field);
    // Replaces the pacing that BenchServer sets, under which samples come all at once; the
    // mandated time assumes that bursts last as long as their samples.
    instrument->setSamplePacing(SamplePacing::AtRate);
    SimulatedField::fitReceivers(*instrument);
    // As an initialisation would have read them.
    Factors* factors = Factors::instance();
    // The list is emptied first, so that it holds the factors of this instrument's receivers and
    // none from before.
    factors->clearHardwareIdentifiersFactors();
    for (const SimulatedReceiver* receiver : instrument->receivers())
        factors->addHardwareIdentifierFactor(receiver->hardwareIdentifier(), receiver->calibrationFactor());

    const int wanted = options.quick ? 2 : 10;
    const double period = Assistant::measurementPeriod();
    SampleStatistics walls;
    QVector<double> ratios;
    QVector<double> overheads;
    QVector<double> overheadsPerExchange;
    // Number of half-cycles to the number of runs that made it. Being a QMap, it is printed in
    // ascending order of half-cycles: 8 runs of 4 and 2 runs of 6 read "8 x 4, 2 x 6".
    QMap<int, int> cyclesSeen;
    Bursts bursts;
    int failures = 0;
    QElapsedTimer clock;
    clock.start();
    // Ends when enough runs are measured or three have failed, so a server that stops answering
    // costs at most three time-outs of 60 s. The first identifier is a warm-up: a quick run
    // without failures sends three tasks to measure two.
    for (quint32 identifier = 1; ratios.size() < wanted && failures < 3; ++identifier) {
        const bool warmUp = identifier == 1;
        instrument->frameLog().clear();
        const qint64 sent = clock.nsecsElapsed();
        client.send(eriFrame(identifier));
        ReceivedFrame answer;
        if (!client.waitForAnswer(identifier, 60000, &answer) || answer.code != TaskCode::Eri) {
            ++failures;
            continue;
        }
        // Read before the report is decoded and the log evaluated, so that this work is not
        // counted.
        const qint64 wall = clock.nsecsElapsed() - sent;
        if (warmUp)
            continue;
        EriReport report;
        report.fromByteArray(answer.body);
        const double mandated = mandatedMilliseconds(*instrument, report.cycles());
        const double wallMilliseconds = double(wall) / NanosecondsPerMillisecond;
        walls.add(wall);
        // A run of 5250 ms against 5000 ms mandated gives a ratio of 1.05 and an overhead of 250
        // ms; over 50 awaited exchanges that is 5 ms each.
        ratios.append(wallMilliseconds / mandated);
        overheads.append(wallMilliseconds - mandated);
        // Exchanges that await a reply: all but the receiver starts and the discharges.
        int exchanges = 0;
        for (const QCanBusFrame& frame : instrument->frameLog().written()) {
            const quint8 code = frame.payload().isEmpty() ? 0 : quint8(frame.payload().at(0));
            if (code != Hardware::Receiver::Command::RStart && code != Hardware::Transmitter::Command::TDischarge)
                ++exchanges;
        }
        overheadsPerExchange.append((wallMilliseconds - mandated) / exchanges);
        ++cyclesSeen[report.cycles()];
        const Bursts run = burstsOf(instrument->frameLog().records(), period);
        bursts.overrun += run.overrun;
        bursts.toNextCommand += run.toNextCommand;
        // From here on the count is of runs, not bursts: each run adds its own mean, so all runs
        // weigh the same in the figure below.
        bursts.count += 1;
    }
    if (failures > 0)
        shortfall(QStringLiteral("  measurements not answered with their report: %1").arg(failures));
    // Nothing below works without a measured run: the smallest and largest ratio would be read
    // from an empty list, and the burst means divided by zero.
    if (ratios.isEmpty())
        return;

    QStringList cycles;
    for (auto entry = cyclesSeen.cbegin(); entry != cyclesSeen.cend(); ++entry)
        cycles << QStringLiteral("%1 x %2").arg(entry.value()).arg(entry.key());
    const double medianWall = double(walls.median()) / NanosecondsPerMillisecond;
    figure(QStringLiteral("whole measurement, client send to report"), walls.summary());
    figure(QStringLiteral("  half-cycles made"), cycles.join(QStringLiteral(", ")));
    figure(QStringLiteral("wall time over mandated time"),
           QStringLiteral("median %1 (min %2, max %3)")
               .arg(median(ratios), 0, 'f', 4)
               .arg(*std::min_element(ratios.cbegin(), ratios.cend()), 0, 'f', 4)
               .arg(*std::max_element(ratios.cbegin(), ratios.cend()), 0, 'f', 4));
    figure(QStringLiteral("  time beyond the mandated"),
           QStringLiteral("median %1 ms, %2 ms per awaited exchange")
               .arg(median(overheads), 0, 'f', 1)
               .arg(median(overheadsPerExchange), 0, 'f', 3));
    figure(QStringLiteral("  per burst: last sample beyond its nominal time / last sample to next command"),
           QStringLiteral("%1 ms / %2 ms (frame log, ms resolution)")
               .arg(bursts.overrun / bursts.count, 0, 'f', 2)
               .arg(bursts.toNextCommand / bursts.count, 0, 'f', 2));
    // An hour is 3600000 ms, and a measurement yields one quadrupole per channel: at a median of
    // 6000 ms that is 600 measurements and 1800 quadrupoles.
    figure(QStringLiteral("quadrupoles per hour"),
           QStringLiteral("%1 (%2 measurements of %3 channels at the median time)")
               .arg(medianWall > 0.0 ? 3600000.0 / medianWall * Channels : 0.0, 0, 'f', 0)
               .arg(medianWall > 0.0 ? 3600000.0 / medianWall : 0.0, 0, 'f', 0)
               .arg(Channels));
}
