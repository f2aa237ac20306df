#pragma once

#include "messages/ResistanceReport.h"
#include "messages/ResistanceTask.h"
#include "procedures/survey/SurveyThread.h"

#include <QPair>
#include <QVector>

// Measures the contact resistance of one electrode: a short current of both
// polarities at the smallest voltage index through the electrode and each
// of a few neighbours in turn; the smallest resistance found is reported.
class ResistanceThread : public SurveyThread
{
    Q_OBJECT

public:
    using Pairs = QVector<QPair<quint8, quint8>>;

    ResistanceThread(const ResistanceTask& resistanceTask, QObject* parent);

    bool validateTask() override;

protected:
    void run() override;

private:
    // The relays (A, B) measured for the electrode (0 to 33), in order.
    static Pairs pairsOf(quint8 electrode);
    bool measure();
    bool measurePair(quint8 hub, quint8 a, quint8 b, float& resistance);

    ResistanceTask m_resistanceTask;
    ResistanceReport m_resistanceReport;
};
