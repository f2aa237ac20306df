/*
 * Checks defaults and setters of the one Settings object through tables of fields. read and write
 * turn a Field into the matching accessor and carry the value as a double, which holds every
 * float, quint8, quint16 and bool exactly. Nothing restores the object between slots or rows, so
 * the declared order matters: the instance is created first, defaults are read next, and only then
 * do setters run, each row finding the values left by the rows before it.
 */
#include "model/Settings.h"

#include "support/SimultaneousCalls.h"

#include <QtTest>

namespace {

// One field's value, read or written through its own accessors.
enum class Field {
    CoefficientOfVariation,
    MaximumOutputPower,
    MaximumStackings,
    MinimumStackings,
    OutputVoltage,
    PauseDelay,
    PauseSamples,
    PulseDelay,
    PulseSamples,
    SelfPotentialSamples,
    SixtySamplesPerSecond,
    Tamrix
};

double read(Field field)
{
    const Settings* settings = Settings::instance();
    switch (field) {
    case Field::CoefficientOfVariation: return settings->coefficientOfVariation();
    case Field::MaximumOutputPower: return settings->maximumOutputPower();
    case Field::MaximumStackings: return settings->maximumStackings();
    case Field::MinimumStackings: return settings->minimumStackings();
    case Field::OutputVoltage: return settings->outputVoltage();
    case Field::PauseDelay: return settings->pauseDelay();
    case Field::PauseSamples: return settings->pauseSamples();
    case Field::PulseDelay: return settings->pulseDelay();
    case Field::PulseSamples: return settings->pulseSamples();
    case Field::SelfPotentialSamples: return settings->selfPotentialSamples();
    case Field::SixtySamplesPerSecond: return settings->sixtySamplesPerSecond();
    case Field::Tamrix: return settings->tamrix();
    }
    // Reached only by a number outside the enum; no row expects -1.0, so the comparison would
    // fail.
    return -1.0;
}

// value must fit the field's type: converting 256.0 to quint8 or 65536.0 to quint16 is undefined
// in C++, not a wrap-around. Flags take 0.0 as false and anything else as true.
void write(Field field, double value)
{
    Settings* settings = Settings::instance();
    switch (field) {
    case Field::CoefficientOfVariation: settings->setCoefficientOfVariation(static_cast<float>(value)); break;
    case Field::MaximumOutputPower: settings->setMaximumOutputPower(static_cast<float>(value)); break;
    case Field::MaximumStackings: settings->setMaximumStackings(static_cast<quint8>(value)); break;
    case Field::MinimumStackings: settings->setMinimumStackings(static_cast<quint8>(value)); break;
    case Field::OutputVoltage: settings->setOutputVoltage(static_cast<float>(value)); break;
    case Field::PauseDelay: settings->setPauseDelay(static_cast<quint16>(value)); break;
    case Field::PauseSamples: settings->setPauseSamples(static_cast<quint16>(value)); break;
    case Field::PulseDelay: settings->setPulseDelay(static_cast<quint16>(value)); break;
    case Field::PulseSamples: settings->setPulseSamples(static_cast<quint16>(value)); break;
    case Field::SelfPotentialSamples: settings->setSelfPotentialSamples(static_cast<quint16>(value)); break;
    case Field::SixtySamplesPerSecond: settings->setSixtySamplesPerSecond(value != 0.0); break;
    case Field::Tamrix: settings->setTamrix(value != 0.0); break;
    }
}

} // namespace

// Needed for a table column of this type; it stands outside the unnamed namespace because the
// macro specializes a Qt template.
Q_DECLARE_METATYPE(Field)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: it must make the first call of instance().
    void instanceIsCreatedOnceUnderSimultaneousFirstUse();
    void defaults_data();
    void defaults();
    void settersReachOnlyTheirField_data();
    void settersReachOnlyTheirField();
};

void TestSettings::instanceIsCreatedOnceUnderSimultaneousFirstUse()
{
    QVERIFY(SimultaneousCalls::createdOnce(&Settings::instance));
}

void TestSettings::defaults_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<double>("expected");

    // Single-precision fields compare against their float value.
    QTest::newRow("coefficientOfVariation") << Field::CoefficientOfVariation << double(0.1f);
    // 1.0e8 is exact in a float; 0.1f is about 0.1000000015, too far from 0.1 even for the
    // tolerance QCOMPARE gives doubles.
    QTest::newRow("maximumOutputPower") << Field::MaximumOutputPower << double(1.0e8f);
    QTest::newRow("maximumStackings") << Field::MaximumStackings << 5.0;
    QTest::newRow("minimumStackings") << Field::MinimumStackings << 3.0;
    QTest::newRow("outputVoltage") << Field::OutputVoltage << 100.0;
    QTest::newRow("pauseDelay") << Field::PauseDelay << 20.0;
    QTest::newRow("pauseSamples") << Field::PauseSamples << 1.0;
    QTest::newRow("pulseDelay") << Field::PulseDelay << 40.0;
    QTest::newRow("pulseSamples") << Field::PulseSamples << 8.0;
    QTest::newRow("selfPotentialSamples") << Field::SelfPotentialSamples << 5.0;
    QTest::newRow("sixtySamplesPerSecond") << Field::SixtySamplesPerSecond << 0.0;
    QTest::newRow("tamrix") << Field::Tamrix << 0.0;
}

void TestSettings::defaults()
{
    QFETCH(Field, field);
    QFETCH(double, expected);

    // QCOMPARE allows doubles a relative difference of about 1e-12, so an expected 0 matches
    // nothing but 0.
    QCOMPARE(read(field), expected);
}

// Every value differs from the field's default, so a setter that does nothing fails. Setters are
// expected to store what they get, without clamping it.
void TestSettings::settersReachOnlyTheirField_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<double>("value");

    // Values at the top of each type's range catch a narrower field.
    QTest::newRow("coefficientOfVariation") << Field::CoefficientOfVariation << double(2.5f);
    QTest::newRow("maximumOutputPower") << Field::MaximumOutputPower << double(5.0e7f);
    QTest::newRow("maximumStackings") << Field::MaximumStackings << 255.0;
    // 254, not 255: maximumStackings still holds 255 from the row before, so with an equal value a
    // setter that also wrote there would go unnoticed.
    QTest::newRow("minimumStackings") << Field::MinimumStackings << 254.0;
    QTest::newRow("outputVoltage") << Field::OutputVoltage << 250000.0;
    QTest::newRow("pauseDelay") << Field::PauseDelay << 65535.0;
    QTest::newRow("pauseSamples") << Field::PauseSamples << 0.0;
    // One below the value pauseDelay still holds, for the same reason.
    QTest::newRow("pulseDelay") << Field::PulseDelay << 65534.0;
    // 500 needs more than 8 bits; a quint8 would keep 244.
    QTest::newRow("pulseSamples") << Field::PulseSamples << 500.0;
    QTest::newRow("selfPotentialSamples") << Field::SelfPotentialSamples << 300.0;
    QTest::newRow("sixtySamplesPerSecond") << Field::SixtySamplesPerSecond << 1.0;
    QTest::newRow("tamrix") << Field::Tamrix << 1.0;
}

// Takes a snapshot of the fields, writes one, then expects the new value there and the old values
// in the rest.
void TestSettings::settersReachOnlyTheirField()
{
    QFETCH(Field, field);
    QFETCH(double, value);

    // Must name every Field; one left out would not be watched for stray writes.
    const QList<Field> all = {Field::CoefficientOfVariation, Field::MaximumOutputPower, Field::MaximumStackings,
                              Field::MinimumStackings, Field::OutputVoltage, Field::PauseDelay,
                              Field::PauseSamples, Field::PulseDelay, Field::PulseSamples,
                              Field::SelfPotentialSamples, Field::SixtySamplesPerSecond, Field::Tamrix};
    QMap<Field, double> before;
    for (const Field other : all)
        before.insert(other, read(other));

    write(field, value);

    QCOMPARE(read(field), value);
    for (const Field other : all) {
        // The written field has changed on purpose and was checked above.
        if (other != field)
            QCOMPARE(read(other), before.value(other));
    }
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
