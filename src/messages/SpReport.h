/*
 * Holds a sample count and the voltages of each channel as a plain value that can be emptied and
 * refilled for the same task.
 */
#pragma once

#include "messages/Report.h"

#include <QMap>
#include <QVector>

// The self potentials of the input channels.
class SpReport : public Report
{
public:
    ~SpReport() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    void reset() override;

    // Per channel.
    quint16 samples() const;
    void setSamples(quint16 samples);

    // Refers to the member itself, so it must not outlive the report.
    const QMap<unsigned char, QVector<float>>& channelsInputVoltageSamples() const;
    void setChannelsInputVoltageSamples(
        const QMap<unsigned char, QVector<float>>& channelsInputVoltageSamples);

private:
    quint16 m_samples = 0;
    QMap<unsigned char, QVector<float>> m_channelsInputVoltageSamples;
};
