/*
 * Carries a full set of measurement settings as the identifier followed by twelve fields in a
 * fixed order. The sender fills it through the setters and calls toByteArray(); the receiver calls
 * fromByteArray() on its own object and reads the getters. Limits and combinations are not
 * examined on the way, so the values arrive as they were set.
 */
#include "messages/SettingsTask.h"

#include "messages/BodyStream.h"
#include "messages/TaskCode.h"
#include "model/Customize.h"

#include <QDataStream>

SettingsTask::~SettingsTask() = default;

quint8 SettingsTask::code() const
{
    return TaskCode::Settings;
}

QByteArray SettingsTask::toByteArray() const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    // Applied before anything is written, and likewise before reading, because both ends must
    // encode numbers alike.
    Customize::customizeDataStream(&stream);
    writeIdentifier(stream);
    // The fields go in alphabetical order of their names. A new field changes the body format, so
    // it has to be added at the same place in fromByteArray().
    BodyStream::writeFields(stream, m_coefficientOfVariation, m_maximumOutputPower, m_maximumStackings,
                                    m_minimumStackings, m_outputVoltage, m_pauseDelay, m_pauseSamples,
                                    m_pulseDelay, m_pulseSamples, m_selfPotentialSamples,
                                    m_sixtySamplesPerSecond, m_tamrix);
    return body;
}

void SettingsTask::fromByteArray(const QByteArray& body)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    readIdentifier(stream);
    // Delays and sample counts share one type. Exchanging m_pauseDelay and m_pauseSamples here
    // alone would turn a delay of 100 and a count of 5 into a delay of 5 and a count of 100.
    BodyStream::readFields(stream, m_coefficientOfVariation, m_maximumOutputPower, m_maximumStackings,
                                   m_minimumStackings, m_outputVoltage, m_pauseDelay, m_pauseSamples,
                                   m_pulseDelay, m_pulseSamples, m_selfPotentialSamples,
                                   m_sixtySamplesPerSecond, m_tamrix);
}

int SettingsTask::timeout() const
{
    return m_finiteTimeout;
}

float SettingsTask::coefficientOfVariation() const
{
    return m_coefficientOfVariation;
}

void SettingsTask::setCoefficientOfVariation(float coefficientOfVariation)
{
    m_coefficientOfVariation = coefficientOfVariation;
}

float SettingsTask::maximumOutputPower() const
{
    return m_maximumOutputPower;
}

void SettingsTask::setMaximumOutputPower(float maximumOutputPower)
{
    m_maximumOutputPower = maximumOutputPower;
}

quint8 SettingsTask::maximumStackings() const
{
    return m_maximumStackings;
}

void SettingsTask::setMaximumStackings(quint8 maximumStackings)
{
    // Not compared with the minimum, so the two stacking limits can be set in either order; a
    // maximum of 2 beside a minimum of 4 is stored as well.
    m_maximumStackings = maximumStackings;
}

quint8 SettingsTask::minimumStackings() const
{
    return m_minimumStackings;
}

void SettingsTask::setMinimumStackings(quint8 minimumStackings)
{
    m_minimumStackings = minimumStackings;
}

float SettingsTask::outputVoltage() const
{
    return m_outputVoltage;
}

void SettingsTask::setOutputVoltage(float outputVoltage)
{
    m_outputVoltage = outputVoltage;
}

quint16 SettingsTask::pauseDelay() const
{
    return m_pauseDelay;
}

void SettingsTask::setPauseDelay(quint16 pauseDelay)
{
    m_pauseDelay = pauseDelay;
}

quint16 SettingsTask::pauseSamples() const
{
    return m_pauseSamples;
}

void SettingsTask::setPauseSamples(quint16 pauseSamples)
{
    m_pauseSamples = pauseSamples;
}

quint16 SettingsTask::pulseDelay() const
{
    return m_pulseDelay;
}

void SettingsTask::setPulseDelay(quint16 pulseDelay)
{
    m_pulseDelay = pulseDelay;
}

quint16 SettingsTask::pulseSamples() const
{
    return m_pulseSamples;
}

void SettingsTask::setPulseSamples(quint16 pulseSamples)
{
    m_pulseSamples = pulseSamples;
}

quint16 SettingsTask::selfPotentialSamples() const
{
    return m_selfPotentialSamples;
}

void SettingsTask::setSelfPotentialSamples(quint16 selfPotentialSamples)
{
    m_selfPotentialSamples = selfPotentialSamples;
}

bool SettingsTask::sixtySamplesPerSecond() const
{
    return m_sixtySamplesPerSecond;
}

void SettingsTask::setSixtySamplesPerSecond(bool sixtySamplesPerSecond)
{
    // Just the choice of rate is kept; the sample counts are not recalculated when it changes.
    m_sixtySamplesPerSecond = sixtySamplesPerSecond;
}

bool SettingsTask::tamrix() const
{
    return m_tamrix;
}

void SettingsTask::setTamrix(bool tamrix)
{
    m_tamrix = tamrix;
}
