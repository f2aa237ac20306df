#include "server/Core.h"

#include "messages/CancelReport.h"
#include "messages/ErrorReport.h"
#include "messages/Hubs.h"
#include "messages/Task.h"
#include "model/Errors.h"

#include <QDebug>

Core::Core(QObject* parent, const CanBusDeviceFactory& canBusDeviceFactory)
    : QObject(parent)
{
    m_canBusDevice = canBusDeviceFactory ? canBusDeviceFactory() : nullptr;
    if (m_canBusDevice == nullptr) {
        qWarning().noquote() << QStringLiteral("Core::Core, !(m_canBusDevice != nullptr)");
    } else {
        m_canBusDevice->setParent(this);
        connect(m_canBusDevice, &QCanBusDevice::framesReceived, this, &Core::on_framesReceived);
        connect(m_canBusDevice, &QCanBusDevice::errorOccurred, this, &Core::on_errorOccurred);
        if (!m_canBusDevice->connectDevice())
            qWarning().noquote() << QStringLiteral("Core::Core, !m_canBusDevice->connectDevice()");
    }
    Hubs::instance()->setHubs(1);
}

void Core::performTask(const Task* task)
{
    const int taskCode = task->code();
    if (taskCode == 192) {
        CancelReport report;
        emitReport(report, task->identifier());
        return;
    }
    if (m_canBusDevice == nullptr || m_canBusDevice->state() != QCanBusDevice::ConnectedState) {
        ErrorReport report;
        report.setErrorString(Hardware::ServerSide::Error::CanNotAccessDataBus() + "\n"
                              + QStringLiteral("Core::performTask, taskCode == %1, nullptr == m_canBusDevice || "
                                               "m_canBusDevice->state() != QCanBusDevice::ConnectedState")
                                    .arg(taskCode));
        emitReport(report, task->identifier());
        return;
    }
    m_taskIdentifier = task->identifier();
    // No task has its procedure yet.
    ErrorReport report;
    report.setErrorString(Hardware::ServerSide::Error::InvalidTask() + "\n"
                          + QStringLiteral("Core::performTask, taskCode == %1").arg(taskCode));
    emitReport(report, m_taskIdentifier);
}

void Core::emitErrorReport(const QString& errorString)
{
    ErrorReport report;
    report.setErrorString(errorString);
    emitReport(report, m_taskIdentifier);
}

void Core::emitReport(Report& report, quint32 identifier)
{
    report.setIdentifier(identifier);
    emit s_report(&report);
}

void Core::on_framesReceived()
{
    if (m_canBusDevice != nullptr)
        m_canBusDevice->readAllFrames();
}

void Core::on_errorOccurred(QCanBusDevice::CanBusError error)
{
    Q_UNUSED(error)
    emitErrorReport(Hardware::ServerSide::Error::DataBusError() + "\n"
                    + QStringLiteral("Core::on_errorOccurred, error == %1").arg(m_canBusDevice->errorString()));
}
