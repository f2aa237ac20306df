#pragma once

#include "messages/SensorsData.h"

#include <QMap>
#include <mutex>
#include <QtGlobal>

#include <atomic>

// Latest supply state of each hub. Task threads write it while the main
// thread answers sensor-status tasks from it; every operation holds the mutex
// for its whole run.
class Sensors
{
public:
    static Sensors* instance();

    QMap<unsigned char, SensorsData> hubsSensorsData() const;
    // Drops the hub's entry, if any.
    void reset(quint8 hub);
    // Each setter creates the hub's entry when missing and marks the reading
    // present.
    void setExternalSupplyVoltage(quint8 hub, float externalSupplyVoltage);
    void setInternalSupplyVoltage(quint8 hub, float internalSupplyVoltage);
    void setCircuitBreaker(quint8 hub, bool circuitBreaker);
    void setBatteryCharge(quint8 hub, bool batteryCharge);

private:
    Sensors() = default;
    Sensors(const Sensors&) = delete;
    Sensors& operator=(const Sensors&) = delete;

    static std::atomic<Sensors*> m_singletone;

    // Not recursive. A standard mutex, so that the thread sanitizer sees it.
    mutable std::mutex m_mutex;
    QMap<unsigned char, SensorsData> m_hubsSensorsData;
};
