#pragma once

#include "messages/Task.h"

// The service measurement between two relays of the main unit.
class HiddenTask : public Task
{
public:
    ~HiddenTask() override;

    quint8 code() const override;
    QByteArray toByteArray() const override;
    void fromByteArray(const QByteArray& body) override;

    // Pulses until the target resistance or the pulse duration is reached.
    bool open() const;
    void setOpen(bool open);

    // Relay of A.
    quint8 aElectrode() const;
    void setAElectrode(quint8 aElectrode);

    // Relay of B.
    quint8 bElectrode() const;
    void setBElectrode(quint8 bElectrode);

    // Longest pulse of the open mode, ms.
    quint16 pulseDuration() const;
    void setPulseDuration(quint16 pulseDuration);

    // Per burst.
    quint16 samples() const;
    void setSamples(quint16 samples);

    // MV.
    float outputVoltage() const;
    void setOutputVoltage(float outputVoltage);

    // Ohm.
    float targetResistance() const;
    void setTargetResistance(float targetResistance);

private:
    bool m_open = false;
    quint8 m_aElectrode = 0;
    quint8 m_bElectrode = 0;
    quint16 m_pulseDuration = 0;
    quint16 m_samples = 0;
    float m_outputVoltage = 0.0f;
    float m_targetResistance = 0.0f;
};
