#include "server/Core.h"

#include "bus/RecordInterpreter.h"
#include "bus/UsualThread.h"
#include "messages/CancelReport.h"
#include "messages/ErrorReport.h"
#include "messages/Hubs.h"
#include "messages/InitializeTask.h"
#include "messages/SensorsReport.h"
#include "messages/Task.h"
#include "messages/TaskCode.h"
#include "model/Errors.h"
#include "model/Sensors.h"
#include "server/Crash.h"
#include "server/CrashThread.h"
#include "server/TaskThreadFactory.h"
#include "server/ThreadDeleter.h"
#include "server/Translate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

Core::Core(QObject* parent, const CanBusDeviceFactory& canBusDeviceFactory)
    : QObject(parent)
    , m_threadDeleter(new ThreadDeleter(this))
    , m_crash(new Crash)
    , m_elapsedTimer(new QElapsedTimer)
{
    // Frames that arrive before the first task get time stamps from here.
    m_elapsedTimer->start();
    openDevice(canBusDeviceFactory);
    // Until this number is raised, loops over the hubs reach the main unit alone.
    Hubs::instance()->setHubs(1);
}

Core::~Core()
{
    delete m_crash;
    m_crash = nullptr;
    delete m_elapsedTimer;
    m_elapsedTimer = nullptr;
    deleteUsualThread();
    m_crashThread = nullptr;
    // Threads already disposed of may still run; they are children and would
    // be destroyed running. None may be left waiting in a frame hand-over that
    // this object will never serve: drop such hand-overs until each has ended.
    const QList<QThread*> threads = findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly);
    for (QThread* thread : threads)
        QObject::disconnect(thread, nullptr, this, nullptr);
    for (QThread* thread : threads) {
        while (!thread->wait(10)) {
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
            // An initialisation thread may be waiting for the main thread to
            // install its language.
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        }
        // Destroyed with this object, as children.
        Thread::seeRunEnd(thread);
    }
    m_records.clear();
}

void Core::openDevice(const CanBusDeviceFactory& canBusDeviceFactory)
{
    // The device may stay null. The core still works then, and performTask() answers tasks other
    // than a cancellation with an error.
    m_canBusDevice = canBusDeviceFactory ? canBusDeviceFactory() : nullptr;
    if (m_canBusDevice == nullptr) {
        qWarning().noquote() << QStringLiteral("Core::Core, !(m_canBusDevice != nullptr)");
        return;
    }
    m_canBusDevice->setParent(this);
    // Both signals are connected before connectDevice(), so an error raised while connecting is
    // not missed. If connecting fails the device is kept, and performTask() refuses tasks by its
    // state.
    connect(m_canBusDevice, &QCanBusDevice::framesReceived, this, &Core::on_framesReceived);
    connect(m_canBusDevice, &QCanBusDevice::errorOccurred, this, &Core::on_errorOccurred);
    if (!m_canBusDevice->connectDevice())
        qWarning().noquote() << QStringLiteral("Core::Core, !m_canBusDevice->connectDevice()");
}

// The order of the tests decides the answer: cancellation first, then the state of the bus, a
// running recovery, a running task, and only then a new thread. The early answers leave
// m_taskIdentifier and the records alone, since these may belong to a task still running.
void Core::performTask(const Task* task)
{
    const int taskCode = task->code();

    if (taskCode == TaskCode::Cancel) {
        // Recovery starts only if a task was running. The client gets its CancelReport in any
        // case, even with nothing to cancel or without a bus.
        if (m_crashThread == nullptr && m_usualThread != nullptr) {
            startCrashThread();
            deleteUsualThread();
        }
        CancelReport report;
        emitAnswer(report, task->identifier());
        return;
    }

    if (m_canBusDevice == nullptr || m_canBusDevice->state() != QCanBusDevice::ConnectedState) {
        ErrorReport report;
        report.setErrorString(Hardware::ServerSide::Error::CanNotAccessDataBus() + "\n"
                              + QStringLiteral("Core::performTask, taskCode == %1, nullptr == m_canBusDevice || "
                                               "m_canBusDevice->state() != QCanBusDevice::ConnectedState")
                                    .arg(taskCode));
        emitAnswer(report, task->identifier());
        return;
    }

    if (m_crashThread != nullptr) {
        ErrorReport report;
        report.setErrorString(Hardware::ServerSide::Error::RunningSystemRecovery() + "\n"
                              + QStringLiteral("Core::performTask, taskCode == %1, m_crashThread != nullptr").arg(taskCode)
                              + "\n" + m_crashThread->state());
        emitAnswer(report, task->identifier());
        return;
    }

    if (m_usualThread != nullptr && !m_minorThread) {
        // A sensor request during another task is answered from the stored readings, so it does
        // not disturb the bus. Any other task is refused.
        if (taskCode == TaskCode::Sensors) {
            SensorsReport report;
            report.setHubsSensorsData(Sensors::instance()->hubsSensorsData());
            emitAnswer(report, task->identifier());
        } else {
            ErrorReport report;
            report.setErrorString(Hardware::ServerSide::Error::RunningAnotherTask() + "\n"
                                  + QStringLiteral("Core::performTask, taskCode == %1, m_minorThread == false, "
                                                   "m_usualThread != nullptr")
                                        .arg(taskCode));
            emitAnswer(report, task->identifier());
        }
        return;
    }

    if (m_usualThread != nullptr)
        deleteUsualThread(); // the sensor-status thread gives way without an answer

    // Kept for errors that turn up later, when the task object is no longer at hand. Clearing the
    // records here makes a report show only the frames since its own task began.
    m_taskIdentifier = task->identifier();
    m_records.clear();

    if (taskCode == TaskCode::Initialize)
        Translate::translate(static_cast<const InitializeTask*>(task)->locale());
    UsualThread* thread = TaskThreadFactory::createThread(*task, this);
    if (thread == nullptr) {
        ErrorReport report;
        report.setErrorString(Hardware::ServerSide::Error::InvalidTask() + "\n"
                              + QStringLiteral("Core::performTask, taskCode == %1").arg(taskCode));
        emitAnswer(report, m_taskIdentifier);
        return;
    }

    m_usualThread = thread;
    connect(thread, &UsualThread::s_report, this, &Core::on_report);
    m_minorThread = taskCode == TaskCode::Sensors;
    // The emitting thread waits until the slot has returned, so it knows the outcome of the write
    // when its emit ends. Emitting this from the core's own thread would deadlock.
    connect(thread, &Thread::s_writeCanBusFrame, this, &Core::on_usualWriteCanBusFrame,
            Qt::BlockingQueuedConnection);
    connect(thread, &UsualThread::s_error, this, &Core::on_error);
    // Restarted just before the thread, so record times count from the start of the task.
    m_elapsedTimer->restart();
    thread->start();
}

void Core::on_report(Report* report)
{
    if (report == nullptr)
        qBadAlloc();
    // Made before the sender is checked, so it also covers a thread whose report is then ignored.
    const Thread::HandOver handOver(qobject_cast<Thread*>(sender()));
    // Qt still delivers what a thread posted before it was disposed of; once
    // its connections are cut its sender is null, which must not pass for
    // the missing current thread.
    if (m_usualThread == nullptr || sender() != m_usualThread)
        return;
    // The thread is given up before the report goes out, so a receiver that reacts with a new task
    // does not find the core busy. The report is still used afterwards and has to outlive this
    // call.
    deleteUsualThread();
    report->setRecords(renderedRecords());
    emit s_report(report);
}

void Core::on_error(const QString& error)
{
    const Thread::HandOver handOver(qobject_cast<Thread*>(sender()));
    if (m_usualThread == nullptr || sender() != m_usualThread)
        return;
    // A failed task may leave the instrument in the middle of a sequence, so recovery is started
    // before the client hears of the error.
    if (m_crashThread == nullptr)
        startCrashThread();
    deleteUsualThread();
    emitErrorReport(error);
}

void Core::emitErrorReport(const QString& errorString)
{
    ErrorReport report;
    report.setErrorString(errorString);
    report.setRecords(renderedRecords());
    report.setIdentifier(m_taskIdentifier);
    // The report lives on the stack: receivers must finish with it during the emit and must not
    // keep the pointer.
    emit s_report(&report);
}

// Takes the identifier as an argument because the answer may concern another task than the running
// one. If task 7 runs and task 8 is refused, the answer carries 8 while m_taskIdentifier stays 7.
// No records are attached.
void Core::emitAnswer(Report& report, quint32 identifier)
{
    report.setIdentifier(identifier);
    emit s_report(&report);
}

// Callers make sure that m_crashThread is null; a second call would overwrite the pointer to a
// thread still running.
void Core::startCrashThread()
{
    m_crashThread = new CrashThread(this);
    connect(m_crashThread, &Thread::s_writeCanBusFrame, this, &Core::on_crashWriteCanBusFrame,
            Qt::BlockingQueuedConnection);
    connect(m_crashThread, &QThread::finished, this, &Core::on_crashFinished);
    m_crashThread->start();
}

void Core::on_crashFinished()
{
    if (m_crashThread == nullptr || sender() != m_crashThread)
        return;
    m_crashThread->wait();
    Thread::seeRunEnd(m_crashThread);
    m_crashThread->deleteLater();
    m_crashThread = nullptr;
}

// Also called when no task is running, so the deleter has to accept null.
void Core::deleteUsualThread()
{
    m_threadDeleter->deleteThread(m_usualThread);
    m_usualThread = nullptr;
}

void Core::on_usualWriteCanBusFrame(const QCanBusFrame& frame)
{
    // A frame handed over by a thread that was disposed of meanwhile goes
    // nowhere; its send then fails, as the thread left its result false.
    Thread* writer = qobject_cast<Thread*>(sender());
    const Thread::HandOver handOver(writer);
    if (writer == nullptr || writer != m_usualThread)
        return;
    // Recorded before the write, so a frame that could not be sent appears in the report as well,
    // and a reply cannot be listed ahead of it.
    appendRecord(frame, true);
    const bool written = m_canBusDevice != nullptr && m_canBusDevice->writeFrame(frame);
    // A device error during the write may have disposed of the writer.
    if (m_usualThread == writer)
        writer->updateWriteCanBusFrameState(written);
}

// Adds no record, unlike the slot for task threads. Without a device the writer's result is left
// as it was.
void Core::on_crashWriteCanBusFrame(const QCanBusFrame& frame)
{
    Thread* writer = qobject_cast<Thread*>(sender());
    const Thread::HandOver handOver(writer);
    if (writer == nullptr || writer != m_crashThread || m_canBusDevice == nullptr)
        return;
    const bool written = m_canBusDevice->writeFrame(frame);
    if (m_crashThread == writer)
        writer->updateWriteCanBusFrameState(written);
}

void Core::appendRecord(const QCanBusFrame& frame, bool output)
{
    m_records.append(Record(static_cast<unsigned int>(m_elapsedTimer->elapsed()), frame, output));
    cutRecords();
}

void Core::cutRecords()
{
    // The oldest records go first, so a long task keeps its latest frames.
    while (m_records.size() > MaxRecords)
        m_records.removeFirst();
}

QStringList Core::renderedRecords() const
{
    return RecordInterpreter::recordsToStringList(m_records);
}

void Core::on_framesReceived()
{
    if (m_canBusDevice == nullptr || m_canBusDevice->framesAvailable() == 0)
        return;
    const QVector<QCanBusFrame> frames = m_canBusDevice->readAllFrames();
    QList<QCanBusFrame> batch;
    for (const QCanBusFrame& frame : frames) {
        if (frame.frameType() == QCanBusFrame::DataFrame) {
            batch.append(frame);
            appendRecord(frame, false);
        } else {
            qWarning().noquote() << QStringLiteral(
                                        "Core::on_framesReceived, frameType == %1, frameType != QCanBusFrame::DataFrame")
                                        .arg(int(frame.frameType()));
            qWarning() << frame.error();
        }
    }
    if (batch.isEmpty())
        return;

    // Faults are looked for only after the whole batch has been recorded, so the error report
    // shows the faulty frame and those that came with it.
    bool fault = false;
    for (const QCanBusFrame& frame : qAsConst(batch)) {
        if (m_crash->crash(frame)) {
            fault = true;
            break;
        }
    }

    // The batch that reveals a fault goes to no thread. Without a running task recovery starts
    // silently. During recovery a further fault starts nothing new, and the batch goes to the
    // crash thread like any other.
    if (fault && m_crashThread == nullptr) {
        startCrashThread();
        if (m_usualThread != nullptr) {
            deleteUsualThread();
            emitErrorReport(m_crash->lastError());
        }
        return;
    }
    if (m_crashThread != nullptr)
        m_crashThread->updateCanBusFrameBuffer(batch);
    else if (m_usualThread != nullptr)
        m_usualThread->updateCanBusFrameBuffer(batch);
}

void Core::on_errorOccurred(QCanBusDevice::CanBusError error)
{
    Q_UNUSED(error)
    deleteUsualThread();
    // A recovery already under way is left to run and no second report is sent.
    if (m_crashThread != nullptr)
        return;
    startCrashThread();
    emitErrorReport(Hardware::ServerSide::Error::DataBusError() + "\n"
                    + QStringLiteral("Core::on_errorOccurred, error == %1").arg(m_canBusDevice->errorString()));
}
