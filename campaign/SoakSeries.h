#pragma once

#include <QString>
#include <QVector>

// One measured quantity over a long run: its samples in time, and what they
// say once the warm-up is over.
class SoakSeries
{
public:
    // `capacity`: how many samples to make room for at once.
    SoakSeries(const QString& name, const QString& unit, int capacity);

    void add(double seconds, double value);

    struct Summary
    {
        int samples = 0;
        double first = 0.0;
        double last = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        // Least-squares slope, in units per hour.
        double slopePerHour = 0.0;
    };
    // Over the samples taken at or after `fromSeconds`.
    Summary summary(double fromSeconds) const;
    QString summaryLine(double fromSeconds) const;

private:
    QString m_name;
    QString m_unit;
    QVector<double> m_seconds;
    QVector<double> m_values;
};
