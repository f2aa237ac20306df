/*
 * Checks which class of thread the factory builds for a task. The data function pairs a maker for
 * each kind of task with the class name expected of its thread. The test function then runs once
 * per row: it makes the task, hands it to the factory and compares the class name that the
 * thread's meta-object reports.
 */
#include "bus/UsualThread.h"
#include "messages/CommandTask.h"
#include "messages/EriTask.h"
#include "messages/FindTask.h"
#include "messages/HiddenTask.h"
#include "messages/HubsTask.h"
#include "messages/InitializeTask.h"
#include "messages/LabTask.h"
#include "messages/ResistanceTask.h"
#include "messages/SensorsTask.h"
#include "messages/SettingsTask.h"
#include "messages/SpTask.h"
#include "server/TaskThreadFactory.h"

#include <QtTest>

#include <functional>
#include <memory>

using TaskMaker = std::function<std::unique_ptr<Task>()>;
// QTest::addColumn and QFETCH store values by metatype, so the function type has to be declared as
// one.
Q_DECLARE_METATYPE(TaskMaker)

// Every task the channel accepts, but the cancel that the task core answers
// itself, has the thread of its own kind.
class TaskThreadFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTaskHasItsThread_data();
    void everyTaskHasItsThread();
};

// Rows carry a maker and not the task itself: test data must be copyable, which a unique_ptr is
// not and a std::function is.
template <typename T>
TaskMaker maker()
{
    return [] { return std::unique_ptr<Task>(new T); };
}

void TaskThreadFactoryTest::everyTaskHasItsThread_data()
{
    QTest::addColumn<TaskMaker>("makeTask");
    QTest::addColumn<QString>("threadClass");

    QTest::newRow("Command") << maker<CommandTask>() << "CommandThread";
    QTest::newRow("Eri") << maker<EriTask>() << "EriThread";
    QTest::newRow("Find") << maker<FindTask>() << "FindThread";
    QTest::newRow("Hidden") << maker<HiddenTask>() << "HiddenThread";
    QTest::newRow("Hubs") << maker<HubsTask>() << "HubsThread";
    QTest::newRow("Initialize") << maker<InitializeTask>() << "InitializeThread";
    QTest::newRow("Lab") << maker<LabTask>() << "LabThread";
    QTest::newRow("Resistance") << maker<ResistanceTask>() << "ResistanceThread";
    QTest::newRow("Sensors") << maker<SensorsTask>() << "SensorsThread";
    QTest::newRow("Settings") << maker<SettingsTask>() << "SettingsThread";
    QTest::newRow("Sp") << maker<SpTask>() << "SpThread";
}

void TaskThreadFactoryTest::everyTaskHasItsThread()
{
    QFETCH(TaskMaker, makeTask);
    QFETCH(QString, threadClass);

    const std::unique_ptr<Task> task = makeTask();
    // Never started: built and deleted on this thread.
    const std::unique_ptr<UsualThread> thread(TaskThreadFactory::createThread(*task, nullptr));
    // A failed check leaves the function here, so a null thread is never dereferenced below.
    QVERIFY(thread);
    // The name comes from the meta-object, so a thread class without its own Q_OBJECT would report
    // its base class and fail.
    QCOMPARE(QString::fromLatin1(thread->metaObject()->className()), threadClass);
}

QTEST_GUILESS_MAIN(TaskThreadFactoryTest)
#include "tst_taskthreadfactory.moc"
