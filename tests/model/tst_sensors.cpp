/*
 * Checks the process-wide cache of sensor readings, kept per hub number. A setter creates the
 * hub's entry when it is missing and marks that sensor as read, reset drops the whole entry, and
 * hubsSensorsData hands out a map that later readings leave alone. As the slots share one
 * instance, cleanup, which Qt Test runs after every slot and every table row, resets each hub so
 * that the next test starts empty. The slot that creates the instance still has to come first.
 */
#include "model/Sensors.h"

#include "support/SimultaneousCalls.h"

#include <QtTest>

using SensorSet = QSet<unsigned char>;

class TestSensors : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: it must make the first call of instance().
    void instanceIsCreatedOnceUnderSimultaneousFirstUse();
    void freshCacheIsEmpty();
    void cleanup();
    void resetStartsReadingAfresh();
    void setterCreatesMissingEntry_data();
    void setterCreatesMissingEntry();
    void resetOfMissingHubChangesNothing();
    void hubsAreKeptApart();
    void copyIsNotChangedByLaterReadings();
};

void TestSensors::instanceIsCreatedOnceUnderSimultaneousFirstUse()
{
    QVERIFY(SimultaneousCalls::createdOnce(&Sensors::instance));
}

void TestSensors::freshCacheIsEmpty()
{
    // Meaningful only before a setter has run: later, an empty map would be the work of cleanup.
    QVERIFY(Sensors::instance()->hubsSensorsData().isEmpty());
}

void TestSensors::cleanup()
{
    // keys() is a separate list, so removing entries does not disturb the loop.
    for (const unsigned char hub : Sensors::instance()->hubsSensorsData().keys())
        Sensors::instance()->reset(hub);
}

void TestSensors::resetStartsReadingAfresh()
{
    Sensors* sensors = Sensors::instance();
    sensors->setExternalSupplyVoltage(0, 9000.0f);
    sensors->setInternalSupplyVoltage(0, 10000.0f);
    sensors->setCircuitBreaker(0, true);
    sensors->setBatteryCharge(0, true);

    sensors->reset(0);
    // This reading must be the only one afterwards: an entry that kept its old state would still
    // list the other three sensors.
    sensors->setExternalSupplyVoltage(0, 12000.0f);

    const QMap<unsigned char, SensorsData> data = sensors->hubsSensorsData();
    QCOMPARE(data.keys(), QList<unsigned char>{0});
    QCOMPARE(data.value(0).sensors(), SensorSet{SensorsData::ExternalSupplyVoltage});
    QCOMPARE(data.value(0).externalSupplyVoltage(), 12000.0f);
}

void TestSensors::setterCreatesMissingEntry_data()
{
    // The enumerator goes through the table as an int, which needs no metatype declaration.
    QTest::addColumn<int>("sensor");

    QTest::newRow("external supply voltage") << int(SensorsData::ExternalSupplyVoltage);
    QTest::newRow("internal supply voltage") << int(SensorsData::InternalSupplyVoltage);
    QTest::newRow("circuit breaker") << int(SensorsData::CircuitBreaker);
    QTest::newRow("battery charge") << int(SensorsData::BatteryCharge);
}

void TestSensors::setterCreatesMissingEntry()
{
    QFETCH(int, sensor);
    Sensors* sensors = Sensors::instance();
    const quint8 hub = 3;

    // The values written differ from the 0 and false of an unread sensor, so the checks below can
    // tell which field was reached.
    switch (sensor) {
    case SensorsData::ExternalSupplyVoltage: sensors->setExternalSupplyVoltage(hub, 12500.0f); break;
    case SensorsData::InternalSupplyVoltage: sensors->setInternalSupplyVoltage(hub, 11500.0f); break;
    case SensorsData::CircuitBreaker: sensors->setCircuitBreaker(hub, true); break;
    case SensorsData::BatteryCharge: sensors->setBatteryCharge(hub, true); break;
    }

    const QMap<unsigned char, SensorsData> data = sensors->hubsSensorsData();
    // Checked first, as value() would return a default entry for a missing hub instead of failing.
    QCOMPARE(data.keys(), QList<unsigned char>{hub});
    const SensorsData entry = data.value(hub);
    QCOMPARE(entry.sensors(), SensorSet{static_cast<unsigned char>(sensor)});
    QCOMPARE(entry.externalSupplyVoltage(), sensor == SensorsData::ExternalSupplyVoltage ? 12500.0f : 0.0f);
    QCOMPARE(entry.internalSupplyVoltage(), sensor == SensorsData::InternalSupplyVoltage ? 11500.0f : 0.0f);
    QCOMPARE(entry.circuitBreaker(), sensor == SensorsData::CircuitBreaker);
    QCOMPARE(entry.batteryCharge(), sensor == SensorsData::BatteryCharge);
}

void TestSensors::resetOfMissingHubChangesNothing()
{
    Sensors* sensors = Sensors::instance();
    sensors->setCircuitBreaker(0, true);

    // Resetting an unknown hub must neither add an entry for hub 1 nor touch the one of hub 0.
    sensors->reset(1);

    const QMap<unsigned char, SensorsData> data = sensors->hubsSensorsData();
    QCOMPARE(data.keys(), QList<unsigned char>{0});
    QCOMPARE(data.value(0).sensors(), SensorSet{SensorsData::CircuitBreaker});
}

void TestSensors::hubsAreKeptApart()
{
    Sensors* sensors = Sensors::instance();
    sensors->setExternalSupplyVoltage(0, 12000.0f);
    sensors->setExternalSupplyVoltage(1, 11000.0f);

    sensors->reset(0);

    const QMap<unsigned char, SensorsData> data = sensors->hubsSensorsData();
    QCOMPARE(data.keys(), QList<unsigned char>{1});
    QCOMPARE(data.value(1).externalSupplyVoltage(), 11000.0f);
}

void TestSensors::copyIsNotChangedByLaterReadings()
{
    // The task core keeps the copy it answers with while readings go on.
    Sensors* sensors = Sensors::instance();
    sensors->setExternalSupplyVoltage(0, 12000.0f);
    // QMap shares its data between copies until one is written, so the setters below have to leave
    // this one with 12000 and a single sensor.
    const QMap<unsigned char, SensorsData> copy = sensors->hubsSensorsData();

    sensors->setExternalSupplyVoltage(0, 13000.0f);
    sensors->setBatteryCharge(0, true);

    QCOMPARE(copy.value(0).externalSupplyVoltage(), 12000.0f);
    QCOMPARE(copy.value(0).sensors(), SensorSet{SensorsData::ExternalSupplyVoltage});
}

QTEST_GUILESS_MAIN(TestSensors)
#include "tst_sensors.moc"
