#pragma once

#include <QSet>

class QDataStream;

// One hub's supply state as its supply manager reported it. A reading's
// number is in sensors() once its value has been set; a value whose number
// is absent was never read and keeps its initial value.
class SensorsData
{
public:
    // Numbers of the readings in sensors().
    enum Sensor : unsigned char {
        ExternalSupplyVoltage = 0,
        InternalSupplyVoltage = 1,
        CircuitBreaker = 2,
        BatteryCharge = 3
    };

    SensorsData();

    const QSet<unsigned char>& sensors() const;
    void setSensors(const QSet<unsigned char>& sensors);

    // Millivolts.
    float externalSupplyVoltage() const;
    void setExternalSupplyVoltage(float externalSupplyVoltage);
    float internalSupplyVoltage() const;
    void setInternalSupplyVoltage(float internalSupplyVoltage);
    // False means tripped.
    bool circuitBreaker() const;
    void setCircuitBreaker(bool circuitBreaker);
    bool batteryCharge() const;
    void setBatteryCharge(bool batteryCharge);

private:
    QSet<unsigned char> m_sensors;
    float m_externalSupplyVoltage;
    float m_internalSupplyVoltage;
    bool m_circuitBreaker;
    bool m_batteryCharge;
};

QDataStream& operator<<(QDataStream& stream, const SensorsData& sensorsData);
// The record ends with exactly the values and the set of the stream, whatever
// it held before.
QDataStream& operator>>(QDataStream& stream, SensorsData& sensorsData);
