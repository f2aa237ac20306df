/*
 * Collects supply readings per hub in one shared map. Writers update a single reading at a time,
 * so a snapshot taken between two setters can hold a new voltage beside an older breaker state.
 */
#include "model/Sensors.h"

#include "model/Singleton.h"

std::atomic<Sensors*> Sensors::m_singletone{nullptr};

Sensors* Sensors::instance()
{
    return Singleton::instance(m_singletone, [] { return new Sensors; });
}

QMap<unsigned char, SensorsData> Sensors::hubsSensorsData() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made before the lock is released; later writes do not change it.
    return m_hubsSensorsData;
}

void Sensors::reset(quint8 hub)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_hubsSensorsData.remove(hub);
}

void Sensors::setExternalSupplyVoltage(quint8 hub, float externalSupplyVoltage)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The index operator inserts a default entry for an unknown hub, so a setter works straight
    // after reset().
    m_hubsSensorsData[hub].setExternalSupplyVoltage(externalSupplyVoltage);
}

void Sensors::setInternalSupplyVoltage(quint8 hub, float internalSupplyVoltage)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_hubsSensorsData[hub].setInternalSupplyVoltage(internalSupplyVoltage);
}

void Sensors::setCircuitBreaker(quint8 hub, bool circuitBreaker)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_hubsSensorsData[hub].setCircuitBreaker(circuitBreaker);
}

void Sensors::setBatteryCharge(quint8 hub, bool batteryCharge)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_hubsSensorsData[hub].setBatteryCharge(batteryCharge);
}
