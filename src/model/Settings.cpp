/*
 * Holds the measurement settings of the process, starting from built-in defaults and changed one
 * by one through the setters. Each value is its own atomic, so threads read and write without a
 * mutex and never see a half-written value. There is no lock across values: a reader that takes
 * several during an update may get old and new ones mixed.
 */
#include "model/Settings.h"

#include "model/Singleton.h"

std::atomic<Settings*> Settings::m_singletone{nullptr};

Settings* Settings::instance()
{
    return Singleton::instance(m_singletone, [] { return new Settings; });
}

// These defaults hold until a setter replaces them. The maximum output power of 1.0e8 mV x mA is
// 100 W, equal to the transmitter's limit, and the pause and pulse delays of 20 and 40 equal its
// shortest pause and pulse.
Settings::Settings()
    : m_coefficientOfVariation(0.1f),
      m_maximumOutputPower(1.0e8f),
      m_maximumStackings(5),
      m_minimumStackings(3),
      m_outputVoltage(100.0f),
      m_pauseDelay(20),
      m_pauseSamples(1),
      m_pulseDelay(40),
      m_pulseSamples(8),
      m_selfPotentialSamples(5),
      m_sixtySamplesPerSecond(false),
      m_tamrix(false)
{
}

float Settings::coefficientOfVariation() const
{
    return m_coefficientOfVariation.load();
}

void Settings::setCoefficientOfVariation(float coefficientOfVariation)
{
    m_coefficientOfVariation.store(coefficientOfVariation);
}

float Settings::maximumOutputPower() const
{
    return m_maximumOutputPower.load();
}

void Settings::setMaximumOutputPower(float maximumOutputPower)
{
    m_maximumOutputPower.store(maximumOutputPower);
}

quint8 Settings::maximumStackings() const
{
    return m_maximumStackings.load();
}

// Stored as given and not compared with the minimum; a caller that changes both has to keep them
// in order.
void Settings::setMaximumStackings(quint8 maximumStackings)
{
    m_maximumStackings.store(maximumStackings);
}

quint8 Settings::minimumStackings() const
{
    return m_minimumStackings.load();
}

void Settings::setMinimumStackings(quint8 minimumStackings)
{
    m_minimumStackings.store(minimumStackings);
}

float Settings::outputVoltage() const
{
    return m_outputVoltage.load();
}

void Settings::setOutputVoltage(float outputVoltage)
{
    m_outputVoltage.store(outputVoltage);
}

quint16 Settings::pauseDelay() const
{
    return m_pauseDelay.load();
}

// Takes effect for the next read; a caller that already fetched the delay goes on with its old
// value.
void Settings::setPauseDelay(quint16 pauseDelay)
{
    m_pauseDelay.store(pauseDelay);
}

quint16 Settings::pauseSamples() const
{
    return m_pauseSamples.load();
}

void Settings::setPauseSamples(quint16 pauseSamples)
{
    m_pauseSamples.store(pauseSamples);
}

quint16 Settings::pulseDelay() const
{
    return m_pulseDelay.load();
}

void Settings::setPulseDelay(quint16 pulseDelay)
{
    m_pulseDelay.store(pulseDelay);
}

quint16 Settings::pulseSamples() const
{
    return m_pulseSamples.load();
}

void Settings::setPulseSamples(quint16 pulseSamples)
{
    m_pulseSamples.store(pulseSamples);
}

quint16 Settings::selfPotentialSamples() const
{
    return m_selfPotentialSamples.load();
}

void Settings::setSelfPotentialSamples(quint16 selfPotentialSamples)
{
    m_selfPotentialSamples.store(selfPotentialSamples);
}

bool Settings::sixtySamplesPerSecond() const
{
    return m_sixtySamplesPerSecond.load();
}

void Settings::setSixtySamplesPerSecond(bool sixtySamplesPerSecond)
{
    m_sixtySamplesPerSecond.store(sixtySamplesPerSecond);
}

bool Settings::tamrix() const
{
    return m_tamrix.load();
}

void Settings::setTamrix(bool tamrix)
{
    m_tamrix.store(tamrix);
}
