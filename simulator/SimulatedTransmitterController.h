#pragma once

#include "SimulatedReceiver.h"
#include "SimulatedUnit.h"

// Controller of an external high-power transmitter, answering at hub 0 under
// the LH transceiver's identifier 0xEF. The model has none, so the instrument
// only fits one when a test asks for it. It reads the transmitter's output
// voltage as a receiver does, under its own address: the receivers'
// commands reach that reading, and once it is on, a broadcast RStart makes
// it send RSample messages from 0xEF.
//
//   TCSet [on]  -> ReTCSet  [status]
//   TCAB        -> ReTCAB   []
//   TCBA        -> ReTCBA   []
//   TCStop      -> ReTCStop []
//   RSet, RRate, ... as a receiver
class SimulatedTransmitterController : public SimulatedUnit
{
public:
    enum class Output { Off, AToB, BToA };

    static constexpr quint8 HardwareIdentifier = 0xEF;
    static constexpr quint16 DefaultFirmware = 0x0601;

    SimulatedTransmitterController();

    bool on() const { return m_on; }
    Output output() const { return m_output; }
    bool stopped() const { return m_output == Output::Off; }

    // The status byte of every ReTCSet.
    quint8 setStatus() const { return m_setStatus; }
    void setSetStatus(quint8 status);

    // The output voltage reading; its samples are in mV at factor 1.
    SimulatedReceiver& voltageReading() { return m_voltageReading; }
    const SimulatedReceiver& voltageReading() const { return m_voltageReading; }

    void powerUp() override;

protected:
    std::optional<SimulatedMessage> execute(const SimulatedCommand& command) override;

private:
    bool m_on = false;
    Output m_output = Output::Off;
    quint8 m_setStatus = 0;
    SimulatedReceiver m_voltageReading;
};
