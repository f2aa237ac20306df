#pragma once

#include "SimulatedUnit.h"

#include <functional>

// Supply manager (hardware identifier 0 of every hub): measures the external
// and the internal supply voltage, switches battery charging, and on the main
// unit watches the circuit breaker. SMReset switches the hub's supply off and
// on again.
//
//   SMExt            -> ReSMExt   [mV hi, lo]
//   SMInt            -> ReSMInt   [mV hi, lo]
//   SMReset          -> ReSMReset []            then the hub powers up afresh
//   SMFuse           -> ReSMFuse  [closed]      main unit only
//   SMSetC [on]      -> ReSMSetC  []
//   SMGetC           -> ReSMGetC  [charging]
class SimulatedSupplyManager : public SimulatedUnit
{
public:
    static constexpr quint16 DefaultFirmware = 0x0112;
    static constexpr quint16 DefaultExternalSupplyVoltage = 12500;
    static constexpr quint16 DefaultInternalSupplyVoltage = 12300;

    explicit SimulatedSupplyManager(quint8 hub);

    quint16 externalSupplyVoltage() const { return m_externalSupplyVoltage; }
    void setExternalSupplyVoltage(quint16 millivolts);
    quint16 internalSupplyVoltage() const { return m_internalSupplyVoltage; }
    void setInternalSupplyVoltage(quint16 millivolts);

    // True: closed. Only the main unit has one to report.
    bool circuitBreakerClosed() const { return m_circuitBreakerClosed; }
    void setCircuitBreakerClosed(bool closed);

    bool batteryCharge() const { return m_batteryCharge; }
    void setBatteryCharge(bool charge);

    // Set by SMSetC; off after a reset.
    bool chargeSwitch() const { return m_chargeSwitch; }

    // How many SMReset it has carried out.
    int resets() const { return m_resets; }

    // Called after the reply to SMReset is built: the hub cycles its power.
    void setResetHandler(const std::function<void()>& handler);

    void powerUp() override;

protected:
    std::optional<SimulatedMessage> execute(const SimulatedCommand& command) override;

private:
    quint16 m_externalSupplyVoltage = DefaultExternalSupplyVoltage;
    quint16 m_internalSupplyVoltage = DefaultInternalSupplyVoltage;
    bool m_circuitBreakerClosed = true;
    bool m_batteryCharge = false;
    bool m_chargeSwitch = false;
    int m_resets = 0;
    std::function<void()> m_resetHandler;
};
