/*
 * Keeps four supply readings together with the set of those actually obtained. Each value setter
 * also records its number in the set, so a zero or false that was read can be told from one that
 * was not. Streaming carries the set and all four values, which keeps the layout fixed however few
 * readings exist.
 */
#include "messages/SensorsData.h"

#include "messages/BodyStream.h"

#include <QDataStream>

// The set starts empty. That matters for the breaker, whose initial false would otherwise read as
// tripped.
SensorsData::SensorsData()
    : m_externalSupplyVoltage(0.0f),
      m_internalSupplyVoltage(0.0f),
      m_circuitBreaker(false),
      m_batteryCharge(false)
{
}

const QSet<unsigned char>& SensorsData::sensors() const
{
    return m_sensors;
}

void SensorsData::setSensors(const QSet<unsigned char>& sensors)
{
    // Replaces the set but leaves the values alone; a value setter called afterwards adds its
    // number again.
    m_sensors = sensors;
}

float SensorsData::externalSupplyVoltage() const
{
    return m_externalSupplyVoltage;
}

void SensorsData::setExternalSupplyVoltage(float externalSupplyVoltage)
{
    m_externalSupplyVoltage = externalSupplyVoltage;
    m_sensors.insert(ExternalSupplyVoltage);
}

float SensorsData::internalSupplyVoltage() const
{
    return m_internalSupplyVoltage;
}

void SensorsData::setInternalSupplyVoltage(float internalSupplyVoltage)
{
    m_internalSupplyVoltage = internalSupplyVoltage;
    m_sensors.insert(InternalSupplyVoltage);
}

bool SensorsData::circuitBreaker() const
{
    return m_circuitBreaker;
}

void SensorsData::setCircuitBreaker(bool circuitBreaker)
{
    m_circuitBreaker = circuitBreaker;
    m_sensors.insert(CircuitBreaker);
}

bool SensorsData::batteryCharge() const
{
    return m_batteryCharge;
}

void SensorsData::setBatteryCharge(bool batteryCharge)
{
    m_batteryCharge = batteryCharge;
    m_sensors.insert(BatteryCharge);
}

QDataStream& operator<<(QDataStream& stream, const SensorsData& sensorsData)
{
    BodyStream::writeFields(stream, sensorsData.sensors(), sensorsData.externalSupplyVoltage(),
                            sensorsData.internalSupplyVoltage(), sensorsData.circuitBreaker(),
                            sensorsData.batteryCharge());
    return stream;
}

QDataStream& operator>>(QDataStream& stream, SensorsData& sensorsData)
{
    QSet<unsigned char> sensors;
    float externalSupplyVoltage = 0.0f;
    float internalSupplyVoltage = 0.0f;
    bool circuitBreaker = false;
    bool batteryCharge = false;
    BodyStream::readFields(stream, sensors, externalSupplyVoltage, internalSupplyVoltage, circuitBreaker,
                           batteryCharge);
    sensorsData.setExternalSupplyVoltage(externalSupplyVoltage);
    sensorsData.setInternalSupplyVoltage(internalSupplyVoltage);
    sensorsData.setCircuitBreaker(circuitBreaker);
    sensorsData.setBatteryCharge(batteryCharge);
    // Has to come last, since the four setters above each insert their number. If the stream holds
    // the set {0, 2}, the setters leave {0, 1, 2, 3}, and this call brings it back to {0, 2}.
    sensorsData.setSensors(sensors);
    return stream;
}
