#pragma once

#include "bus/UsualThread.h"
#include "messages/SettingsReport.h"
#include "messages/SettingsTask.h"

// Checks the measurement settings sent by the client and, when every one is
// acceptable, replaces all of them at once. Sends nothing on the bus.
class SettingsThread : public UsualThread
{
    Q_OBJECT

public:
    SettingsThread(const SettingsTask& settingsTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    bool store();
    bool refuse(const QString& diagnostic);

    SettingsTask m_settingsTask;
    SettingsReport m_settingsReport;
};
