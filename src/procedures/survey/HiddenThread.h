#pragma once

#include "messages/HiddenReport.h"
#include "messages/HiddenTask.h"
#include "procedures/survey/SurveyThread.h"

// The service measurement of the resistance between two relays of the main
// unit. Normal: one positive and one negative half-cycle, U / I from the
// receivers. Open: a probe at the smallest voltage index and, unless it
// shows a short, a positive hold at the task's voltage until the resistance
// reaches the target or the pulse duration has passed.
class HiddenThread : public SurveyThread
{
    Q_OBJECT

public:
    HiddenThread(const HiddenTask& hiddenTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    // outputVoltage x 2047 / 250000 rounded, deliberately not held within
    // the working range: 100 mV gives 1, 50 mV 0.
    static unsigned short voltageIndexOf(float outputVoltage);
    bool measureOpen(unsigned short voltageIndex, float& resistance);
    bool measureNormal(unsigned short voltageIndex, float& resistance);
    // One hold of positive output with bursts until the resistance reaches
    // the target or the duration (ms) has passed; resistance is the last
    // burst's.
    bool openCycle(unsigned short voltageIndex, unsigned short samples, float targetResistance,
                   unsigned short pulseDuration, float& resistance);

    HiddenTask m_hiddenTask;
    HiddenReport m_hiddenReport;
};
