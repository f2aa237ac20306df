#pragma once

#include "bus/UsualThread.h"
#include "messages/HubsReport.h"
#include "messages/HubsTask.h"

// Stores the number of hubs in use, the main unit included.
class HubsThread : public UsualThread
{
    Q_OBJECT

public:
    HubsThread(const HubsTask& hubsTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    HubsTask m_hubsTask;
    HubsReport m_hubsReport;
};
