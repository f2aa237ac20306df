/*
 * Declares the message that hands over the measurement settings as one complete set. A receiver
 * gets every field each time, so there is no way to tell a setting left at its initial value from
 * one set to zero or false on purpose.
 */
#pragma once

#include "messages/Task.h"

// The measurement settings to validate and keep.
class SettingsTask : public Task
{
public:
    ~SettingsTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;
    int timeout() const override;

    // Percent.
    float coefficientOfVariation() const;
    void setCoefficientOfVariation(float coefficientOfVariation);

    // MV x mA.
    float maximumOutputPower() const;
    void setMaximumOutputPower(float maximumOutputPower);

    quint8 maximumStackings() const;
    // One byte, so at most 255 stackings can be expressed.
    void setMaximumStackings(quint8 maximumStackings);

    quint8 minimumStackings() const;
    void setMinimumStackings(quint8 minimumStackings);

    // MV.
    float outputVoltage() const;
    void setOutputVoltage(float outputVoltage);

    // Ms.
    quint16 pauseDelay() const;
    void setPauseDelay(quint16 pauseDelay);

    quint16 pauseSamples() const;
    // A count of samples, not a time; its duration depends on the sampling rate chosen below.
    void setPauseSamples(quint16 pauseSamples);

    // Ms.
    quint16 pulseDelay() const;
    void setPulseDelay(quint16 pulseDelay);

    quint16 pulseSamples() const;
    void setPulseSamples(quint16 pulseSamples);

    quint16 selfPotentialSamples() const;
    void setSelfPotentialSamples(quint16 selfPotentialSamples);

    // 60 instead of 50 samples per second.
    bool sixtySamplesPerSecond() const;
    void setSixtySamplesPerSecond(bool sixtySamplesPerSecond);

    // The external high-power transmitter is used.
    bool tamrix() const;
    void setTamrix(bool tamrix);

private:
    // Zeros are placeholders until the setters or fromByteArray() fill them in.
    float m_coefficientOfVariation = 0.0f;
    float m_maximumOutputPower = 0.0f;
    quint8 m_maximumStackings = 0;
    quint8 m_minimumStackings = 0;
    float m_outputVoltage = 0.0f;
    quint16 m_pauseDelay = 0;
    quint16 m_pauseSamples = 0;
    quint16 m_pulseDelay = 0;
    quint16 m_pulseSamples = 0;
    quint16 m_selfPotentialSamples = 0;
    // False selects 50 samples per second, so that is the rate unless it is changed.
    bool m_sixtySamplesPerSecond = false;
    bool m_tamrix = false;
};
