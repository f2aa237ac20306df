#include "SimulatedField.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedSupplyManager.h"
#include "SimulatedTransmitter.h"
#include "bus/Assistant.h"
#include "messages/CancelTask.h"
#include "messages/EriReport.h"
#include "messages/ErrorReport.h"
#include "messages/SensorsReport.h"
#include "messages/SensorsTask.h"
#include "messages/TaskCode.h"
#include "model/Factors.h"
#include "model/Functions.h"
#include "model/Hardware.h"
#include "model/Settings.h"
#include "support/EriScenario.h"
#include "support/FailureChecks.h"
#include "support/FieldBench.h"
#include "support/FrameWaits.h"
#include "support/TaskFrames.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

namespace {

using Setup = std::function<void(FieldBench&)>;
using EriScenario::ChannelRelays;

constexpr double Pi = 3.14159265358979323846;
// The index of the first TSet of a measurement, sent for the test pulses. Rows that leave the
// output voltage alone expect the same index for the measurement itself.
constexpr quint8 TestIndex = 102;
// The frame identifier that commands to the transmitter carry, as command() compares it.
constexpr quint32 Transmitter = 1;

// A, M, N and B on electrodes 0, 1, 2 and 3, at equal distances.
const EriTask Wenner = EriScenario::task(0x5001, 0, 3, {{0, {1, 2}}});
// Channel 1 shares its M with channel 0's N and its N with channel 2's M.
const EriTask Chain = EriScenario::task(0x5002, 0, 5, {{0, {1, 2}}, {1, {2, 3}}, {2, {3, 4}}});

// The last line of the open and short circuit errors, naming A and B as hub:electrode. It fits any
// task with A on 0:0 and B on 0:3.
const QString WennerNote = QStringLiteral("A - B: 0:0 - 0:3");

// Returns a callable that does nothing, not an empty function, because the tests call the setup
// unconditionally and an empty std::function would throw.
Setup noSetup()
{
    return [](FieldBench&) {};
}

Setup noise(double fraction)
{
    return [fraction](FieldBench& bench) { bench.field().setNoise(fraction); };
}

// Takes two setups and runs them in order. Three are combined by nesting the calls.
Setup both(const Setup& first, const Setup& second)
{
    return [first, second](FieldBench& bench) {
        first(bench);
        second(bench);
    };
}

// The change is made when the test runs the setup, not when the row is built, so rows do not
// disturb each other. cleanup() takes it back.
Setup settings(const std::function<void(Settings&)>& change)
{
    return [change](FieldBench&) { change(*Settings::instance()); };
}

using Action = std::function<void(FieldBench&)>;

// Each action runs inside the write of the count-th frame that matches; the
// instrument holds one write hook, so one such setup for all of a row's.
Setup atWrites(const std::function<bool(const QCanBusFrame&)>& which, const QMap<int, Action>& actions)
{
    return [which, actions](FieldBench& bench) {
        auto seen = std::make_shared<int>(0);
        FieldBench* field = &bench;
        TaskFrames::onEveryWrite(bench.instrument(), which, [seen, actions, field](const QCanBusFrame&) {
            const Action action = actions.value(++*seen);
            if (action)
                action(*field);
        });
    };
}

Setup atWrite(const std::function<bool(const QCanBusFrame&)>& which, int count, const Action& action)
{
    return atWrites(which, {{count, action}});
}

using FrameWaits::command;

// The channels' receivers are switched on after the test pulses.
const auto ChannelReceiverOn = command(5, Hardware::Receiver::Command::RSet, 1);
const auto PositivePulse = command(Transmitter, Hardware::Transmitter::Command::TAB);
const auto AnyPulse = FrameWaits::anyOf({PositivePulse, command(Transmitter, Hardware::Transmitter::Command::TBA)});

// The units report that a set changed the voltage, or the sample rate.
Setup voltageChanges()
{
    return [](FieldBench& bench) { bench.instrument().transmitter().setSetStatus(1); };
}

Setup rateChanges()
{
    return [](FieldBench& bench) {
        for (SimulatedReceiver* receiver : bench.instrument().receivers())
            receiver->setRateStatus(1);
    };
}

// What a receiver reads instead of the field, in counts, by what the
// transmitter drives at the moment of the burst, and the factor the server
// converts them with: the surest way to exact values at a limit.
struct Reading
{
    qint32 positive = 0;
    qint32 negative = 0;
    qint32 off = 0;
    float factor = 1.0f;

    // Half the difference of the two pulses: what every stacking gives.
    double amplitude() const
    {
        return (double(float(positive) * factor) - double(float(negative) * factor)) / 2.0;
    }
};

// Receiver to what it reads; empty: the field decides.
using Given = QMap<quint8, Reading>;

Setup giving(const Given& readings)
{
    return [readings](FieldBench& bench) {
        const SimulatedTransmitter* transmitter = &bench.instrument().transmitter();
        for (auto entry = readings.cbegin(); entry != readings.cend(); ++entry) {
            const Reading reading = entry.value();
            Factors::instance()->addHardwareIdentifierFactor(entry.key(), reading.factor);
            bench.instrument().receiver(entry.key())->setSamples([transmitter, reading](quint16) {
                switch (transmitter->output()) {
                case SimulatedTransmitter::Output::AToB:
                    return reading.positive;
                case SimulatedTransmitter::Output::BToA:
                    return reading.negative;
                case SimulatedTransmitter::Output::Off:
                    break;
                }
                return reading.off;
            });
        }
    };
}

// One count of the current at each pulse, so that its factor is the test
// current to the last bit; the channel reads a steady 1000 mV.
Given testCurrent(float milliamperes)
{
    return {{4, {1, -1, 0, milliamperes}}, {5, {400000, -400000, 0, SimulatedField::InputVoltageFactor}}};
}

// Receiver 4 reads an offset with no current and deviates from it by each
// test pulse's own amount, in counts of 1 mA; the channel reads 1000 mV.
Given offsetPulses(qint32 base, qint32 positive, qint32 negative)
{
    return {{4, {base + positive, base + negative, base, 1.0f}},
            {5, {400000, -400000, 0, SimulatedField::InputVoltageFactor}}};
}

// High byte first: 0x03 and 0x33 give 819. The casts to quint8 keep a byte above 0x7F from being
// sign-extended. Both bytes must be there, since at() does not accept an index past the end.
quint16 bigEndian16(const QByteArray& bytes, int at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

// TSet carries its index after the command identifier; RStart, without one,
// its sample count right after the code.
quint16 indexOf(const QCanBusFrame& frame)
{
    return bigEndian16(frame.payload(), 2);
}

quint16 samplesOf(const QCanBusFrame& frame)
{
    return bigEndian16(frame.payload(), 1);
}

// What a client makes of the report: per channel, the stacked potential
// difference over the stacked current, each stacking from three consecutive
// half-cycles with the linear drift taken off.
struct Stacked
{
    // In mA. The resistances are already divided by it.
    double current = 0.0;
    QMap<unsigned char, double> resistances;
};

// One mean per half-cycle in the same order, so that index j still belongs to time stamp j.
QVector<float> averages(const QList<QVector<float>>& halfCycles)
{
    QVector<float> result;
    for (const QVector<float>& samples : halfCycles)
        result.append(Functions::average(samples));
    return result;
}

// Slides a window of three half-cycles along the series and averages the results, so n half-cycles
// give n - 2 stackings: 5 give 3, and 3 give 1. It needs at least three averages, because two
// would divide by zero, and a time stamp for each of them.
double stack(const EriReport& report, const QVector<float>& averages)
{
    const QVector<unsigned int>& times = report.pulseSamplesBeginningsTimeStamps();
    double sum = 0.0;
    // Even half-cycles are driven with +V and odd ones with -V. The window ending at j = 2
    // therefore runs plus, minus, plus and the next one minus, plus, minus. The last argument
    // tells the two apart.
    for (int j = 2; j < averages.size(); ++j)
        sum += Functions::magic(float(times.at(j - 2)), float(times.at(j - 1)), float(times.at(j)), averages.at(j - 2),
                                averages.at(j - 1), averages.at(j), j % 2 != 0);
    return sum / (averages.size() - 2);
}

Stacked stacked(const EriReport& report)
{
    Stacked result;
    // Comes first because every channel below is divided by it.
    result.current = stack(report, averages(report.outputCurrentPulseSamples()));
    const auto& channels = report.channelsInputVoltagePulseSamples();
    for (auto channel = channels.cbegin(); channel != channels.cend(); ++channel)
        result.resistances.insert(channel.key(), stack(report, averages(channel.value())) / result.current);
    return result;
}

// Over a homogeneous half-space every array reads the true resistivity.
double geometricFactor(double spacing, int a, int b, int m, int n)
{
    // Distances are counted in electrode steps, so no potential electrode may share its number
    // with A or B. For Wenner with A 0, M 1, N 2 and B 3 the sum is 1 - 1/2 - 1/2 + 1 = 1 over the
    // spacing, which makes the factor 2 pi times the spacing. With N below M the sum can turn
    // negative, and so does the measured potential, which keeps the resistivity positive.
    auto inverse = [spacing](int from, int to) { return 1.0 / (std::abs(from - to) * spacing); };
    return 2.0 * Pi / (inverse(m, a) - inverse(m, b) - inverse(n, a) + inverse(n, b));
}

// With off set, the receivers must also be switched off and unswapped, as a completed measurement
// leaves them. The tests that end in a recovery ask only that none is still sampling.
void checkReceiversIdle(FieldBench& bench, bool off)
{
    for (const SimulatedReceiver* receiver : bench.instrument().receivers()) {
        QVERIFY2(!receiver->sampling(), qPrintable(QString::number(receiver->hardwareIdentifier())));
        if (off) {
            QVERIFY2(!receiver->on(), qPrintable(QString::number(receiver->hardwareIdentifier())));
            QVERIFY(!receiver->swapped());
        }
    }
}

// Every wait of the measurement held, as the settings and the units' reports
// call for it.
void checkMeasurementWaits(const SimulatedInstrument& instrument, const Settings& settings)
{
    using namespace FrameWaits;
    using Hardware::Receiver::Command::RRate;
    using Hardware::Receiver::Command::RSet;
    using Hardware::Receiver::Command::RStart;
    using Hardware::Receiver::Command::RSwap;
    using Hardware::Switch::Command::SApply;
    using Hardware::Switch::Command::SReset;
    using Hardware::Transmitter::Command::TDischarge;
    using Hardware::Transmitter::Command::TSet;
    using Hardware::Transmitter::Command::TStop;
    const Match pulse = anyOf({code(Hardware::Transmitter::Command::TAB), code(Hardware::Transmitter::Command::TBA)});
    const bool rateChanged = std::any_of(instrument.receivers().cbegin(), instrument.receivers().cend(),
                                         [](const SimulatedReceiver* receiver) { return receiver->rateStatus() != 0; });
    const bool voltageChanged = instrument.transmitter().setStatus() != 0;

    // The initial states at both ends and the switch configuration.
    const QVector<TaskFrames::Written> frames = TaskFrames::written(instrument);
    QList<Wait> waits = {
        {"receivers unswapped", code(RSwap, 0), code(SReset), 10},
        {"switches reset", code(SReset), noneOf({code(SReset)}), 10},
        {"rows configured", noneOf({code(SApply)}), code(SApply), 10},
        {"switches applied", code(SApply), noneOf({code(SApply)}), 10},
    };
    if (rateChanged)
        waits.append({"sample rate changed", code(RRate), code(RSwap), 100});
    FrameWaits::checkWaits(frames, waits);

    // Up to the working index's TSet the test pulses, from it the measurement.
    int working = -1;
    for (int i = 0, sets = 0; i < frames.size() && working < 0; ++i) {
        if (TaskFrames::codeOf(frames.at(i).frame) == TSet && ++sets == 2)
            working = i;
    }
    QVERIFY(working > 0);
    QList<Wait> testPulses = {
        {"test pulse settles", pulse, code(RStart), 40},
        {"test pulse discharged", code(TDischarge), anyFrame(), 20},
    };
    QList<Wait> halfCycles = {
        {"pulseDelay", pulse, code(RStart), settings.pulseDelay()},
        // Without pause samples the pause follows the discharge.
        {"discharged", code(TDischarge), anyFrame(), settings.pauseSamples() > 0 ? 20 : settings.pauseDelay()},
    };
    if (settings.pauseSamples() > 0)
        halfCycles.append({"pauseDelay", code(TStop), code(RStart), settings.pauseDelay()});
    if (voltageChanged) {
        testPulses.append({"test voltage set", code(TSet), code(RStart), 10});
        halfCycles.append({"working voltage set", code(TSet), code(RSet), 10});
    }
    FrameWaits::checkWaits(frames.mid(0, working + 1), testPulses);
    FrameWaits::checkWaits(frames.mid(working), halfCycles);
}

// Sends the task and runs the event loop until its answer, woken by each
// event instead of sleeping between looks, so that a long measurement runs
// at the pace of its own waits.
bool performPromptly(FieldBench& bench, const Task& task, ReceivedFrame* answer, int timeout = 60000)
{
    // A reference to the client's own list, so an answer taken out here is gone for later checks,
    // while frames with another identifier stay in it.
    QList<ReceivedFrame>& frames = bench.client().frames();
    bench.client().send(task);
    // Wakes the event loop at least every 20 ms. Without it, waiting for more events could block
    // for good when no answer comes, and the timeout would not be looked at.
    QTimer tick;
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout) {
        for (int i = 0; i < frames.size(); ++i) {
            if (frames.at(i).identifier() == task.identifier()) {
                *answer = frames.takeAt(i);
                return true;
            }
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return false;
}

// Reads the body as an error report without looking at the code, so it makes sense only once the
// answer is known to be an error, or as the message of a check that fails because it is one.
QString errorOf(const ReceivedFrame& answer)
{
    ErrorReport report;
    report.fromByteArray(answer.body);
    return report.errorString();
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(EriTask)
Q_DECLARE_METATYPE(Given)

class tst_EriThread : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls it after every row, also after a failed one.
    void cleanup();

    void measures_data();
    void measures();
    void fails_data();
    void fails();
    void cancelMidMeasurementSwitchesOff();
    void sensorStatusWhileMeasuringComesFromTheCache();

private:
    // Taken when the test object is constructed, before any row can change a setting.
    const EriScenario::SettingsSnapshot m_settings;
};

void tst_EriThread::cleanup()
{
    m_settings.restore();
}

void tst_EriThread::measures_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<EriTask>("task");
    QTest::addColumn<int>("fewestCycles");
    QTest::addColumn<int>("mostCycles");
    QTest::addColumn<int>("workingIndex");
    QTest::addColumn<QList<int>>("swapped");
    // Relative, for the current and the apparent resistivities.
    QTest::addColumn<double>("tolerance");
    // Readings in place of the field's, for exact values at the limits.
    QTest::addColumn<Given>("given");

    const Setup noiseless = noise(0.0);
    const Setup noisy = noise(0.05);
    auto contacts = [](double ohms) { return [ohms](FieldBench& bench) { bench.field().setContactResistance(ohms); }; };

    QTest::newRow("Wenner") << noSetup() << Wenner << 5 << 7 << 102 << QList<int>{} << 0.005 << Given();
    QTest::newRow("three-channel chain") << noSetup() << Chain << 5 << 7 << 102 << QList<int>{} << 0.005 << Given();
    QTest::newRow("channel 1 alone: M on row 1, N on row 2, no swap")
        << noSetup() << EriScenario::task(0x5003, 0, 5, {{1, {2, 3}}}) << 5 << 7 << 102 << QList<int>{} << 0.005
        << Given();
    QTest::newRow("N below M swaps the receivers of channels 0 and 2")
        << noSetup() << EriScenario::task(0x5004, 0, 9, {{0, {2, 1}}, {2, {6, 5}}}) << 5 << 7 << 102
        << QList<int>{5, 7} << 0.005 << Given();
    QTest::newRow("noiseless: the first stacking allowed")
        << noiseless << Wenner << 5 << 5 << 102 << QList<int>{} << 0.001 << Given();
    QTest::newRow("noisy: the most stackings") << noisy << Wenner << 7 << 7 << 102 << QList<int>{} << 0.05 << Given();
    QTest::newRow("minimumStackings 1: three half-cycles")
        << settings([](Settings& s) { s.setMinimumStackings(1); }) << Chain << 3 << 3 << 102 << QList<int>{} << 0.005
        << Given();
    QTest::newRow("outputVoltage 100000 uncapped, the transmitter reporting each change")
        << both(both(noiseless, voltageChanges()), settings([](Settings& s) { s.setOutputVoltage(100000.0f); }))
        << Wenner << 5 << 5 << 819 << QList<int>{} << 0.001 << Given();
    QTest::newRow("current capped at 1000 mA")
        << both(both(noiseless, contacts(20.0)), settings([](Settings& s) { s.setOutputVoltage(100000.0f); }))
        << Wenner << 5 << 5 << 241 << QList<int>{} << 0.001 << Given();
    QTest::newRow("power capped")
        << both(noiseless, settings([](Settings& s) {
               s.setOutputVoltage(250000.0f);
               s.setMaximumOutputPower(1.0e7f);
           }))
        << Wenner << 5 << 5 << 1155 << QList<int>{} << 0.001 << Given();
    QTest::newRow("current, then power capped")
        << both(both(noiseless, contacts(50.0)), settings([](Settings& s) {
               s.setOutputVoltage(250000.0f);
               s.setMaximumOutputPower(2.0e7f);
           }))
        << Wenner << 5 << 5 << 346 << QList<int>{} << 0.001 << Given();
    // At each limit exactly, in single precision as the server computes: the
    // test currents are found so that V / I, J or U x J lands on the limit.
    // Two samples a pulse keep the pulse averages exact, and so the stackings.
    const auto twoSamples = [](Settings& s) { s.setPulseSamples(2); };
    QTest::newRow("resistance exactly 100000 ohm at the test pulses and the stackings")
        << settings(twoSamples) << Wenner << 5 << 5 << 102 << QList<int>{} << 0.001 << testCurrent(0.124572538f);
    // Index 205: the test pulses see half of it.
    QTest::newRow("resistance exactly 100000 ohm at the stackings")
        << settings([twoSamples](Settings& s) {
               twoSamples(s);
               s.setOutputVoltage(25000.0f);
           })
        << Wenner << 5 << 5 << 205 << QList<int>{} << 0.001 << testCurrent(0.25036639f);
    // 50.0146523 ohm: a cap below 1000 mA would give 409.
    QTest::newRow("current exactly 1000 mA is not capped")
        << settings([](Settings& s) { s.setOutputVoltage(50014.6523f); }) << Wenner << 5 << 5 << 410 << QList<int>{}
        << 0.001 << testCurrent(249.072083f);
    // 207.619598 ohm at 36700.0508 mV: capped, the root gives 36700.0469, index 300.
    QTest::newRow("power exactly maximumOutputPower is not capped")
        << settings([](Settings& s) {
               s.setOutputVoltage(36700.0508f);
               s.setMaximumOutputPower(6487314.5f);
           })
        << Wenner << 5 << 5 << 301 << QList<int>{} << 0.001 << testCurrent(60.0003738f);
    // The test current is the larger deviation of either test pulse from the
    // base sample. At 250000 mV every index below follows from R alone (the
    // current or the power capped), and each other reading of the pulses
    // gives another one: the smaller deviation, the readings taken from zero,
    // half their difference, or one pulse alone.
    const auto fullVoltage = settings([](Settings& s) { s.setOutputVoltage(250000.0f); });
    // 150 mA, 83.0484 ohm; 100 mA would give 914, 190 mA 537, 125 mA 816.
    QTest::newRow("base offset: the larger deviation, the positive pulse's, sets the index")
        << fullVoltage << Wenner << 5 << 5 << 680 << QList<int>{} << 0.001 << offsetPulses(40, 150, -100);
    // 200 mA, 62.2863 ohm; 80 mA would give 1022, 230 mA 443, 140 mA 729.
    QTest::newRow("base offset: the larger deviation, the negative pulse's, sets the index")
        << fullVoltage << Wenner << 5 << 5 << 510 << QList<int>{} << 0.001 << offsetPulses(-30, 80, -200);
    // 120 mA, 103.81 ohm, from the one pulse that drove current; the other
    // pulse alone would find an open circuit, the readings from zero give
    // 703 (positive pulse driving) and 938 (negative), half their difference
    // 1180.
    QTest::newRow("no current in the negative test pulse: the positive one sets the index")
        << fullVoltage << Wenner << 5 << 5 << 834 << QList<int>{} << 0.001 << offsetPulses(25, 120, 0);
    QTest::newRow("no current in the positive test pulse: the negative one sets the index")
        << fullVoltage << Wenner << 5 << 5 << 834 << QList<int>{} << 0.001 << offsetPulses(25, 0, -120);
    // A large self potential: the sum of the two pulses loses its last bit, so
    // the stackings differ in theirs and spread by exactly the threshold; one
    // stacking more would spread less.
    QTest::newRow("coefficient of variation equal to the threshold stops")
        << settings([](Settings& s) {
               s.setMinimumStackings(2);
               s.setCoefficientOfVariation(0.000690638495f);
           })
        << Wenner << 4 << 4 << 102 << QList<int>{} << 0.001
        << Given{{4, {5000, -5000, 0, SimulatedField::OutputCurrentFactor}},
                 {5, {4040002, 3960014, 4000000, SimulatedField::InputVoltageFactor}}};
    // Channel 2 reads exactly 0: its stackings have no defined spread, which
    // is passed over, so the steady channels stop at the first stacking
    // allowed. Its receiver is the last one, where a spread that took over
    // would be left standing.
    QTest::newRow("a channel reading 0 beside steady ones: the first stacking allowed")
        << noSetup() << Chain << 5 << 5 << 102 << QList<int>{} << 0.001
        << Given{{4, {5000, -5000, 0, SimulatedField::OutputCurrentFactor}},
                 {5, {400000, -400000, 0, SimulatedField::InputVoltageFactor}},
                 {6, {200000, -200000, 0, SimulatedField::InputVoltageFactor}},
                 {7, {0, 0, 0, SimulatedField::InputVoltageFactor}}};
    QTest::newRow("pauseSamples 0, pauseDelay 35")
        << settings([](Settings& s) {
               s.setPauseSamples(0);
               s.setPauseDelay(35);
           })
        << Chain << 5 << 7 << 102 << QList<int>{} << 0.005 << Given();
    QTest::newRow("60 samples per second reported as a change, 20 pulse and 3 pause samples, delays 55 and 30")
        << both(rateChanges(), settings([](Settings& s) {
               s.setSixtySamplesPerSecond(true);
               s.setPulseSamples(20);
               s.setPauseSamples(3);
               s.setPulseDelay(55);
               s.setPauseDelay(30);
           }))
        << Chain << 5 << 7 << 102 << QList<int>{} << 0.005 << Given();
    // The half-cycle index and the count of half-cycles are 8-bit.
    QTest::newRow("maximumStackings 253: 255 half-cycles")
        << both(noisy, settings([](Settings& s) {
               s.setMaximumStackings(253);
               s.setPulseDelay(5);
               s.setPauseDelay(5);
               s.setPauseSamples(0);
           }))
        << Wenner << 255 << 255 << 102 << QList<int>{} << 0.01 << Given();
    // Beyond what the settings task accepts: the count would not fit.
    QTest::newRow("maximumStackings 255: still 255 half-cycles")
        << both(noisy, settings([](Settings& s) {
               s.setMaximumStackings(255);
               s.setPulseDelay(5);
               s.setPauseDelay(5);
               s.setPauseSamples(0);
           }))
        << Wenner << 255 << 255 << 102 << QList<int>{} << 0.01 << Given();
}

void tst_EriThread::measures()
{
    QFETCH(Setup, setup);
    QFETCH(EriTask, task);
    QFETCH(int, fewestCycles);
    QFETCH(int, mostCycles);
    QFETCH(int, workingIndex);
    QFETCH(QList<int>, swapped);
    QFETCH(double, tolerance);
    QFETCH(Given, given);

    FieldBench bench;
    QVERIFY(bench.start());
    setup(bench);
    giving(given)(bench);
    const Settings* s = Settings::instance();
    const int pulseSamples = s->pulseSamples();
    const int pauseSamples = s->pauseSamples();
    const int reportedPauseSamples = qMax(pauseSamples, 1);

    ReceivedFrame answer;
    QVERIFY(performPromptly(bench, task, &answer));
    QVERIFY2(answer.code == TaskCode::Eri, qPrintable(errorOf(answer)));
    EriReport report;
    report.fromByteArray(answer.body);
    QCOMPARE(report.identifier(), task.identifier());

    const int cycles = report.cycles();
    QVERIFY2(cycles >= fewestCycles && cycles <= mostCycles, qPrintable(QString::number(cycles)));
    QCOMPARE(int(report.pulseSamples()), pulseSamples);
    QCOMPARE(int(report.pauseSamples()), reportedPauseSamples);
    const QVector<unsigned int>& pulseTimes = report.pulseSamplesBeginningsTimeStamps();
    const QVector<unsigned int>& pauseTimes = report.pauseSamplesBeginningsTimeStamps();
    QCOMPARE(pulseTimes.size(), cycles);
    QCOMPARE(pauseTimes.size(), cycles);
    for (int j = 0; j < cycles; ++j) {
        QVERIFY(pauseTimes.at(j) >= pulseTimes.at(j));
        if (j + 1 < cycles)
            QVERIFY(pulseTimes.at(j + 1) > pauseTimes.at(j));
    }

    // The nominal output voltage, +V and -V in turn; pauses of zeros.
    const float voltage = Assistant::voltageIndexToVoltage(quint16(workingIndex));
    QCOMPARE(report.outputVoltagePulseSamples().size(), cycles);
    QCOMPARE(report.outputVoltagePauseSamples().size(), cycles);
    QCOMPARE(report.outputCurrentPulseSamples().size(), cycles);
    QCOMPARE(report.outputCurrentPauseSamples().size(), cycles);
    QList<QList<QVector<float>>> pauses{report.outputCurrentPauseSamples()};
    QList<QList<QVector<float>>> pulses{report.outputCurrentPulseSamples()};
    QCOMPARE(report.channelsInputVoltagePulseSamples().keys(), task.channelsMnHubsElectrodes().keys());
    QCOMPARE(report.channelsInputVoltagePauseSamples().keys(), task.channelsMnHubsElectrodes().keys());
    for (const auto& channel : report.channelsInputVoltagePulseSamples())
        pulses.append(channel);
    for (const auto& channel : report.channelsInputVoltagePauseSamples())
        pauses.append(channel);
    for (int j = 0; j < cycles; ++j) {
        QCOMPARE(report.outputVoltagePulseSamples().at(j), QVector<float>(pulseSamples, j % 2 == 0 ? voltage : -voltage));
        QCOMPARE(report.outputVoltagePauseSamples().at(j), QVector<float>(reportedPauseSamples, 0.0f));
        for (const QList<QVector<float>>& receiver : pulses) {
            QCOMPARE(receiver.size(), cycles);
            QCOMPARE(receiver.at(j).size(), pulseSamples);
        }
        for (const QList<QVector<float>>& receiver : pauses) {
            QCOMPARE(receiver.size(), cycles);
            if (pauseSamples == 0)
                QCOMPARE(receiver.at(j), QVector<float>{0.0f});
            else
                QCOMPARE(receiver.at(j).size(), pauseSamples);
        }
    }

    // The physics: the field's current, and its resistivity on every channel;
    // or what the given readings make of them.
    const SimulatedField& field = bench.field();
    const quint8 a = task.abHubsElectrodes().first.electrode();
    const quint8 b = task.abHubsElectrodes().second.electrode();
    const Stacked result = stacked(report);
    const double current = given.isEmpty() ? field.currentOf(a, b, voltage) : given.value(4).amplitude();
    QVERIFY2(std::fabs(result.current / current - 1.0) < tolerance,
             qPrintable(QStringLiteral("%1 mA, expected %2").arg(result.current).arg(current)));
    const auto& channels = task.channelsMnHubsElectrodes();
    for (auto channel = channels.cbegin(); channel != channels.cend(); ++channel) {
        const double resistance = result.resistances.value(channel.key());
        if (!given.isEmpty()) {
            const quint8 receiver = Hardware::Receiver::InputVoltage::Property::HardwareIdentifiers.at(channel.key());
            const double expected = given.value(receiver).amplitude() / current;
            QVERIFY2(expected == 0.0 ? resistance == 0.0 : std::fabs(resistance / expected - 1.0) < tolerance,
                     qPrintable(QStringLiteral("channel %1: %2 ohm").arg(channel.key()).arg(resistance)));
            continue;
        }
        const double resistivity =
            geometricFactor(field.spacing(), a, b, channel.value().first.electrode(), channel.value().second.electrode())
            * resistance;
        QVERIFY2(std::fabs(resistivity / field.resistivity() - 1.0) < tolerance,
                 qPrintable(QStringLiteral("channel %1: %2 ohm m").arg(channel.key()).arg(resistivity)));
    }

    // On the bus: the test index, then the working one; a one-sample burst for
    // the base and each test pulse, then each half-cycle's bursts.
    QList<int> indices;
    for (const TaskFrames::Written& written : TaskFrames::written(bench.instrument(), Hardware::Transmitter::Command::TSet))
        indices << indexOf(written.frame);
    QCOMPARE(indices, (QList<int>{TestIndex, workingIndex}));
    QList<int> bursts;
    for (const TaskFrames::Written& written : TaskFrames::written(bench.instrument(), Hardware::Receiver::Command::RStart))
        bursts << samplesOf(written.frame);
    QList<int> expectedBursts{1, 1, 1};
    for (int j = 0; j < cycles; ++j) {
        expectedBursts << pulseSamples;
        if (pauseSamples > 0)
            expectedBursts << pauseSamples;
    }
    QCOMPARE(bursts, expectedBursts);
    QList<int> swaps;
    for (const quint8 receiver : TaskFrames::unitsTurnedOn(bench.instrument(), Hardware::Receiver::Command::RSwap))
        swaps << receiver;
    std::sort(swaps.begin(), swaps.end());
    QCOMPARE(swaps, swapped);
    checkMeasurementWaits(bench.instrument(), *s);
    if (QTest::currentTestFailed())
        return;

    // Left as a measurement leaves them, without a recovery.
    QVERIFY(bench.instrument().transmitter().stopped());
    QVERIFY(bench.instrument().transmitter().discharged());
    checkReceiversIdle(bench, true);
}

void tst_EriThread::fails_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<EriTask>("task");
    QTest::addColumn<QString>("error");
    // Whole text, or its beginning where it names a command identifier.
    QTest::addColumn<bool>("whole");

    const QString openAtTest = QStringLiteral("Open circuit\nEriThread::makeVoltageIndex, resistance == inf, "
                                              "resistance > Hardware::Transmitter::Limit::MaxResistance\n")
                               + WennerNote;
    const QString shortCircuit = QStringLiteral("\nCrash::crash, Hardware::Transmitter::Fail::ShortCircuit == reason\n")
                                 + WennerNote;
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    auto currentFactor = [NaN](FieldBench&) { Factors::instance()->addHardwareIdentifierFactor(4, NaN); };
    auto breakB = [](FieldBench& bench) { bench.field().setBroken(3); };
    auto reverseLeads = [](FieldBench& bench) { bench.field().setTransmitterReversed(true); };
    auto shortCircuitNow = [](FieldBench& bench) {
        bench.instrument().injectTransmitterOff(Hardware::Transmitter::Fail::ShortCircuit);
    };

    QTest::newRow("broken electrode: open circuit at the test pulses") << Setup(breakB) << Wenner << openAtTest << true;
    QTest::newRow("passAbElectrodes: row 0 left empty, no current")
        << noSetup() << EriScenario::task(0x5101, 0, 3, {{0, {1, 2}}}, true) << openAtTest << true;
    QTest::newRow("test current not a number")
        << Setup(currentFactor) << Wenner
        << QStringLiteral("Open circuit\nEriThread::makeVoltageIndex, resistance == nan, !qIsFinite(resistance)\n")
               + WennerNote
        << true;
    QTest::newRow("stacked current not a number")
        << atWrite(ChannelReceiverOn, 1, currentFactor) << Wenner
        << QStringLiteral("Open circuit\nEriThread::makeCycles, resistance == nan, !qIsFinite(resistance)\n") + WennerNote
        << true;
    QTest::newRow("electrode breaks after the test pulses")
        << atWrite(ChannelReceiverOn, 1, breakB) << Wenner
        << QStringLiteral("Open circuit\nEriThread::makeCycles, resistance == inf, "
                          "resistance > Hardware::Transmitter::Limit::MaxResistance\n")
               + WennerNote
        << true;
    // Just beyond the limit; the text rounds it to the limit.
    QTest::newRow("resistance just above 100000 ohm at the test pulses")
        << giving(testCurrent(0.12457253f)) << Wenner
        << QStringLiteral("Open circuit\nEriThread::makeVoltageIndex, resistance == 100000, "
                          "resistance > Hardware::Transmitter::Limit::MaxResistance\n")
               + WennerNote
        << true;
    // 5 mA with no current, +0.03125 and -0.0625 mA in the test pulses: the
    // larger deviation alone gives this R; the smaller gives 398632, half
    // their difference 265755, and the readings from zero no open circuit.
    QTest::newRow("base offset: open circuit by the larger deviation")
        << giving({{4, {5152, 5056, 5120, 1.0f / 1024.0f}}}) << Wenner
        << QStringLiteral("Open circuit\nEriThread::makeVoltageIndex, resistance == 199316, "
                          "resistance > Hardware::Transmitter::Limit::MaxResistance\n")
               + WennerNote
        << true;
    QTest::newRow("resistance just above 100000 ohm at the first stacking")
        << both(settings([](Settings& s) { s.setOutputVoltage(25000.0f); }), giving(testCurrent(0.25036636f)))
        << Wenner
        << QStringLiteral("Open circuit\nEriThread::makeCycles, resistance == 100000.0, "
                          "resistance > Hardware::Transmitter::Limit::MaxResistance\n")
               + WennerNote
        << true;
    QTest::newRow("transmitter leads reversed")
        << both(noise(0.0), [](FieldBench& bench) { bench.field().setTransmitterReversed(true); }) << Wenner
        << QStringLiteral("Wrong transmitter connection\nEriThread::makeCycles, outputCurrent == -6.262, "
                          "outputVoltage == 12457.3, outputCurrent < 0.0f || outputVoltage < 0.0f")
        << true;
    // Only the first stacking is tested for the polarity, also when it is the
    // only one.
    QTest::newRow("transmitter leads reversed, minimumStackings 1")
        << both(both(noise(0.0), settings([](Settings& s) { s.setMinimumStackings(1); })), reverseLeads)
        << Wenner
        << QStringLiteral("Wrong transmitter connection\nEriThread::makeCycles, outputCurrent == -6.262, "
                          "outputVoltage == 12457.3, outputCurrent < 0.0f || outputVoltage < 0.0f")
        << true;
    // Pulses 1 and 2 are the test pulses. Reversed from half-cycle 2 on, B
    // broken from half-cycle 3 on: the first stacking still comes out
    // positive, the second and third negative, and they pass; the fourth, of
    // three half-cycles without current, fails the resistance test.
    QTest::newRow("leads reversed at the first stacking: later negative currents go on to the resistance test")
        << both(noise(0.0), atWrites(AnyPulse, {{5, reverseLeads}, {6, breakB}}))
        << Wenner
        << QStringLiteral("Open circuit\nEriThread::makeCycles, resistance == inf, "
                          "resistance > Hardware::Transmitter::Limit::MaxResistance\n")
               + WennerNote
        << true;
    QTest::newRow("short circuit at a test pulse")
        << atWrite(PositivePulse, 1, shortCircuitNow) << Wenner
        << QStringLiteral("Transmitter detected short circuit") + shortCircuit << true;
    QTest::newRow("short circuit in the measurement at the test index")
        << atWrite(PositivePulse, 2, shortCircuitNow) << Wenner
        << QStringLiteral("Transmitter detected short circuit") + shortCircuit << true;
    QTest::newRow("short circuit in the measurement above the test index")
        << both(settings([](Settings& s) { s.setOutputVoltage(100000.0f); }), atWrite(PositivePulse, 2, shortCircuitNow))
        << Wenner << QStringLiteral("Too high output power") + shortCircuit << true;
    QTest::newRow("current receiver silent")
        << Setup([](FieldBench& bench) {
               bench.instrument().setReaction(0, 4, Hardware::Receiver::Command::RStart, SimulatedReaction::silent());
           })
        << Wenner
        << QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 35, time.elapsed() >= t\n"
                          "[0xff|0x4a.0xXX.0xXX.0xXX]")
        << true;
    QTest::newRow("channel 1's receiver silent")
        << Setup([](FieldBench& bench) {
               bench.instrument().setReaction(0, 6, Hardware::Receiver::Command::RStart, SimulatedReaction::silent());
           })
        << Chain
        << QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == 175, time.elapsed() >= t\n"
                          "[0x06|0x4a.0xXX.0xXX.0xXX]")
        << true;
    QTest::newRow("low external supply")
        << Setup([](FieldBench& bench) { bench.instrument().supplyManager(0)->setExternalSupplyVoltage(10963); })
        << Wenner
        << QStringLiteral("Low external supply voltage\nEriThread::checkHead, extSupplyVoltage == 10963, "
                          "extSupplyVoltage < Hardware::SupplyManager::Property::MinSupplyVoltage")
        << true;
    QTest::newRow("circuit breaker tripped")
        << Setup([](FieldBench& bench) { bench.instrument().supplyManager(0)->setCircuitBreakerClosed(false); })
        << Wenner << QStringLiteral("Circuit breaker tripped\nEriThread::checkHead, !circuitBreaker") << true;
    // The report was filled, but the closing initial state failed.
    QTest::newRow("receiver silent in the closing initial state")
        << atWrite(command(4, Hardware::Receiver::Command::RSet, 0), 2,
                   [](FieldBench& bench) {
                       bench.instrument().setReaction(0, 4, Hardware::Receiver::Command::RSet,
                                                      SimulatedReaction::silent());
                   })
        << Wenner
        << QStringLiteral("Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n"
                          "[0x00000004|0x4f.")
        << false;
}

void tst_EriThread::fails()
{
    QFETCH(Setup, setup);
    QFETCH(EriTask, task);
    QFETCH(QString, error);
    QFETCH(bool, whole);

    FieldBench bench;
    QVERIFY(bench.start());
    setup(bench);
    ReceivedFrame answer;
    QVERIFY(performPromptly(bench, task, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    QCOMPARE(answer.identifier(), task.identifier());
    if (whole)
        QCOMPARE(errorOf(answer), error);
    else
        QVERIFY2(errorOf(answer).startsWith(error), qPrintable(errorOf(answer)));
    // A failed task answers once. A second frame, such as a late report, would be caught here.
    QVERIFY(bench.client().staysQuiet(100));
    QVERIFY(bench.client().frames().isEmpty());

    // The injected faults come off before the wait for an idle bench, so that all units react
    // normally again.
    bench.instrument().clearWriteFailure();
    bench.instrument().clearReactions();
    FailureChecks::checkSwitchedOff(bench);
    // A recovery has ended the task, so the receivers only have to have stopped sampling.
    checkReceiversIdle(bench, false);
}

void tst_EriThread::cancelMidMeasurementSwitchesOff()
{
    FieldBench bench;
    QVERIFY(bench.start());
    // Never stops early.
    bench.field().setNoise(0.05);
    // Allows up to 102 half-cycles, which leaves time to cancel while the measurement is still
    // going.
    Settings::instance()->setMaximumStackings(100);
    bench.client().send(Wenner);
    // One of the four is a test pulse, so by then the measurement has driven at least three
    // positive pulses of its own.
    QTRY_VERIFY_WITH_TIMEOUT(TaskFrames::written(bench.instrument(), Hardware::Transmitter::Command::TAB).size() >= 4,
                             20000);
    CancelTask cancel;
    cancel.setIdentifier(0x5201);
    ReceivedFrame answer;
    // Waits for the answer to the cancel task itself, which has an identifier of its own.
    QVERIFY(bench.perform(cancel, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Cancel));
    FailureChecks::checkSwitchedOff(bench);
    checkReceiversIdle(bench, false);
    // The cancelled measurement neither answers nor drives again.
    const int pulses = TaskFrames::written(bench.instrument(), Hardware::Transmitter::Command::TAB).size()
                       + TaskFrames::written(bench.instrument(), Hardware::Transmitter::Command::TBA).size();
    // Any pulse sent during this time would raise the counts compared below.
    QVERIFY(bench.client().staysQuiet(300));
    QVERIFY(bench.client().frames().isEmpty());
    QCOMPARE(TaskFrames::written(bench.instrument(), Hardware::Transmitter::Command::TAB).size()
                 + TaskFrames::written(bench.instrument(), Hardware::Transmitter::Command::TBA).size(),
             pulses);
    QVERIFY(bench.instrument().transmitter().stopped());
}

void tst_EriThread::sensorStatusWhileMeasuringComesFromTheCache()
{
    FieldBench bench;
    QVERIFY(bench.start());
    // Chosen by the test, so finding it in the answer shows that the value was read from this
    // instrument.
    bench.instrument().supplyManager(0)->setExternalSupplyVoltage(12345);
    SensorsTask sensors;
    sensors.setIdentifier(0x5302);
    ChannelClient* client = &bench.client();
    // Sent at the first pulse of the measurement, long before its end.
    atWrite(PositivePulse, 2, [client, sensors](FieldBench&) { client->send(sensors); })(bench);
    client->send(Wenner);
    // Two answers are due: the sensor report and the measurement's own.
    QVERIFY(client->waitForFrames(2, 20000));

    // The sensor answer must be the first, that is, it does not wait for the measurement to
    // finish.
    const ReceivedFrame cached = client->frames().at(0);
    QCOMPARE(int(cached.code), int(TaskCode::Sensors));
    SensorsReport report;
    report.fromByteArray(cached.body);
    QCOMPARE(report.identifier(), sensors.identifier());
    // No records, because answering from the cache writes nothing on the bus.
    QVERIFY(report.records().isEmpty());
    // As the measurement's supply test read them.
    const SensorsData mainUnit = report.hubsSensorsData().value(0);
    QCOMPARE(mainUnit.externalSupplyVoltage(), 12345.0f);
    QCOMPARE(mainUnit.internalSupplyVoltage(), float(SimulatedSupplyManager::DefaultInternalSupplyVoltage));
    QVERIFY(mainUnit.circuitBreaker());

    // The request in between must not have disturbed the measurement, which still ends with a
    // proper report.
    const ReceivedFrame measured = client->frames().at(1);
    QVERIFY2(measured.code == TaskCode::Eri, qPrintable(errorOf(measured)));
    QCOMPARE(measured.identifier(), Wenner.identifier());
    // Only the measurement's own frames went out.
    QVERIFY(TaskFrames::written(bench.instrument(), Hardware::SupplyManager::Command::SMExt).size() == 1);
}

// An application object without a GUI is enough here, since the tests need only its event loop.
QTEST_GUILESS_MAIN(tst_EriThread)
#include "tst_erithread.moc"
