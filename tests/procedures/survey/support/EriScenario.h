#pragma once

#include "messages/EriTask.h"

#include <QMap>
#include <QPair>
#include <QtGlobal>

// What the resistivity imaging tests build their scenarios from.
namespace EriScenario {

// Channel to the relays (M, N) of the main unit.
using ChannelRelays = QMap<unsigned char, QPair<quint8, quint8>>;

// A task on relays of the main unit.
EriTask task(quint32 identifier, quint8 a, quint8 b, const ChannelRelays& channels, bool passAbElectrodes = false);

// The process-wide settings as they were when it was built, put back by restore().
class SettingsSnapshot
{
public:
    SettingsSnapshot();
    void restore() const;

private:
    float m_coefficientOfVariation;
    float m_maximumOutputPower;
    quint8 m_maximumStackings;
    quint8 m_minimumStackings;
    float m_outputVoltage;
    quint16 m_pauseDelay;
    quint16 m_pauseSamples;
    quint16 m_pulseDelay;
    quint16 m_pulseSamples;
    quint16 m_selfPotentialSamples;
    bool m_sixtySamplesPerSecond;
    bool m_tamrix;
};

} // namespace EriScenario
