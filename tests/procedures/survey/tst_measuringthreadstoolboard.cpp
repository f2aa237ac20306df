/*
 * Checks that a file named "toolboard" in the working directory makes the server refuse each kind
 * of measuring task sent here. initTestCase moves the process into a temporary directory and
 * creates the marker there before it starts the bench; the order matters because the marker is
 * looked for only once. Each data row pairs a task with the diagnostic that its refusal must
 * carry, and cleanupTestCase returns to the previous directory.
 */
#include "messages/EriTask.h"
#include "messages/HiddenTask.h"
#include "messages/ResistanceTask.h"
#include "messages/SpTask.h"
#include "support/EriScenario.h"
#include "support/FailureChecks.h"
#include "support/FieldBench.h"

#include <QtTest>

#include <memory>

namespace {

using TaskPointer = std::shared_ptr<Task>;

// Sound tasks, each of which would run without the marker.
TaskPointer eriTask()
{
    // Three channels in a chain.
    return std::make_shared<EriTask>(EriScenario::task(0x8005, 0, 5, {{0, {1, 2}}, {1, {2, 3}}, {2, {3, 4}}}));
}

TaskPointer spTask()
{
    auto task = std::make_shared<SpTask>();
    task->setIdentifier(0x8001);
    // Channel 1 with electrodes 3 and 7, both on hub 0.
    task->setChannelsMnHubsElectrodes({{1, qMakePair(HubElectrode(0, 3), HubElectrode(0, 7))}});
    return task;
}

TaskPointer resistanceTask()
{
    auto task = std::make_shared<ResistanceTask>();
    task->setIdentifier(0x8002);
    task->setHubElectrode(HubElectrode(0, 5));
    return task;
}

// The closed and the open variant get identifiers of their own, 0x8003 and 0x8004.
TaskPointer hiddenTask(bool open)
{
    auto task = std::make_shared<HiddenTask>();
    task->setIdentifier(open ? 0x8004 : 0x8003);
    task->setOpen(open);
    task->setAElectrode(3);
    task->setBElectrode(8);
    task->setPulseDuration(100);
    task->setSamples(4);
    task->setOutputVoltage(1000.0f);
    task->setTargetResistance(10.0f);
    return task;
}

} // namespace

// Lets the shared pointer travel through a QTest data column, which stores its values by metatype.
Q_DECLARE_METATYPE(TaskPointer)

// The tool-board marker is looked for once per process, so the refusal it
// causes has a program of its own, started in a directory that holds it.
class tst_MeasuringThreadsToolBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyMeasuringTaskIsRefusedBeforeAnyCommand_data();
    void everyMeasuringTaskIsRefusedBeforeAnyCommand();
    void cleanupTestCase();

private:
    QTemporaryDir m_directory;
    QString m_previousDirectory;
    FieldBench m_bench;
};

void tst_MeasuringThreadsToolBoard::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_directory.path()));
    QFile marker(QStringLiteral("toolboard"));
    // An empty file is enough, since nothing is written to it.
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(m_bench.start());
}

void tst_MeasuringThreadsToolBoard::everyMeasuringTaskIsRefusedBeforeAnyCommand_data()
{
    QTest::addColumn<TaskPointer>("task");
    QTest::addColumn<QString>("diagnostic");

    // The diagnostic names the validating thread, so each row also shows that the task reached the
    // right one.
    QTest::newRow("resistivity imaging") << eriTask() << "EriThread::validateTask, ToolBoard::on()";
    QTest::newRow("self potential") << spTask() << "SpThread::validateTask, ToolBoard::on()";
    QTest::newRow("contact resistance") << resistanceTask() << "ResistanceThread::validateTask, ToolBoard::on()";
    QTest::newRow("service measurement") << hiddenTask(false) << "HiddenThread::validateTask, ToolBoard::on()";
    QTest::newRow("service measurement, open") << hiddenTask(true) << "HiddenThread::validateTask, ToolBoard::on()";
}

void tst_MeasuringThreadsToolBoard::everyMeasuringTaskIsRefusedBeforeAnyCommand()
{
    QFETCH(TaskPointer, task);
    QFETCH(QString, diagnostic);

    // Passing the task by its base type lets one check serve all four task classes.
    FailureChecks::checkRefused(m_bench, *task, QStringLiteral("Invalid task\n") + diagnostic);
}

void tst_MeasuringThreadsToolBoard::cleanupTestCase()
{
    QDir::setCurrent(m_previousDirectory);
}

QTEST_GUILESS_MAIN(tst_MeasuringThreadsToolBoard)
#include "tst_measuringthreadstoolboard.moc"
