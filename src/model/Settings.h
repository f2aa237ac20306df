/*
 * Holds the measurement parameters in one shared object that callers reach through instance(),
 * with a getter and a setter for each value. The constructor is private and copying is deleted, so
 * code outside the class cannot make a second set. Each field is atomic on its own, but nothing
 * here ties fields together: a reader that takes two values while a writer changes both can get
 * one old and one new.
 */
#pragma once

#include <QtGlobal>

#include <atomic>

// Measurement settings shared by the task threads, held in memory only. Every
// field is atomic, so a reader on another thread sees a whole value.
class Settings
{
public:
    static Settings* instance();

    // Percent.
    float coefficientOfVariation() const;
    void setCoefficientOfVariation(float coefficientOfVariation);
    // mV x mA.
    float maximumOutputPower() const;
    void setMaximumOutputPower(float maximumOutputPower);
    quint8 maximumStackings() const;
    void setMaximumStackings(quint8 maximumStackings);
    quint8 minimumStackings() const;
    void setMinimumStackings(quint8 minimumStackings);
    // mV.
    float outputVoltage() const;
    void setOutputVoltage(float outputVoltage);
    // ms.
    quint16 pauseDelay() const;
    void setPauseDelay(quint16 pauseDelay);
    quint16 pauseSamples() const;
    void setPauseSamples(quint16 pauseSamples);
    // ms.
    quint16 pulseDelay() const;
    void setPulseDelay(quint16 pulseDelay);
    quint16 pulseSamples() const;
    void setPulseSamples(quint16 pulseSamples);
    quint16 selfPotentialSamples() const;
    void setSelfPotentialSamples(quint16 selfPotentialSamples);
    bool sixtySamplesPerSecond() const;
    void setSixtySamplesPerSecond(bool sixtySamplesPerSecond);
    bool tamrix() const;
    void setTamrix(bool tamrix);

private:
    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Has the type of slot that Singleton::instance() takes: a null pointer means not created yet.
    // It is static, so it exists before any object does.
    static std::atomic<Settings*> m_singletone;

    std::atomic<float> m_coefficientOfVariation;
    std::atomic<float> m_maximumOutputPower;
    std::atomic<quint8> m_maximumStackings;
    std::atomic<quint8> m_minimumStackings;
    std::atomic<float> m_outputVoltage;
    std::atomic<quint16> m_pauseDelay;
    std::atomic<quint16> m_pauseSamples;
    std::atomic<quint16> m_pulseDelay;
    std::atomic<quint16> m_pulseSamples;
    std::atomic<quint16> m_selfPotentialSamples;
    std::atomic<bool> m_sixtySamplesPerSecond;
    std::atomic<bool> m_tamrix;
};
