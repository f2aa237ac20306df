#pragma once

#include "SimulatedUnit.h"

// Transmitter of the main unit (hub 0, hardware identifier 1): charges its
// output to the set voltage index and drives the current from A to B or from
// B to A until it is stopped; its discharger empties the output afterwards.
//
//   TSet [index hi, lo] -> ReTSet       [status]
//   TAB                 -> ReTAB        []          output A -> B
//   TBA                 -> ReTBA        []          output B -> A
//   TDischarge          -> ReTDischarge []
//   TStop               -> ReTStop      []
//   TRead               -> ReTRead      [word hi, lo]
//   TWrite [hi, lo]     -> ReTWrite     []
class SimulatedTransmitter : public SimulatedUnit
{
public:
    enum class Output { Off, AToB, BToA };

    static constexpr quint16 DefaultFirmware = 0x0208;

    SimulatedTransmitter();

    quint16 voltageIndex() const { return m_voltageIndex; }
    Output output() const { return m_output; }
    // No output since the last TStop (or since switch-on).
    bool stopped() const { return m_stopped; }
    // Output emptied by TDischarge and not charged again since.
    bool discharged() const { return m_discharged; }

    quint16 registerWord() const { return m_registerWord; }
    void setRegisterWord(quint16 word);

    // The status byte of every ReTSet.
    quint8 setStatus() const { return m_setStatus; }
    void setSetStatus(quint8 status);

    void powerUp() override;

protected:
    std::optional<SimulatedMessage> execute(const SimulatedCommand& command) override;

private:
    quint16 m_voltageIndex = 0;
    Output m_output = Output::Off;
    bool m_stopped = true;
    bool m_discharged = true;
    quint16 m_registerWord = 0;
    quint8 m_setStatus = 0;
};
