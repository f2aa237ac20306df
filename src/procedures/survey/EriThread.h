#pragma once

#include "messages/EriReport.h"
#include "messages/EriTask.h"
#include "procedures/survey/SurveyThread.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

// One resistivity imaging measurement: current through A and B, potentials
// between M and N on up to three channels, stacked until their spread is
// small enough, then receivers and switches back in their initial state.
class EriThread : public SurveyThread
{
    Q_OBJECT

public:
    EriThread(const EriTask& eriTask, QObject* parent);
    ~EriThread() override;

    bool validateTask() override;

protected:
    void run() override;

private:
    bool measure();

    // The context note, then A and B on row 0 and the channels' electrodes on
    // rows 1 and 2.
    bool makeSwRx();
    QString note() const;

    // Test pulses at the lowest index; the working index from the measured
    // resistance and the voltage, current and power limits.
    bool makeTxSet(unsigned short& voltageIndex);
    bool testPulse(bool positivePulse, ReceiversData& sample, unsigned short timeOut);
    // The channels' receivers on.
    bool makeRxSet();
    // The input-voltage receivers of the task's channels.
    QSet<unsigned char> channelReceivers() const;

    // The pulse steps, on the instrument's transmitter or the transmitter
    // controller of the external one.
    bool txtc(unsigned short voltageIndex);
    bool positive();
    bool negative();
    bool stop();
    bool discharge();

    // The stacked half-cycles and the report.
    bool makeCycles(unsigned short voltageIndex);
    static bool addTimeStamp(QVector<unsigned int>& timeStamps, unsigned int timeStamp);
    // False with "Open circuit" beyond the transmitter's limit or when not a
    // number; shown is the resistance as the step's line writes it.
    bool acceptResistance(float resistance, const char* step, const QString& shown);

    EriTask m_eriTask;
    EriReport m_eriReport;

    // Input-voltage receiver to its channel; filled by the first thread built.
    static QMap<unsigned char, unsigned char> m_inputVoltageReceiversHardwareIdentifiersChannels;
};
