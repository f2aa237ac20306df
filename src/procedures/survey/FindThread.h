#pragma once

#include "bus/UsualThread.h"
#include "messages/FindReport.h"
#include "messages/FindTask.h"

// Finds which units of one hub answer, with the firmware word of each.
class FindThread : public UsualThread
{
    Q_OBJECT

public:
    FindThread(const FindTask& findTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    bool find();

    FindTask m_findTask;
    FindReport m_findReport;
};
