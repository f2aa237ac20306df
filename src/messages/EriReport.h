/*
 * Declares the report that holds sampled currents and voltages, split into pulse and pause parts.
 * The outer level of a sample list is the half-cycle and the inner vector holds its samples; the
 * input voltages add a channel key on top. One index therefore picks the time stamp, current and
 * voltage that belong to the same half-cycle.
 */
#pragma once

#include "messages/Report.h"

#include <QList>
#include <QMap>
#include <QVector>

// The stacked half-cycles of a resistivity imaging measurement.
class EriReport : public Report
{
public:
    ~EriReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    // Zeroes the counts and empties the containers but keeps the identifier, so one object can be
    // filled again for the same task.
    void reset() override;

    // Half-cycles made.
    quint8 cycles() const;
    void setCycles(quint8 cycles);

    // Per pulse burst.
    quint16 pulseSamples() const;
    void setPulseSamples(quint16 pulseSamples);

    // Per pause burst.
    quint16 pauseSamples() const;
    void setPauseSamples(quint16 pauseSamples);

    // Per half-cycle, ms.
    const QVector<unsigned int>& pulseSamplesBeginningsTimeStamps() const;
    void setPulseSamplesBeginningsTimeStamps(const QVector<unsigned int>& pulseSamplesBeginningsTimeStamps);

    // Per half-cycle, ms.
    const QVector<unsigned int>& pauseSamplesBeginningsTimeStamps() const;
    void setPauseSamplesBeginningsTimeStamps(const QVector<unsigned int>& pauseSamplesBeginningsTimeStamps);

    // Per half-cycle.
    const QList<QVector<float>>& outputCurrentPulseSamples() const;
    void setOutputCurrentPulseSamples(const QList<QVector<float>>& outputCurrentPulseSamples);

    // Per half-cycle.
    const QList<QVector<float>>& outputCurrentPauseSamples() const;
    void setOutputCurrentPauseSamples(const QList<QVector<float>>& outputCurrentPauseSamples);

    // Per half-cycle.
    const QList<QVector<float>>& outputVoltagePulseSamples() const;
    void setOutputVoltagePulseSamples(const QList<QVector<float>>& outputVoltagePulseSamples);

    // Per half-cycle.
    const QList<QVector<float>>& outputVoltagePauseSamples() const;
    void setOutputVoltagePauseSamples(const QList<QVector<float>>& outputVoltagePauseSamples);

    // Per input channel, per half-cycle.
    const QMap<unsigned char, QList<QVector<float>>>& channelsInputVoltagePulseSamples() const;
    void setChannelsInputVoltagePulseSamples(
        const QMap<unsigned char, QList<QVector<float>>>& channelsInputVoltagePulseSamples);

    // Per input channel, per half-cycle.
    const QMap<unsigned char, QList<QVector<float>>>& channelsInputVoltagePauseSamples() const;
    void setChannelsInputVoltagePauseSamples(
        const QMap<unsigned char, QList<QVector<float>>>& channelsInputVoltagePauseSamples);

private:
    // Eight bits allow at most 255 half-cycles. A value of 4 goes with 4 pulse time stamps and 4
    // vectors in the pulse current list.
    quint8 m_cycles = 0;
    // Starts at 0 like the other counts, which matches the empty lists of a new report.
    quint16 m_pulseSamples = 0;
    quint16 m_pauseSamples = 0;
    QVector<unsigned int> m_pulseSamplesBeginningsTimeStamps;
    QVector<unsigned int> m_pauseSamplesBeginningsTimeStamps;
    QList<QVector<float>> m_outputCurrentPulseSamples;
    QList<QVector<float>> m_outputCurrentPauseSamples;
    QList<QVector<float>> m_outputVoltagePulseSamples;
    QList<QVector<float>> m_outputVoltagePauseSamples;
    // Reads from the outside in: value(1).at(2).at(0) is the first sample of the third half-cycle
    // on channel 1.
    QMap<unsigned char, QList<QVector<float>>> m_channelsInputVoltagePulseSamples;
    QMap<unsigned char, QList<QVector<float>>> m_channelsInputVoltagePauseSamples;
};
