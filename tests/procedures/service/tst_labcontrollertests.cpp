/*
 * Checks the lab tests numbered 5 and 16 by running a lab thread against a simulated instrument on
 * a BusBench and comparing the commands sent, the waits between them and the final report or error
 * text. Each test function fetches a row, builds a task with controllerTask and passes it to
 * runTest, which applies the row's setup and waits for the thread to end. The expected command
 * lists come from pulseTrain and measurementToFirstBurst, and the interrupted rows cut them short
 * where the controller falls silent. The sampling rate lives in the global Settings, so it has to
 * be set before runTest and put back afterwards.
 */
#include "support/BusBench.h"
#include "support/LabBench.h"
#include "SimulatedInstrument.h"
#include "SimulatedReceiver.h"
#include "SimulatedTransmitterController.h"
#include "messages/LabReport.h"
#include "model/Hardware.h"
#include "model/Settings.h"
#include "procedures/service/LabThread.h"

#include <QtTest>

#include <atomic>
#include <functional>

namespace {

using LabBench::Wait;
// Acts on the instrument once the controller is fitted, before the test runs.
using Setup = std::function<void(SimulatedInstrument&)>;

constexpr quint8 Controller = SimulatedTransmitterController::HardwareIdentifier;
constexpr quint8 TCAB = Hardware::TransmitterController::Command::TCAB;
constexpr quint8 TCSet = Hardware::TransmitterController::Command::TCSet;

// The model refuses both tests of the transmitter controller, so no task
// reaches them; this thread skips the refusal and runs the test's body as
// the task names it.
class UncheckedLabThread : public LabThread
{
public:
    using LabThread::LabThread;

    bool validateTask() override { return true; }
    bool done() const { return m_done.load(std::memory_order_acquire); }

protected:
    void run() override
    {
        LabThread::run();
        // Set only after the base body has returned. The release store pairs with the acquire load
        // in done(), so whoever reads true also sees everything the body wrote before.
        m_done.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> m_done{false};
};

LabTask controllerTask(int test, quint16 pulse, quint16 pause, quint16 cycles)
{
    return LabBench::task(1, test, [=](LabTask& task) {
        task.setPulse(pulse);
        task.setPause(pause);
        task.setCycles(cycles);
    });
}

// The pulse train: each cycle a positive and a negative pulse, each stopped.
QStringList pulseTrain(int cycles)
{
    // The list holds 3 + 4 * cycles commands: two cycles give 11, with the second TCBA at index 8
    // and TCSet 00 at index 10. The interrupted rows cut the list by these positions.
    QStringList commands = {"ef Ping", "ef TCSet 01"};
    for (int cycle = 0; cycle < cycles; ++cycle)
        commands << "ef TCAB" << "ef TCStop" << "ef TCBA" << "ef TCStop";
    commands << "ef TCSet 00";
    return commands;
}

// One command a step.
QList<QStringList> oneByOne(const QStringList& commands)
{
    QList<QStringList> steps;
    for (const QString& command : commands)
        steps.append({command});
    return steps;
}

// The measurement's preparation with all input receivers answering, then
// the first cycle up to its first burst.
QList<QStringList> measurementToFirstBurst(const QString& rate)
{
    // Nine steps, cut by position in interrupted_data: the first 7 end with TCSet 01 and the first
    // 8 with TCAB. A step added or removed here shifts those cuts.
    return {{"ef Ping"},
            {"4 Ping", "ef Ping"},
            {"5 Ping", "6 Ping", "7 Ping"},
            {"5 RSet 00", "6 RSet 00", "7 RSet 00"},
            {"4 RSet 01", "ef RSet 01"},
            {"4 RRate " + rate, "ef RRate " + rate},
            {"ef TCSet 01"},
            {"ef TCAB"},
            {"ff RStart 00 01"}};
}

// As a row's whole setup this silences the controller before the first frame, so even its ping
// fails. silentFrom calls it later, in the middle of a run.
void silenceController(SimulatedInstrument& instrument)
{
    instrument.setReaction(0, Controller, SimulatedReaction::silent());
}

// Inside the write of the nth frame with that command, the controller falls
// silent: that frame is the first it leaves unanswered.
Setup silentFrom(quint8 command, int nth)
{
    return [command, nth](SimulatedInstrument& instrument) {
        // The inner callback outlives this call and fires during the run, so it holds a pointer to
        // the instrument. The instrument belongs to the bench, which must stay alive until the
        // thread has ended.
        SimulatedInstrument* unit = &instrument;
        LabBench::onWrite(instrument, LabBench::command(command), nth, [unit] { silenceController(*unit); });
    };
}

} // namespace

// The test table can only store types known to Qt's meta-type system. The macro specialises a Qt
// template, so it stands outside the unnamed namespace although Setup is declared inside it.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(QList<Wait>)
Q_DECLARE_METATYPE(QList<QStringList>)

// The two tests of the transmitter controller, called on a simulated
// instrument that has one fitted.
class tst_LabControllerTests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs each slot with the one of the same name ending in _data, and runs it once for
    // each row that one adds.
    void pulseTrain_data();
    void pulseTrain();
    void measurement_data();
    void measurement();
    void interrupted_data();
    void interrupted();

private:
    // Fits the controller and the receivers, runs the test's body and hands
    // back its outcome: the report's text, or the error text.
    bool runTest(BusBench& bench, const LabTask& task, const Setup& setup, QString& outcome);
};

void tst_LabControllerTests::init()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
}

// Runs after each row even when a check has failed and returned early, so the rate set by
// measurement() can't leak into the next row.
void tst_LabControllerTests::cleanup()
{
    Settings::instance()->setSixtySamplesPerSecond(false);
}

// Returns a bool because QVERIFY contains a plain return and can't be used in a function with a
// result; the callers wrap the call in QVERIFY instead. False means that the run did not finish or
// did not end in exactly one report or error.
bool tst_LabControllerTests::runTest(BusBench& bench, const LabTask& task, const Setup& setup, QString& outcome)
{
    SimulatedInstrument& instrument = bench.instrument();
    instrument.setTransmitterControllerPresent(true);
    LabBench::fitReceivers(instrument);
    setup(instrument);
    // Cleared after the fitting and the setup, so that the log compared later holds only what the
    // thread's run puts there.
    instrument.frameLog().clear();

    UncheckedLabThread thread(task, nullptr);
    if (!bench.run(thread, [&thread] { return thread.done(); }))
        return false;
    if (bench.errors() > 0)
        outcome = bench.error();
    else
        outcome = static_cast<LabReport*>(bench.report())->text();
    return bench.reports() + bench.errors() == 1;
}

void tst_LabControllerTests::pulseTrain_data()
{
    QTest::addColumn<int>("pulse");
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<quint8>("status");
    QTest::addColumn<QList<Wait>>("waits");

    // The pause follows the negative pulse too: from TCBA to TCSet 00 is 60 + 30 = 90. The status
    // needs its quint8 cast because a row value must have exactly the type of its column.
    QTest::newRow("one cycle, a set status settles")
        << 60 << 30 << 1 << quint8(1)
        << QList<Wait>{{"ef TCSet 01", "ef TCAB", 10},
                       {"ef TCAB", "ef TCStop", 60},
                       {"ef TCStop", "ef TCBA", 30},
                       {"ef TCBA", "ef TCStop", 60},
                       {"ef TCBA", "ef TCSet 00", 90}};
    // A cycle lasts 40 + 20 + 40 + 20 = 120, so three take 360 from the ping to TCSet 00. That
    // total leaves no room for the settling wait of 10 seen in the row above.
    QTest::newRow("three cycles, a clear status goes on at once")
        << 40 << 20 << 3 << quint8(0)
        << QList<Wait>{{"ef TCAB", "ef TCStop", 40}, {"ef TCStop", "ef TCBA", 20}, {"ef Ping", "ef TCSet 00", 360}};
}

void tst_LabControllerTests::pulseTrain()
{
    QFETCH(int, pulse);
    QFETCH(int, pause);
    QFETCH(int, cycles);
    QFETCH(quint8, status);
    QFETCH(QList<Wait>, waits);

    BusBench bench;
    QString text;
    QVERIFY(runTest(bench, controllerTask(5, quint16(pulse), quint16(pause), quint16(cycles)),
                    [status](SimulatedInstrument& instrument) {
                        instrument.transmitterController()->setSetStatus(status);
                    },
                    text));
    QCOMPARE(text, QStringLiteral("OK"));
    // The leading :: is needed: inside the class the plain name finds the slot pulseTrain(), not
    // the helper that builds the list.
    QCOMPARE(LabBench::commands(bench.instrument()), ::pulseTrain(cycles));
    LabBench::checkWaits(bench.instrument(), waits);

    // Left stopped and off.
    const SimulatedTransmitterController& controller = *bench.instrument().transmitterController();
    QVERIFY(controller.stopped());
    QVERIFY(!controller.on());
}

void tst_LabControllerTests::measurement_data()
{
    QTest::addColumn<bool>("sixty");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QList<Wait>>("waits");

    // The two statuses cause separate waits: the one of receiver 4 gives 100 after the rate
    // command, the controller's gives 10 after TCSet 01.
    QTest::newRow("at 50 per second, set and rate statuses settle")
        << false << Setup([](SimulatedInstrument& instrument) {
               instrument.transmitterController()->setSetStatus(1);
               instrument.receiver(4)->setRateStatus(1);
           })
        << QList<Wait>{{"4 RRate 00", "ef TCSet 01", 100},
                       {"ef TCSet 01", "ef TCAB", 10},
                       {"ef TCAB", "ff RStart 00 01", 20}};
    QTest::newRow("at 60 per second, clear statuses go on at once")
        << true << Setup([](SimulatedInstrument&) {}) << QList<Wait>{{"ef TCAB", "ff RStart 00 01", 24}};
}

// The controller samples under its own address, which is no receiver's:
// its sample is taken from the buffer and dropped, so the first burst never
// fills and the measurement ends there, before any means.
void tst_LabControllerTests::measurement()
{
    QFETCH(bool, sixty);
    QFETCH(Setup, setup);
    QFETCH(QList<Wait>, waits);

    Settings::instance()->setSixtySamplesPerSecond(sixty);
    BusBench bench;
    QString error;
    QVERIFY(runTest(bench, controllerTask(16, 40, 20, 2), setup, error));
    // An error is the expected outcome here, so runTest returns true and its text lands in the
    // last argument.
    QCOMPARE(bench.errors(), 1);
    // The time limit moves against the wait before the burst: 20 and 35 at the lower rate, 24 and
    // 31 at the higher, 55 together in both rows.
    QCOMPARE(error, QStringLiteral("Can not receive frame\nUsualThread::rxGet, t == %1, time.elapsed() >= t\n"
                                   "[0xef|0x4a.0xXX.0xXX.0xXX]")
                        .arg(sixty ? 31 : 35));
    const QList<QStringList> expected = measurementToFirstBurst(sixty ? "01" : "00");
    QCOMPARE(LabBench::steps(bench.instrument(), expected), expected);
    LabBench::checkWaits(bench.instrument(), waits);

    // Both sampled at the rate of the settings; the controller's sample came.
    SimulatedInstrument& instrument = bench.instrument();
    // The controller is looked up as a receiver as well, since it samples under its own address.
    // One sample sent shows that the run failed although the controller had answered the burst.
    for (const quint8 receiver : {quint8(4), Controller}) {
        QVERIFY(instrument.receiver(receiver)->on());
        QCOMPARE(int(instrument.receiver(receiver)->rate()), sixty ? 1 : 0);
        QCOMPARE(instrument.receiver(receiver)->samplesSent(), 1);
    }
    for (const quint8 receiver : {5, 6, 7})
        QVERIFY(!instrument.receiver(receiver)->on());
    // The run ends inside the first positive pulse, with no TCStop or TCSet 00 after TCAB, so the
    // output still stands at AToB.
    QVERIFY(instrument.transmitterController()->on());
    QCOMPARE(instrument.transmitterController()->output(), SimulatedTransmitterController::Output::AToB);
}

void tst_LabControllerTests::interrupted_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<QStringList>>("steps");

    // Only the beginnings of the error texts are given, as interrupted() compares with startsWith.
    // The time limit in them depends on the command: 15 for TCSet, 10 for TCAB and TCBA.
    const QString silentAtPing =
        QStringLiteral("Device does not respond\nUsualThread::hardResponse, hub == 0, hardwareIdentifier == 0xef,");
    const QString noSet = QStringLiteral(
        "Can not receive frame\nThread::waitMessage, timeOut == 15, time.elapsed() >= timeOut\n[0x000000ef|0x5f.");
    const QList<QStringList> train = oneByOne(::pulseTrain(2));
    const QList<QStringList> measurement = measurementToFirstBurst("00");

    QTest::newRow("5: silent at its ping") << 5 << Setup(silenceController) << silentAtPing << train.mid(0, 1);
    // Nine commands are ping, TCSet 01, the four of the first cycle, then TCAB, TCStop and the
    // unanswered TCBA.
    QTest::newRow("5: silent at the negative pulse of the second cycle")
        << 5 << silentFrom(Hardware::TransmitterController::Command::TCBA, 2)
        << "Can not receive frame\nThread::waitMessage, timeOut == 10, time.elapsed() >= timeOut\n[0x000000ef|0x5d."
        << train.mid(0, 9);
    // The second TCSet frame is the closing TCSet 00, so the whole train is expected and the run
    // still ends in an error.
    QTest::newRow("5: silent when switched off at the end") << 5 << silentFrom(TCSet, 2) << noSet << train;
    QTest::newRow("16: silent at its ping") << 16 << Setup(silenceController) << silentAtPing << measurement.mid(0, 1);
    QTest::newRow("16: silent when switched on in the cycle")
        << 16 << silentFrom(TCSet, 1) << noSet << measurement.mid(0, 7);
    QTest::newRow("16: silent at the positive pulse")
        << 16 << silentFrom(TCAB, 1)
        << "Can not receive frame\nThread::waitMessage, timeOut == 10, time.elapsed() >= timeOut\n[0x000000ef|0x5e."
        << measurement.mid(0, 8);
}

void tst_LabControllerTests::interrupted()
{
    QFETCH(int, test);
    QFETCH(Setup, setup);
    QFETCH(QString, error);
    QFETCH(QList<QStringList>, steps);

    BusBench bench;
    QString text;
    // The two cycles must match the train built for two cycles in interrupted_data.
    QVERIFY(runTest(bench, controllerTask(test, 40, 20, 2), setup, text));
    QCOMPARE(bench.errors(), 1);
    QVERIFY2(text.startsWith(error), qPrintable(text));
    // Nothing after the unanswered command.
    QCOMPARE(LabBench::steps(bench.instrument(), steps), steps);
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the definition.
QTEST_MAIN(tst_LabControllerTests)
#include "tst_labcontrollertests.moc"
