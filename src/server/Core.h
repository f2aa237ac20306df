#pragma once

#include "server/CanBusDeviceFactory.h"

#include <QCanBusDevice>
#include <QObject>

class Report;
class Task;

// The task core: owns the CAN device and answers every decoded task.
class Core : public QObject
{
    Q_OBJECT

public:
    explicit Core(QObject* parent = nullptr,
                  const CanBusDeviceFactory& canBusDeviceFactory = CanBusDeviceFactories::createSocketCanDevice);

    // Handles the task completely before it returns; every answer it gives
    // itself is emitted from inside the call.
    void performTask(const Task* task);

    void emitErrorReport(const QString& errorString);
    void on_framesReceived();
    void on_errorOccurred(QCanBusDevice::CanBusError error);

signals:
    void s_report(const Report* report);

private:
    void emitReport(Report& report, quint32 identifier);

    QCanBusDevice* m_canBusDevice = nullptr;
    quint32 m_taskIdentifier = 0;
};
