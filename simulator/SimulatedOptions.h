#pragma once

#include "SimulatedField.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class SimulatedEnvironment;
class SimulatedInstrument;

// The simulated program's command line: the field the instrument stands on
// (or a laboratory jig in its place). A bad option or value gets one line of
// error() and exit status UsageError; nothing may start then.
class SimulatedOptions
{
public:
    enum class Outcome { Run, Help, Error };

    static constexpr int UsageError = 2;
    static constexpr int Tests = 17;

    // The program's arguments, its own name first.
    Outcome parse(const QStringList& arguments);
    // Why the last parse failed, one line.
    const QString& error() const { return m_error; }
    // Every option with its default, then the jigs.
    static QString help();

    double resistivity() const { return m_resistivity; }
    double spacing() const { return m_spacing; }
    double contactResistance() const { return m_contactResistance; }
    const QMap<quint8, double>& contactResistances() const { return m_contactResistances; }
    const QSet<quint8>& broken() const { return m_broken; }
    const QMap<quint8, double>& selfPotentials() const { return m_selfPotentials; }
    double noise() const { return m_noise; }
    quint32 seed() const { return m_seed; }
    bool transmitterReversed() const { return m_transmitterReversed; }
    // The laboratory test of --bench; 0 without it.
    int bench() const { return m_bench; }
    bool benchFault() const { return m_benchFault; }
    // --bench names a test with a jig of its own, which then replaces the field.
    bool usesJig() const;

    std::shared_ptr<SimulatedField> makeField() const;
    // The jig of --bench, or else the field.
    std::shared_ptr<SimulatedEnvironment> makeEnvironment() const;
    // The instrument as the program runs it: on that environment, with the
    // field's receiver factors, samples at the receivers' own rate.
    static SimulatedInstrument* makeInstrument(const std::shared_ptr<SimulatedEnvironment>& environment);
    // One line for the start message.
    QString summary() const;

private:
    bool refuse(const QString& line);
    bool take(const QString& option, const QString& value);
    bool readNumber(const QString& option, const QString& text, double& value);
    bool readResistance(const QString& option, const QString& text, double& value);
    bool readElectrode(const QString& option, const QString& text, quint8& value);
    // K=VALUE into values; a resistance may not be negative.
    bool readElectrodeValue(const QString& option, const QString& text, bool isResistance,
                            QMap<quint8, double>& values);

    QString m_error;
    double m_resistivity = SimulatedField::DefaultResistivity;
    double m_spacing = SimulatedField::DefaultSpacing;
    double m_contactResistance = SimulatedField::DefaultContactResistance;
    QMap<quint8, double> m_contactResistances;
    QSet<quint8> m_broken;
    QMap<quint8, double> m_selfPotentials;
    double m_noise = SimulatedField::DefaultNoise;
    quint32 m_seed = SimulatedField::DefaultSeed;
    bool m_transmitterReversed = false;
    int m_bench = 0;
    bool m_benchFault = false;
};
