/*
 * Puts the task's hub count into the shared Hubs object once validateTask() has ruled out 0 and
 * counts above the maximum.
 */
#include "procedures/survey/HubsThread.h"

#include "messages/Hubs.h"
#include "model/Errors.h"
#include "model/Hardware.h"

HubsThread::HubsThread(const HubsTask& hubsTask, QObject* parent)
    : UsualThread(parent)
    , m_hubsTask(hubsTask)
{
    m_hubsReport.setIdentifier(m_hubsTask.identifier());
}

bool HubsThread::validateTask()
{
    const quint8 hubs = m_hubsTask.hubs();
    if (hubs == 0 || hubs > Hardware::Hubs::Max) {
        m_error = Hardware::ServerSide::Error::InvalidTask() + "\n"
                  + QStringLiteral("HubsThread::validateTask, hubs == %1, 0 == hubs || hubs > Hardware::Hubs::Max")
                        .arg(hubs);
        return false;
    }
    return true;
}

void HubsThread::run()
{
    runTask(m_hubsReport, [this] {
        // The count outlives this thread: SensorsThread loops from hub 0 up to it, so 1 leaves
        // only the main unit.
        Hubs::instance()->setHubs(m_hubsTask.hubs());
        return true;
    });
}
