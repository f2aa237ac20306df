/*
 * Pings each hardware identifier of one hub and asks those that answer for their firmware word.
 * The results gather in a local map that reaches the report only when the loop has run to its end,
 * so a failed exchange leaves no partial list.
 */
#include "procedures/survey/FindThread.h"

#include "bus/Assistant.h"
#include "model/DeviceInfo.h"
#include "model/Errors.h"

FindThread::FindThread(const FindTask& findTask, QObject* parent)
    : UsualThread(parent)
    , m_findTask(findTask)
{
    m_findReport.setIdentifier(m_findTask.identifier());
}

bool FindThread::validateTask()
{
    if (!Assistant::validateHub(m_findTask.hub())) {
        m_error = Hardware::ServerSide::Error::InvalidTask() + "\n"
                  + QStringLiteral("FindThread::validateTask, hub == %1, !Assistant::validateHub(hub)")
                        .arg(m_findTask.hub());
        return false;
    }
    return true;
}

void FindThread::run()
{
    runTask(m_findReport, [this] { return find(); });
}

bool FindThread::find()
{
    const quint8 hub = m_findTask.hub();
    QMap<QString, QPair<bool, unsigned short>> devices;
    for (const unsigned char hardwareIdentifier : Assistant::hardwareIdentifiers(hub)) {
        bool answered = false;
        // The return value tells whether the exchange worked, answered whether the unit is there.
        // Silence is no failure: such a unit is entered as (false, 0).
        if (!softResponse(hub, hardwareIdentifier, answered))
            return false;
        unsigned short firmware = 0;
        // A unit that answers its ping but not the firmware query ends the task.
        if (answered && !info(hub, hardwareIdentifier, firmware))
            return false;
        // Keyed by name, so two identifiers sharing one name would leave only the later entry.
        devices.insert(Hardware::DeviceInfo::longName(hub, hardwareIdentifier), qMakePair(answered, firmware));
    }
    m_findReport.setDevicesNamesStatesFirmwares(devices);
    return true;
}
