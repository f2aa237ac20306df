/*
 * Runs hidden tasks through a simulated instrument and a simulated field, and judges both the
 * answer and the frames written on the way. A row describes a task as a Service, and a Setup bends
 * the bench after it has started and before the task is performed. Refused tasks and failing runs
 * are compared by their exact error text. Completed runs are compared with the field's own
 * resistance, with the voltage settings and burst counts expected of the variant, and with the
 * waits between frames. Each test function builds its own FieldBench, while the factors are
 * reached through one shared Factors instance.
 */
#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSwitchBlock.h"
#include "SimulatedTransmitter.h"
#include "bus/Assistant.h"
#include "messages/HiddenReport.h"
#include "messages/HiddenTask.h"
#include "messages/TaskCode.h"
#include "model/Factors.h"
#include "model/Hardware.h"
#include "support/FailureChecks.h"
#include "support/FieldBench.h"
#include "support/FrameWaits.h"
#include "support/TaskFrames.h"

#include <QtTest>

#include <functional>
#include <limits>

namespace {

using Setup = std::function<void(FieldBench&)>;

// Not a number and the infinities take different ways through the voltage checks, so the refusal
// rows need both.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr quint8 OutputCurrentReceiver = 4;

// The defaults form a task that is accepted in both variants, so a row states just the values it
// is about. Voltages are in millivolts, the pulse duration in milliseconds.
struct Service
{
    bool open = false;
    quint8 a = 3;
    quint8 b = 8;
    quint16 pulseDuration = 100;
    quint16 samples = 4;
    float outputVoltage = 10000.0f;
    float targetResistance = 1.0e6f;
};

// Copies all the fields whichever variant is asked for, so a row can hand the normal variant
// values that it has to ignore.
HiddenTask hiddenTask(quint32 identifier, const Service& service)
{
    HiddenTask task;
    task.setIdentifier(identifier);
    task.setOpen(service.open);
    task.setAElectrode(service.a);
    task.setBElectrode(service.b);
    task.setPulseDuration(service.pulseDuration);
    task.setSamples(service.samples);
    task.setOutputVoltage(service.outputVoltage);
    task.setTargetResistance(service.targetResistance);
    return task;
}

// The default argument is an empty std::function. Calling an empty one throws, hence the test
// before the call.
Service normal(const std::function<void(Service&)>& change = {})
{
    Service service;
    if (change)
        change(service);
    return service;
}

// The variant is set before the change is applied, so a change starts from a complete open task.
Service open(const std::function<void(Service&)>& change = {})
{
    Service service;
    service.open = true;
    if (change)
        change(service);
    return service;
}

// Gives the index of each voltage setting in the order written, high byte first: 0x07 and 0xff
// give 2047. The casts to quint8 matter where char is signed, since 0xff would widen to -1 and the
// OR would then yield -1 whatever the high byte holds.
QVector<int> voltageIndexesOf(const SimulatedInstrument& instrument)
{
    QVector<int> indexes;
    for (const TaskFrames::Written& written : TaskFrames::written(instrument, Hardware::Transmitter::Command::TSet)) {
        const QByteArray arguments = TaskFrames::argumentsOf(written.frame);
        indexes.append(quint8(arguments.at(0)) << 8 | quint8(arguments.at(1)));
    }
    return indexes;
}

// Both sides of the output current receiver read in counts of this factor:
// a short drives more than its default factor can count.
void fitStrongCurrents(FieldBench& bench)
{
    // The simulated receiver and the server's conversion must share the factor. With just one of
    // them changed, the current would come out wrong by the ratio of the two factors.
    constexpr float factor = 0.01f;
    bench.instrument().receiver(OutputCurrentReceiver)->setCalibrationFactor(factor);
    Factors::instance()->addHardwareIdentifierFactor(OutputCurrentReceiver, factor);
}

// The open variant's hold, from its voltage setting (the second one, after
// the probe's) to its stop. Its clock starts before that setting and after
// the probe's discharge has settled, so that discharge is where a lower bound
// on the log's times can start. Every burst but the last must start before
// the duration has passed since the setting; the stop follows the last burst
// within its time-out and a margin for a slow machine.
void checkHold(const QVector<TaskFrames::Written>& frames, const Service& service, bool ranItsDuration)
{
    using namespace Hardware;
    // All three are in milliseconds. The resolution allows for times logged in whole milliseconds,
    // where a difference can look one shorter or longer than it was.
    constexpr qint64 ProbeDischargeSettle = 20;
    constexpr qint64 LogResolution = 1;
    constexpr qint64 SlowMachineMargin = 150;
    const auto isCode = [&frames](int i, quint8 code) { return TaskFrames::codeOf(frames.at(i).frame) == code; };

    // Stops at the second voltage setting. With fewer than two the index runs to the end of the
    // list, and the check after the loop fails instead of reading past it.
    int holdSet = 0;
    for (int sets = 0; holdSet < frames.size(); ++holdSet) {
        if (isCode(holdSet, Transmitter::Command::TSet) && ++sets == 2)
            break;
    }
    QVERIFY(holdSet < frames.size());
    // Walks back from the hold's setting to the nearest discharge before it, which is the probe's.
    // The index becomes -1 if there is none.
    int probeDischarge = holdSet;
    while (probeDischarge >= 0 && !isCode(probeDischarge, Transmitter::Command::TDischarge))
        --probeDischarge;
    QVERIFY(probeDischarge >= 0);
    // Collects the start times of the hold's bursts up to the first stop. The probe's burst lies
    // before holdSet and so is not among them.
    int holdStop = holdSet;
    QVector<qint64> bursts;
    while (holdStop < frames.size() && !isCode(holdStop, Transmitter::Command::TStop)) {
        if (isCode(holdStop, Receiver::Command::RStart))
            bursts.append(frames.at(holdStop).time);
        ++holdStop;
    }
    QVERIFY(holdStop < frames.size());
    QVERIFY(!bursts.isEmpty());

    const qint64 duration = service.pulseDuration;
    const qint64 set = frames.at(holdSet).time;
    const qint64 stop = frames.at(holdStop).time;
    // For a duration of 300 ms the stop must come at least 20 + 300 - 1 = 319 ms after the probe's
    // discharge. A hold that ended at its target may be shorter, so it is spared this bound.
    if (ranItsDuration) {
        const qint64 fromDischarge = stop - frames.at(probeDischarge).time;
        QVERIFY2(fromDischarge >= ProbeDischargeSettle + duration - LogResolution,
                 qPrintable(QStringLiteral("hold cut short: %1 ms from the probe's discharge").arg(fromDischarge)));
    }
    // The last burst is left out by the loop's condition, and a single burst leaves nothing to
    // compare. For 300 ms, a burst that others follow may start at most 301 ms after the setting.
    for (int i = 0; i + 1 < bursts.size(); ++i)
        QVERIFY2(bursts.at(i) - set <= duration + LogResolution,
                 qPrintable(QStringLiteral("burst %1 of %2 began %3 ms into the hold")
                                .arg(i + 1)
                                .arg(bursts.size())
                                .arg(bursts.at(i) - set)));
    // The last burst may start just before the duration ends and then still has its whole time-out
    // to run, which grows the upper bound beyond the duration itself.
    const qint64 longest = duration + Assistant::measurementTimeout(service.samples) + SlowMachineMargin;
    QVERIFY2(stop - set <= longest, qPrintable(QStringLiteral("hold of %1 ms").arg(stop - set)));
}

} // namespace

// Needed for these types to be test data columns and to be fetched again. The macro has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Service)
Q_DECLARE_METATYPE(Setup)

class tst_HiddenThread : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot once for each row that the slot of the same name with _data has added.
    void refusals_data();
    void refusals();
    void measurements_data();
    void measurements();
    void failures_data();
    void failures();
};

// Each diagnostic holds the value and the condition that refused it. Rows with two wrong values
// also fix the order of the checks, because just the first one met is named.
void tst_HiddenThread::refusals_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<QString>("diagnostic");

    // Both relays are out of range and also equal, yet A's range is what is reported, so that
    // check comes before B's range and before the comparison of the two.
    QTest::newRow("A beyond the relays, before B")
        << normal([](Service& s) { s.a = 34; s.b = 34; })
        << "HiddenThread::validateTask, aElectrode == 34, !Assistant::validateSwitchRelay(aElectrode)";
    QTest::newRow("B beyond the relays")
        << normal([](Service& s) { s.b = 200; })
        << "HiddenThread::validateTask, bElectrode == 200, !Assistant::validateSwitchRelay(bElectrode)";
    QTest::newRow("A and B on one relay")
        << open([](Service& s) { s.a = 5; s.b = 5; })
        << "HiddenThread::validateTask, aElectrode == 5, aElectrode == bElectrode";
    QTest::newRow("open, pulse duration 39")
        << open([](Service& s) { s.pulseDuration = 39; })
        << "HiddenThread::validateTask, pulseDuration == 39, "
           "pulseDuration < Hardware::Transmitter::Property::StartTime";
    // The duration of 39 that the row above has refused in the open variant passes here, and the
    // sample count is what gets named.
    QTest::newRow("normal: pulse duration not looked at, samples 0")
        << normal([](Service& s) { s.pulseDuration = 39; s.samples = 0; })
        << "HiddenThread::validateTask, samples == 0, "
           "samples == 0 || samples > Hardware::Receiver::Property::MaxSamples";
    // One above the 500 samples that a row of measurements performs, so the two rows enclose the
    // limit.
    QTest::newRow("samples 501")
        << open([](Service& s) { s.samples = 501; })
        << "HiddenThread::validateTask, samples == 501, "
           "samples == 0 || samples > Hardware::Receiver::Property::MaxSamples";
    // Every ordered comparison with not a number is false, so neither the lower nor the upper
    // bound would catch it. That is why it has a condition of its own.
    QTest::newRow("output voltage not a number")
        << normal([](Service& s) { s.outputVoltage = NaN; })
        << "HiddenThread::validateTask, outputVoltage == nan, qIsNaN(outputVoltage)";
    // Infinity needs no special check: it fails the upper bound, and minus infinity in the next
    // row fails the lower one.
    QTest::newRow("output voltage infinite")
        << open([](Service& s) { s.outputVoltage = Infinity; })
        << "HiddenThread::validateTask, outputVoltage == inf, "
           "outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage";
    QTest::newRow("output voltage minus infinite")
        << normal([](Service& s) { s.outputVoltage = -Infinity; })
        << "HiddenThread::validateTask, outputVoltage == -inf, "
           "outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage";
    QTest::newRow("output voltage 0")
        << normal([](Service& s) { s.outputVoltage = 0.0f; })
        << "HiddenThread::validateTask, outputVoltage == 0, "
           "outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage";
    QTest::newRow("output voltage negative")
        << normal([](Service& s) { s.outputVoltage = -12.5f; })
        << "HiddenThread::validateTask, outputVoltage == -12.5, "
           "outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage";
    // A float holds 250001 exactly, so this is truly one above the 250000 that a measurement row
    // accepts.
    QTest::newRow("output voltage above 250000")
        << open([](Service& s) { s.outputVoltage = 250001.0f; })
        << "HiddenThread::validateTask, outputVoltage == 250001, "
           "outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage";
    QTest::newRow("open, target 0")
        << open([](Service& s) { s.targetResistance = 0.0f; })
        << "HiddenThread::validateTask, targetResistance == 0, targetResistance <= 0.0f";
    // A tiny negative value must not pass for zero or above, and it shows that the diagnostic
    // prints small numbers with an exponent.
    QTest::newRow("open, target negative")
        << open([](Service& s) { s.targetResistance = -1.5e-7f; })
        << "HiddenThread::validateTask, targetResistance == -1.5e-07, targetResistance <= 0.0f";
}

// The first line of the error is the same for all rows, so the data holds just what follows it.
void tst_HiddenThread::refusals()
{
    QFETCH(Service, service);
    QFETCH(QString, diagnostic);

    FieldBench bench;
    QVERIFY(bench.start());
    FailureChecks::checkRefused(bench, hiddenTask(0x7001, service), QStringLiteral("Invalid task\n") + diagnostic);
}

// The expected indexes agree with millivolts * 2047 / 250000, rounded to the nearest: 10000 gives
// 81.88 and so 82, 2500 gives 20.47 and so 20. In the open variant the probe's 102 comes first,
// whatever voltage the task asks for, and the hold's index follows if there is a hold.
void tst_HiddenThread::measurements_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QVector<int>>("voltageIndexes");
    // Bursts of the output current receiver, at least and at most.
    QTest::addColumn<int>("fewestBursts");
    QTest::addColumn<int>("mostBursts");
    // The resistance is the field's between A and B at the last burst;
    // otherwise it is not a number.
    QTest::addColumn<bool>("finite");
    // The transmitter and the receivers report their settings as changes.
    QTest::addColumn<bool>("changes");

    const Setup untouched = [](FieldBench&) {};
    // Low ground and contact resistances let a large current flow, so the receiver's factor has to
    // be refitted along with them.
    const Setup shorted = [](FieldBench& bench) {
        bench.field().setResistivity(0.1);
        bench.field().setContactResistance(0.4);
        fitStrongCurrents(bench);
    };

    // This row and the next lie on both sides of the rounding: 100 mV comes to 0.82 and so index
    // 1, 50 mV to 0.41 and so index 0.
    QTest::newRow("normal, 100 mV: index 1")
        << normal([](Service& s) { s.outputVoltage = 100.0f; }) << untouched << QVector<int>{1} << 2 << 2 << true
        << false;
    QTest::newRow("normal, 50 mV: index 0, nothing flows")
        << normal([](Service& s) { s.outputVoltage = 50.0f; })
        << Setup([](FieldBench& bench) { bench.field().setNoise(0.0); }) << QVector<int>{0} << 2 << 2 << false
        << false;
    // A duration and a target of 0 would both be refused in the open variant. Here they must
    // neither stop the task nor alter its result.
    QTest::newRow("normal, B below A, pulse duration and target not looked at, settings changed")
        << normal([](Service& s) {
               s.a = 20;
               s.b = 11;
               s.pulseDuration = 0;
               s.targetResistance = 0.0f;
               s.outputVoltage = 2500.0f;
           })
        << untouched << QVector<int>{20} << 2 << 2 << true << true;
    QTest::newRow("normal, 500 samples")
        << normal([](Service& s) { s.samples = 500; }) << untouched << QVector<int>{82} << 2 << 2 << true << false;
    // The target is still the default 1.0e6 ohm, far from reached, so it is the probe's low
    // resistance alone that leaves out the hold: one index, one burst.
    QTest::newRow("open, probe at 1.1 ohm or less: no hold, settings changed")
        << open([](Service& s) { s.a = 4; s.b = 3; }) << shorted << QVector<int>{102} << 1 << 1 << true << true;
    // The duration is far longer than needed. Two bursts, the probe's and one of the hold, prove
    // that reaching 1000 ohm ended it early.
    QTest::newRow("open, hold ends at the target, settings changed")
        << open([](Service& s) {
               s.targetResistance = 1000.0f;
               s.pulseDuration = 10000;
           })
        << untouched << QVector<int>{102, 82} << 2 << 2 << true << true;
    // The highest voltage accepted gives the highest index, and a single sample is the smallest
    // burst accepted.
    QTest::newRow("open, 250000 mV and 1 sample: index 2047")
        << open([](Service& s) {
               s.outputVoltage = 250000.0f;
               s.samples = 1;
               s.targetResistance = 1.0f;
           })
        << untouched << QVector<int>{102, 2047} << 2 << 2 << true << false;
    // Contact 8 is the default B. It gains 150 ohm in 300 ms and never comes near the target of
    // 1.0e9 ohm, so the hold must last its duration. The upper count of 100000 serves as no real
    // limit, as the number of bursts depends on the machine's speed.
    QTest::newRow("open, hold runs its whole duration on a drying contact")
        << open([](Service& s) {
               s.pulseDuration = 300;
               s.targetResistance = 1.0e9f;
           })
        << Setup([](FieldBench& bench) {
               // Half an ohm more every millisecond.
               bench.field().setContactCourseOf(8, [](qint64 nanoseconds) { return 1000.0 + 0.5e-6 * nanoseconds; });
           })
        << QVector<int>{102, 82} << 3 << 100000 << true << false;
}

void tst_HiddenThread::measurements()
{
    QFETCH(Service, service);
    QFETCH(Setup, setup);
    QFETCH(QVector<int>, voltageIndexes);
    QFETCH(int, fewestBursts);
    QFETCH(int, mostBursts);
    QFETCH(bool, finite);
    QFETCH(bool, changes);

    FieldBench bench;
    QVERIFY(bench.start());
    setup(bench);
    // Has to precede the task, since these statuses are what its settings are answered with. The
    // longer waits they call for are checked further down.
    if (changes) {
        bench.instrument().transmitter().setSetStatus(1);
        for (SimulatedReceiver* receiver : bench.instrument().receivers())
            receiver->setRateStatus(1);
    }
    // Made before the task is performed, because the wait after the last switch reset ends with
    // the sending of the report.
    const FrameWaits::ReportClock reported(bench);
    ReceivedFrame answer;
    QVERIFY(bench.perform(hiddenTask(0x7100, service), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Hidden));
    HiddenReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.identifier(), 0x7100u);

    SimulatedInstrument& instrument = bench.instrument();
    QCOMPARE(voltageIndexesOf(instrument), voltageIndexes);
    const QVector<TaskFrames::Written> bursts = TaskFrames::written(instrument, Hardware::Receiver::Command::RStart);
    QVERIFY2(bursts.size() >= fewestBursts && bursts.size() <= mostBursts, qPrintable(QString::number(bursts.size())));
    for (const TaskFrames::Written& burst : bursts)
        QCOMPARE(TaskFrames::burstOf(burst.frame), service.samples);

    // The field may change with time, so it is asked for the moment of the last burst. The log is
    // in milliseconds and the field in nanoseconds, hence the factor of 1000000.
    if (finite) {
        const double expected = bench.field().resistanceOf(service.a, service.b, bursts.last().time * 1000000);
        QVERIFY2(qAbs(report.resistance() - expected) <= 0.02 * expected,
                 qPrintable(QStringLiteral("%1, expected %2").arg(report.resistance()).arg(expected)));
        // Just the drying contact's row allows more than two bursts. Its resistance must have
        // risen by over 2 percent, so the probe's value cannot pass for the last one.
        if (bursts.size() > 2) {
            // The last burst's value, not the probe's.
            const double probe = bench.field().resistanceOf(service.a, service.b, bursts.first().time * 1000000);
            QVERIFY(report.resistance() > probe * 1.02);
        }
    } else {
        QVERIFY(qIsNaN(report.resistance()));
    }

    // Positive only in the open variant, one pulse of each polarity else.
    const int positives = TaskFrames::written(instrument, Hardware::Transmitter::Command::TAB).size();
    const int negatives = TaskFrames::written(instrument, Hardware::Transmitter::Command::TBA).size();
    // The open variant drives one positive pulse for each voltage setting, so two with a hold and
    // one without.
    QCOMPARE(positives, service.open ? voltageIndexes.size() : 1);
    QCOMPARE(negatives, service.open ? 0 : 1);
    QVERIFY(instrument.transmitter().stopped());
    QVERIFY(instrument.transmitter().discharged());
    for (const quint8 block : Hardware::Switch::Property::HardwareIdentifiers)
        QVERIFY(instrument.switchBlock(0, block)->appliedConnections().isEmpty());
    // The normal variant turns on all the receivers, the open one the output current receiver
    // alone.
    for (const SimulatedReceiver* receiver : instrument.receivers())
        QCOMPARE(receiver->on(), !service.open || receiver->hardwareIdentifier() == OutputCurrentReceiver);

    // The settles of the switches, the start of each pulse and the discharge
    // after it; the open variant sets the voltage after switching, the
    // normal one before.
    using namespace FrameWaits;
    using namespace Hardware;
    const Match reset = code(Switch::Command::SReset);
    const Match start = code(Receiver::Command::RStart);
    const Match set = code(Transmitter::Command::TSet);
    const Match configure = code(Switch::Command::SCfg);
    const Match positive = code(Transmitter::Command::TAB);
    // Each entry names a wait, the frame that begins it, what ends it, and its length in
    // milliseconds. A switch reset begins two of them: the first ends with a receiver being set,
    // the last with the report.
    QList<Wait> waits = {{"switches reset", reset, code(Receiver::Command::RSet), 10},
                         {"switches applied", code(Switch::Command::SApply), service.open ? set : positive, 10},
                         {"positive pulse settles", positive, start, 40},
                         {"discharged", code(Transmitter::Command::TDischarge), anyFrame(), 20},
                         {"switches reset at the end", reset, reportSent(), 10}};
    // The open variant writes no negative pulse, so this wait has nothing to match there.
    if (!service.open)
        waits.append({"negative pulse settles", code(Transmitter::Command::TBA), start, 40});
    // What follows a rate change or a voltage setting depends on the variant: the normal one goes
    // from rate to voltage to switches, the open one from rate to switches to voltage and then to
    // the pulse.
    if (changes)
        waits += {{"sample rate changed", code(Receiver::Command::RRate), service.open ? configure : set, 100},
                  {"voltage set", set, service.open ? positive : configure, 10}};
    FrameWaits::checkWaits(TaskFrames::written(instrument), waits, &reported);

    // Two indexes mean that there was a hold. The negated comparison also counts a resistance that
    // is not a number as a target not reached, which a plain less-than would not.
    if (service.open && voltageIndexes.size() == 2) {
        // A hold that did not reach its target ran its whole duration.
        checkHold(TaskFrames::written(instrument), service, !(report.resistance() >= service.targetResistance));
    }
}

void tst_HiddenThread::failures_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("error");

    // One sample too few leaves the server waiting until its time-out, and the error names the
    // receiver it waited for.
    QTest::newRow("open: the current receiver a sample short while the output drives")
        << open()
        << Setup([](FieldBench& bench) { bench.instrument().receiver(OutputCurrentReceiver)->setSampleSurplus(-1); })
        << "Can not receive frame\nUsualThread::rxGet, t == 95, time.elapsed() >= t\n[0x04|0x4a.0xXX.0xXX.0xXX]";
    // One sample too many ends in the same error as one too few, here for receiver 5: the count
    // has to match exactly.
    QTest::newRow("normal: channel 0's receiver a sample over")
        << normal() << Setup([](FieldBench& bench) { bench.instrument().receiver(5)->setSampleSurplus(1); })
        << "Can not receive frame\nUsualThread::rxGet, t == 95, time.elapsed() >= t\n[0x05|0x4a.0xXX.0xXX.0xXX]";
    // Without a factor the counts of the output current receiver cannot be turned into a current,
    // so the task must fail instead of reporting a resistance.
    QTest::newRow("open: no calibration factor")
        << open() << Setup([](FieldBench&) { Factors::instance()->clearHardwareIdentifiersFactors(); })
        << "Initialization error\nUsualThread::rxConvert, hardwareIdentifier == 0x04, "
           "!Factors::instance()->hardwareIdentifierFactor(hardwareIdentifier, factor)\n[1] Output current receiver";
}

// The setup comes after the start, as it acts on the running bench and on the shared factors, and
// before the task that is to fail.
void tst_HiddenThread::failures()
{
    QFETCH(Service, service);
    QFETCH(Setup, setup);
    QFETCH(QString, error);

    FieldBench bench;
    QVERIFY(bench.start());
    setup(bench);
    FailureChecks::checkFails(bench, hiddenTask(0x7200, service), error);
}

// The class is declared in a source file, so the moc output for its Q_OBJECT has to be included in
// this same file.
QTEST_GUILESS_MAIN(tst_HiddenThread)
#include "tst_hiddenthread.moc"
