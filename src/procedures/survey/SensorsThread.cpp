#include "procedures/survey/SensorsThread.h"

#include "messages/Hubs.h"
#include "messages/SensorsData.h"

SensorsThread::SensorsThread(const SensorsTask& sensorsTask, QObject* parent)
    : UsualThread(parent)
    , m_sensorsTask(sensorsTask)
{
    m_sensorsReport.setIdentifier(m_sensorsTask.identifier());
}

bool SensorsThread::validateTask()
{
    return true;
}

void SensorsThread::run()
{
    runTask(m_sensorsReport, [this] { return readSensors(); });
}

// A hub that fails is left out and the others are still read; a failure's
// text stays, so the task then ends with it instead of the report.
bool SensorsThread::readSensors()
{
    QMap<unsigned char, SensorsData> hubsSensorsData;
    for (unsigned int hub = 0; hub < Hubs::instance()->hubs(); ++hub) {
        bool answered = false;
        if (!softResponse(quint8(hub), 0, answered) || !answered)
            continue;
        float external = 0.0f;
        float internal = 0.0f;
        bool circuitBreaker = false;
        bool batteryCharge = false;
        if (!smSupplyVoltage(quint8(hub), external, internal, circuitBreaker, batteryCharge))
            continue;
        SensorsData sensorsData;
        sensorsData.setExternalSupplyVoltage(external);
        sensorsData.setInternalSupplyVoltage(internal);
        if (hub == 0)
            sensorsData.setCircuitBreaker(circuitBreaker);
        sensorsData.setBatteryCharge(batteryCharge);
        hubsSensorsData.insert(quint8(hub), sensorsData);
    }
    m_sensorsReport.setHubsSensorsData(hubsSensorsData);
    return true;
}
