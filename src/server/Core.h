#pragma once

#include "bus/Record.h"
#include "server/CanBusDeviceFactory.h"

#include <QCanBusDevice>
#include <QList>
#include <QObject>

class Crash;
class CrashThread;
class QElapsedTimer;
class Report;
class Task;
class ThreadDeleter;
class UsualThread;

// The task core: owns the CAN device, answers or starts every task, writes
// and logs the worker threads' frames, routes received frames, and starts the
// recovery sequence after a cancel, a fault, a device error or a failed task.
// Everything here runs on the main thread.
class Core : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxRecords = 100;

    explicit Core(QObject* parent = nullptr,
                  const CanBusDeviceFactory& canBusDeviceFactory = CanBusDeviceFactories::createSocketCanDevice);
    ~Core() override;

    // Handles the task completely before it returns; every answer it gives
    // itself is emitted from inside the call.
    void performTask(const Task* task);

    void on_report(Report* report);
    void on_error(const QString& error);
    void emitErrorReport(const QString& errorString);
    void startCrashThread();
    void on_crashFinished();
    void deleteUsualThread();

    void on_usualWriteCanBusFrame(const QCanBusFrame& frame);
    void on_crashWriteCanBusFrame(const QCanBusFrame& frame);
    void cutRecords();
    void on_framesReceived();
    void on_errorOccurred(QCanBusDevice::CanBusError error);

signals:
    void s_report(const Report* report);

private:
    void openDevice(const CanBusDeviceFactory& canBusDeviceFactory);
    void appendRecord(const QCanBusFrame& frame, bool output);
    void emitAnswer(Report& report, quint32 identifier);
    QStringList renderedRecords() const;

    QCanBusDevice* m_canBusDevice = nullptr;
    UsualThread* m_usualThread = nullptr;
    CrashThread* m_crashThread = nullptr;
    ThreadDeleter* m_threadDeleter = nullptr;
    Crash* m_crash = nullptr;
    QElapsedTimer* m_elapsedTimer = nullptr;
    quint32 m_taskIdentifier = 0;
    bool m_minorThread = false;
    QList<Record> m_records;
};
