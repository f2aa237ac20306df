/*
 * Builds imaging tasks from plain relay numbers, and saves and puts back the process-wide settings
 * that tests change. The snapshot reads the Settings singleton when constructed and writes the
 * same values back on restore(), so it has to be built before the first change.
 */
#include "support/EriScenario.h"

#include "messages/HubElectrode.h"
#include "model/Settings.h"

namespace EriScenario {

// Hub 0 is the main unit, so each relay number becomes an electrode of hub 0. For example a = 0
// and b = 3 give the pair 0:0 and 0:3.
EriTask task(quint32 identifier, quint8 a, quint8 b, const ChannelRelays& channels, bool passAbElectrodes)
{
    EriTask eriTask;
    eriTask.setIdentifier(identifier);
    eriTask.setAbHubsElectrodes(qMakePair(HubElectrode(0, a), HubElectrode(0, b)));
    QMap<unsigned char, QPair<HubElectrode, HubElectrode>> electrodes;
    for (auto channel = channels.cbegin(); channel != channels.cend(); ++channel)
        electrodes.insert(channel.key(),
                          qMakePair(HubElectrode(0, channel.value().first), HubElectrode(0, channel.value().second)));
    eriTask.setChannelsMnHubsElectrodes(electrodes);
    eriTask.setPassAbElectrodes(passAbElectrodes);
    return eriTask;
}

// A setting that a test changes needs a field here, a read in this constructor and a write in
// restore(), or its value leaks into the next test.
SettingsSnapshot::SettingsSnapshot()
{
    const Settings* settings = Settings::instance();
    m_coefficientOfVariation = settings->coefficientOfVariation();
    m_maximumOutputPower = settings->maximumOutputPower();
    m_maximumStackings = settings->maximumStackings();
    m_minimumStackings = settings->minimumStackings();
    m_outputVoltage = settings->outputVoltage();
    m_pauseDelay = settings->pauseDelay();
    m_pauseSamples = settings->pauseSamples();
    m_pulseDelay = settings->pulseDelay();
    m_pulseSamples = settings->pulseSamples();
    m_selfPotentialSamples = settings->selfPotentialSamples();
    m_sixtySamplesPerSecond = settings->sixtySamplesPerSecond();
    m_tamrix = settings->tamrix();
}

// Leaves the snapshot unchanged, so it can be called after every row.
void SettingsSnapshot::restore() const
{
    Settings* settings = Settings::instance();
    settings->setCoefficientOfVariation(m_coefficientOfVariation);
    settings->setMaximumOutputPower(m_maximumOutputPower);
    settings->setMaximumStackings(m_maximumStackings);
    settings->setMinimumStackings(m_minimumStackings);
    settings->setOutputVoltage(m_outputVoltage);
    settings->setPauseDelay(m_pauseDelay);
    settings->setPauseSamples(m_pauseSamples);
    settings->setPulseDelay(m_pulseDelay);
    settings->setPulseSamples(m_pulseSamples);
    settings->setSelfPotentialSamples(m_selfPotentialSamples);
    settings->setSixtySamplesPerSecond(m_sixtySamplesPerSecond);
    settings->setTamrix(m_tamrix);
}

} // namespace EriScenario
