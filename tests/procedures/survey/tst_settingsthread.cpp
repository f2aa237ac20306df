/*
 * Sends settings tasks to a server that works on a simulated instrument, and checks which ones
 * reach the Settings singleton and which are refused. Before every test row, init() waits for the
 * server to fall idle and has it store a known set of values, so a row starts from stored()
 * whatever the row before it did. The row then sends acceptable(), changed or not, and compares
 * the answer and the settings with what it expects. Server and settings are shared by the whole
 * program, which is why this reset is needed.
 */
#include "messages/ErrorReport.h"
#include "messages/SettingsTask.h"
#include "messages/TaskCode.h"
#include "model/Settings.h"
#include "support/ServerBench.h"

#include "SimulatedInstrument.h"

#include <QtTest>

#include <functional>
#include <limits>

namespace {

// Every ordered comparison with NaN is false, so NaN <= 0.0f and NaN > limit both let it through.
// A range test can't catch it, and the rows that use it expect a separate test for finite values.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// Acceptable, and different from stored() in every field but tamrix, which
// is never accepted on.
SettingsTask acceptable()
{
    SettingsTask task;
    // Unlike the 0x1000 of stored(), so that the answer to the task sent by init() can't be taken
    // for the answer to this one.
    task.setIdentifier(0x1001);
    task.setCoefficientOfVariation(0.5f);
    task.setMaximumOutputPower(5.0e7f);
    // The gap between 10 and 4 matters to rows that change just one of the two: a minimum above
    // the maximum is a fault in itself and would hide the one under test.
    task.setMaximumStackings(10);
    task.setMinimumStackings(4);
    task.setOutputVoltage(2000.0f);
    task.setPauseDelay(30);
    task.setPauseSamples(2);
    task.setPulseDelay(60);
    task.setPulseSamples(16);
    task.setSelfPotentialSamples(7);
    task.setSixtySamplesPerSecond(true);
    task.setTamrix(false);
    return task;
}

// What the settings hold before each refusal.
SettingsTask stored()
{
    SettingsTask task;
    task.setIdentifier(0x1000);
    task.setCoefficientOfVariation(0.25f);
    task.setMaximumOutputPower(2.5e7f);
    task.setMaximumStackings(8);
    task.setMinimumStackings(2);
    task.setOutputVoltage(1500.0f);
    task.setPauseDelay(25);
    task.setPauseSamples(3);
    task.setPulseDelay(50);
    task.setPulseSamples(12);
    task.setSelfPotentialSamples(9);
    task.setSixtySamplesPerSecond(false);
    task.setTamrix(false);
    return task;
}

// The fields whose setting differs from the task's, empty when all twelve match.
QStringList differences(const SettingsTask& task)
{
    // Read directly from the singleton, which the server fills within this process. The task's
    // identifier is left out, because it belongs to the message and not to the settings.
    const Settings* settings = Settings::instance();
    QStringList fields;
    // Collects names instead of stopping at the first mismatch, so a failed comparison with an
    // empty list prints every field that is wrong.
    auto check = [&fields](bool same, const char* field) {
        if (!same)
            fields << QLatin1String(field);
    };
    // Floats are compared exactly on purpose: a setting has to be the very value the task carried,
    // not a rounded one. A NaN on either side counts as a difference.
    check(settings->coefficientOfVariation() == task.coefficientOfVariation(), "coefficientOfVariation");
    check(settings->maximumOutputPower() == task.maximumOutputPower(), "maximumOutputPower");
    check(settings->maximumStackings() == task.maximumStackings(), "maximumStackings");
    check(settings->minimumStackings() == task.minimumStackings(), "minimumStackings");
    check(settings->outputVoltage() == task.outputVoltage(), "outputVoltage");
    check(settings->pauseDelay() == task.pauseDelay(), "pauseDelay");
    check(settings->pauseSamples() == task.pauseSamples(), "pauseSamples");
    check(settings->pulseDelay() == task.pulseDelay(), "pulseDelay");
    check(settings->pulseSamples() == task.pulseSamples(), "pulseSamples");
    check(settings->selfPotentialSamples() == task.selfPotentialSamples(), "selfPotentialSamples");
    check(settings->sixtySamplesPerSecond() == task.sixtySamplesPerSecond(), "sixtySamplesPerSecond");
    check(settings->tamrix() == task.tamrix(), "tamrix");
    return fields;
}

using Change = std::function<void(SettingsTask&)>;

} // namespace

// Lets Qt Test keep a Change in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class tst_SettingsThread : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the private slots by name: this one runs once at the start, init() before each
    // data row, and a slot ending in _data fills the table for the slot it is named after.
    void initTestCase();
    void init();

    void refusal_data();
    void refusal();
    void acceptedBoundary_data();
    void acceptedBoundary();
    void acceptedTaskStoresAllTwelve();
    void acceptedTaskSendsNothingOnTheBus();

private:
    // One server for all rows, started once. Whatever a row leaves behind, such as a running
    // recovery sequence, is still there when the next one begins.
    ServerBench m_bench;
};

void tst_SettingsThread::initTestCase()
{
    // If the server does not start, Qt Test skips the test functions, so they need not check for
    // it.
    QVERIFY(m_bench.start());
}

void tst_SettingsThread::init()
{
    // A refusal starts the recovery sequence, which refuses every task until it ends.
    QVERIFY(m_bench.waitUntilIdle());
    ReceivedFrame answer;
    // The starting values go through the server like any other task, so this also shows that it
    // accepts tasks again after a refusal.
    QVERIFY(m_bench.perform(stored(), &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Settings));
    // A row may rely on stored() being in place. Without this check, refusal() could blame its own
    // task for values that were wrong beforehand.
    QCOMPARE(differences(stored()), QStringList());
}

void tst_SettingsThread::refusal_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("diagnostic");

    // Taking a const Change& turns each lambda into the type the column was declared with;
    // streamed directly, a lambda would have a type of its own. The + binds tighter than <<, so
    // prefix and diagnostic go in as one string.
    auto row = [](const char* name, const Change& change, const QString& diagnostic) {
        QTest::newRow(name) << change << QStringLiteral("SettingsThread::validateTask, ") + diagnostic;
    };
    // The diagnostics name the value first and then the condition that failed, so a row pins down
    // which test refused the task and not merely that one did.
    row("coefficientOfVariation 0", [](SettingsTask& t) { t.setCoefficientOfVariation(0.0f); },
        QStringLiteral("coefficientOfVariation == 0, coefficientOfVariation <= 0.0f"));
    row("coefficientOfVariation negative", [](SettingsTask& t) { t.setCoefficientOfVariation(-0.5f); },
        QStringLiteral("coefficientOfVariation == -0.5, coefficientOfVariation <= 0.0f"));
    row("coefficientOfVariation nan", [](SettingsTask& t) { t.setCoefficientOfVariation(NaN); },
        QStringLiteral("coefficientOfVariation == nan, !qIsFinite(coefficientOfVariation)"));
    row("coefficientOfVariation inf", [](SettingsTask& t) { t.setCoefficientOfVariation(Infinity); },
        QStringLiteral("coefficientOfVariation == inf, !qIsFinite(coefficientOfVariation)"));
    // Minus infinity is also <= 0.0f, yet the finite test is the one expected. This fixes the
    // order of the two: finite first, range second.
    row("coefficientOfVariation -inf", [](SettingsTask& t) { t.setCoefficientOfVariation(-Infinity); },
        QStringLiteral("coefficientOfVariation == -inf, !qIsFinite(coefficientOfVariation)"));

    // Both ends of the range sit in one condition, so a value that is too low and one that is too
    // high give the same text after the value.
    const QString powerRange = QStringLiteral(
        "maximumOutputPower <= 0.0f || maximumOutputPower > Hardware::Transmitter::Limit::MaxPower");
    row("maximumOutputPower 0", [](SettingsTask& t) { t.setMaximumOutputPower(0.0f); },
        QStringLiteral("maximumOutputPower == 0, ") + powerRange);
    row("maximumOutputPower negative", [](SettingsTask& t) { t.setMaximumOutputPower(-1.0f); },
        QStringLiteral("maximumOutputPower == -1, ") + powerRange);
    // By the row names 1.0e8 is 100 W, which makes the unit a microwatt. The excess is large
    // enough to show in six significant digits: the next float above the limit, 100000008, would
    // print as 1e+08.
    row("maximumOutputPower above 100 W", [](SettingsTask& t) { t.setMaximumOutputPower(1.00001e8f); },
        QStringLiteral("maximumOutputPower == 1.00001e+08, ") + powerRange);
    row("maximumOutputPower nan", [](SettingsTask& t) { t.setMaximumOutputPower(NaN); },
        QStringLiteral("maximumOutputPower == nan, !qIsFinite(maximumOutputPower)"));
    row("maximumOutputPower inf", [](SettingsTask& t) { t.setMaximumOutputPower(Infinity); },
        QStringLiteral("maximumOutputPower == inf, !qIsFinite(maximumOutputPower)"));
    row("maximumOutputPower -inf", [](SettingsTask& t) { t.setMaximumOutputPower(-Infinity); },
        QStringLiteral("maximumOutputPower == -inf, !qIsFinite(maximumOutputPower)"));

    row("maximumStackings 0", [](SettingsTask& t) { t.setMaximumStackings(0); }, "0 == maximumStackings");
    // 254 and 255 are the two values of a quint8 that lie above the limit; 253 is accepted in
    // acceptedBoundary_data().
    row("maximumStackings 254", [](SettingsTask& t) { t.setMaximumStackings(254); },
        QStringLiteral("maximumStackings == 254, maximumStackings > 253"));
    row("maximumStackings 255", [](SettingsTask& t) { t.setMaximumStackings(255); },
        QStringLiteral("maximumStackings == 255, maximumStackings > 253"));
    // The maximum stays at 10 here, so 0 would pass the comparison of the two bounds and has to be
    // refused by a test of its own.
    row("minimumStackings 0", [](SettingsTask& t) { t.setMinimumStackings(0); }, "0 == minimumStackings");
    // Both are set so that the values in the text are known: 6 > 5 is refused, while 7 and 7 is
    // accepted in acceptedBoundary_data().
    row("minimumStackings above maximumStackings",
        [](SettingsTask& t) {
            t.setMaximumStackings(5);
            t.setMinimumStackings(6);
        },
        QStringLiteral("minimumStackings == 6, maximumStackings == 5, minimumStackings > maximumStackings"));

    const QString voltageRange =
        QStringLiteral("outputVoltage <= 0.0f || outputVoltage > Hardware::Transmitter::Limit::MaxVoltage");
    row("outputVoltage 0", [](SettingsTask& t) { t.setOutputVoltage(0.0f); },
        QStringLiteral("outputVoltage == 0, ") + voltageRange);
    // One unit above the accepted 250000, which the row names call 250 V, so the unit is a
    // millivolt.
    row("outputVoltage above 250 V", [](SettingsTask& t) { t.setOutputVoltage(250001.0f); },
        QStringLiteral("outputVoltage == 250001, ") + voltageRange);
    row("outputVoltage nan", [](SettingsTask& t) { t.setOutputVoltage(NaN); },
        QStringLiteral("outputVoltage == nan, !qIsFinite(outputVoltage)"));
    row("outputVoltage inf", [](SettingsTask& t) { t.setOutputVoltage(Infinity); },
        QStringLiteral("outputVoltage == inf, !qIsFinite(outputVoltage)"));
    row("outputVoltage -inf", [](SettingsTask& t) { t.setOutputVoltage(-Infinity); },
        QStringLiteral("outputVoltage == -inf, !qIsFinite(outputVoltage)"));

    // One below the smallest accepted delay of 20. The pulse delay is tested the same way, with 39
    // refused and 40 accepted.
    row("pauseDelay 19", [](SettingsTask& t) { t.setPauseDelay(19); },
        QStringLiteral("pauseDelay == 19, pauseDelay < Hardware::Transmitter::Property::MinPause"));
    // The condition has an upper bound only, as 0 pause samples are accepted. For pulse and
    // self-potential samples 0 is refused as well.
    row("pauseSamples 501", [](SettingsTask& t) { t.setPauseSamples(501); },
        QStringLiteral("pauseSamples == 501, pauseSamples > Hardware::Receiver::Property::MaxSamples"));
    row("pulseDelay 39", [](SettingsTask& t) { t.setPulseDelay(39); },
        QStringLiteral("pulseDelay == 39, pulseDelay < Hardware::Transmitter::Property::StartTime"));
    row("pulseSamples 0", [](SettingsTask& t) { t.setPulseSamples(0); },
        QStringLiteral("pulseSamples == 0, 0 == pulseSamples || "
                       "pulseSamples > Hardware::Receiver::Property::MaxSamples"));
    row("pulseSamples 501", [](SettingsTask& t) { t.setPulseSamples(501); },
        QStringLiteral("pulseSamples == 501, 0 == pulseSamples || "
                       "pulseSamples > Hardware::Receiver::Property::MaxSamples"));
    row("selfPotentialSamples 0", [](SettingsTask& t) { t.setSelfPotentialSamples(0); },
        QStringLiteral("selfPotentialSamples == 0, 0 == selfPotentialSamples || "
                       "selfPotentialSamples > Hardware::Receiver::Property::MaxSamples"));
    row("selfPotentialSamples 501", [](SettingsTask& t) { t.setSelfPotentialSamples(501); },
        QStringLiteral("selfPotentialSamples == 501, 0 == selfPotentialSamples || "
                       "selfPotentialSamples > Hardware::Receiver::Property::MaxSamples"));
    // The value itself is what is refused, since the condition depends on the hardware. That is
    // why acceptable() and stored() both keep it false.
    row("tamrix", [](SettingsTask& t) { t.setTamrix(true); },
        QStringLiteral("tamrix && !Hardware::TransmitterController::Property::Available"));

    // Only the first failing test is reported.
    row("nan before a later fault",
        [](SettingsTask& t) {
            t.setMaximumOutputPower(NaN);
            t.setTamrix(true);
        },
        QStringLiteral("maximumOutputPower == nan, !qIsFinite(maximumOutputPower)"));
    // Two faults at once: 255 is above 253 and the minimum is 0. The text names just the first, so
    // the bound on the maximum is tested before the minimum.
    row("stacking bound before minimumStackings",
        [](SettingsTask& t) {
            t.setMaximumStackings(255);
            t.setMinimumStackings(0);
        },
        QStringLiteral("maximumStackings == 255, maximumStackings > 253"));
    // Both fields are out of range, and the pause delay is the one reported. Reordering the tests
    // in the server would change the text and fail this row.
    row("pauseDelay before selfPotentialSamples",
        [](SettingsTask& t) {
            t.setPauseDelay(0);
            t.setSelfPotentialSamples(0);
        },
        QStringLiteral("pauseDelay == 0, pauseDelay < Hardware::Transmitter::Property::MinPause"));
}

void tst_SettingsThread::refusal()
{
    QFETCH(Change, change);
    QFETCH(QString, diagnostic);

    // Starting from acceptable values leaves the change as the one reason for a refusal. As they
    // differ from stored(), a field that slipped into the settings would show up below.
    SettingsTask task = acceptable();
    change(task);
    ReceivedFrame answer;
    // A refusal is still an answer, so perform() has to succeed here; the code tells the two
    // outcomes apart.
    QVERIFY(m_bench.perform(task, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Error));
    ErrorReport report;
    report.fromByteArray(answer.body);
    // The first line is the kind of error, and the diagnostic of the row follows on the second.
    QCOMPARE(report.errorString(), QStringLiteral("Invalid task\n") + diagnostic);
    // The thread wrote nothing: the frame log of the task is empty.
    QCOMPARE(report.records(), QStringList());
    // Nothing of the refused task is kept, not even its acceptable fields.
    QCOMPARE(differences(stored()), QStringList());
}

void tst_SettingsThread::acceptedBoundary_data()
{
    QTest::addColumn<Change>("change");

    // Exactly on the limit: the refusing condition is written with >, so the limit itself is
    // allowed.
    QTest::newRow("maximumOutputPower 100 W") << Change([](SettingsTask& t) { t.setMaximumOutputPower(1.0e8f); });
    QTest::newRow("outputVoltage 250 V") << Change([](SettingsTask& t) { t.setOutputVoltage(250000.0f); });
    QTest::newRow("small positive coefficientOfVariation")
        << Change([](SettingsTask& t) { t.setCoefficientOfVariation(1.0e-6f); });
    QTest::newRow("maximumStackings 253") << Change([](SettingsTask& t) { t.setMaximumStackings(253); });
    // The smallest pair. Both have to be set, because the minimum of 4 from acceptable() would be
    // above a maximum of 1.
    QTest::newRow("stackings 1 and 1") << Change([](SettingsTask& t) {
        t.setMaximumStackings(1);
        t.setMinimumStackings(1);
    });
    QTest::newRow("minimumStackings equal to maximumStackings") << Change([](SettingsTask& t) {
        t.setMaximumStackings(7);
        t.setMinimumStackings(7);
    });
    QTest::newRow("pauseDelay 20") << Change([](SettingsTask& t) { t.setPauseDelay(20); });
    QTest::newRow("pulseDelay 40") << Change([](SettingsTask& t) { t.setPulseDelay(40); });
    // The lower end for pause samples, where 0 is a valid count; the two other sample counts begin
    // at 1.
    QTest::newRow("pauseSamples 0") << Change([](SettingsTask& t) { t.setPauseSamples(0); });
    QTest::newRow("pauseSamples 500") << Change([](SettingsTask& t) { t.setPauseSamples(500); });
    QTest::newRow("pulseSamples 1") << Change([](SettingsTask& t) { t.setPulseSamples(1); });
    QTest::newRow("pulseSamples 500") << Change([](SettingsTask& t) { t.setPulseSamples(500); });
    QTest::newRow("selfPotentialSamples 1") << Change([](SettingsTask& t) { t.setSelfPotentialSamples(1); });
    QTest::newRow("selfPotentialSamples 500") << Change([](SettingsTask& t) { t.setSelfPotentialSamples(500); });
    QTest::newRow("fifty samples per second") << Change([](SettingsTask& t) { t.setSixtySamplesPerSecond(false); });
}

void tst_SettingsThread::acceptedBoundary()
{
    QFETCH(Change, change);

    SettingsTask task = acceptable();
    change(task);
    ReceivedFrame answer;
    QVERIFY(m_bench.perform(task, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Settings));
    // The whole task is compared, so a boundary value that was accepted but clipped or rounded on
    // its way into the settings would fail.
    QCOMPARE(differences(task), QStringList());
}

void tst_SettingsThread::acceptedTaskStoresAllTwelve()
{
    const SettingsTask task = acceptable();
    ReceivedFrame answer;
    QVERIFY(m_bench.perform(task, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Settings));
    ErrorReport prefix; // every body begins with the identifier
    prefix.fromByteArray(answer.body);
    // The answer must carry 0x1001, the identifier of this task, and not the one that init() sent.
    QCOMPARE(prefix.identifier(), task.identifier());
    // Twelve fields less tamrix, which is false in both sets. This proves that the match below
    // comes from the new task and not from values already there.
    QCOMPARE(differences(stored()).size(), 11);
    QCOMPARE(differences(task), QStringList());
}

void tst_SettingsThread::acceptedTaskSendsNothingOnTheBus()
{
    // The log still holds the frames of the server's start and of earlier recovery sequences.
    // Clearing it is sound because init() has waited for the server to be idle.
    m_bench.instrument().frameLog().clear();
    SettingsTask task = acceptable();
    ReceivedFrame answer;
    QVERIFY(m_bench.perform(task, &answer));
    QCOMPARE(int(answer.code), int(TaskCode::Settings));
    // Counted after the answer has arrived, so frames written while the task was being handled are
    // included.
    QCOMPARE(m_bench.instrument().frameLog().written().size(), 0);
}

// Supplies main() with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_SettingsThread)
#include "tst_settingsthread.moc"
