#pragma once

#include "bus/UsualThread.h"
#include "messages/SensorsReport.h"
#include "messages/SensorsTask.h"

// Reads the supply state of every hub in use. The task core lets a newer
// task displace it.
class SensorsThread : public UsualThread
{
    Q_OBJECT

public:
    SensorsThread(const SensorsTask& sensorsTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    bool readSensors();

    SensorsTask m_sensorsTask;
    SensorsReport m_sensorsReport;
};
