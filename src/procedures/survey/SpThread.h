#pragma once

#include "messages/SpReport.h"
#include "messages/SpTask.h"
#include "procedures/survey/SurveyThread.h"

// Measures the natural potential between M and N of up to three channels,
// with one burst of samples and without driving any current.
class SpThread : public SurveyThread
{
    Q_OBJECT

public:
    SpThread(const SpTask& spTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    bool measure();
    // One burst on the channels' receivers into the report.
    bool makeSp();

    SpTask m_spTask;
    SpReport m_spReport;
};
