/*
 * Keeps the samples of one quantity in two parallel vectors, times and values, and condenses them
 * from a given time on. Adding appends to both, so equal indexes belong together. The summary
 * takes one pass for range and means and a second for the slope, and the printed row is built from
 * it.
 */
#include "SoakSeries.h"

#include <algorithm>

SoakSeries::SoakSeries(const QString& name, const QString& unit, int capacity)
    : m_name(name)
    , m_unit(unit)
{
    m_seconds.reserve(capacity);
    m_values.reserve(capacity);
}

void SoakSeries::add(double seconds, double value)
{
    m_seconds.append(seconds);
    m_values.append(value);
}

SoakSeries::Summary SoakSeries::summary(double fromSeconds) const
{
    Summary result;
    double sumT = 0.0;
    double sumV = 0.0;
    for (int i = 0; i < m_seconds.size(); ++i) {
        if (m_seconds.at(i) < fromSeconds)
            continue;
        const double value = m_values.at(i);
        if (result.samples == 0) {
            result.first = value;
            result.minimum = value;
            result.maximum = value;
        }
        ++result.samples;
        result.last = value;
        result.minimum = std::min(result.minimum, value);
        result.maximum = std::max(result.maximum, value);
        sumT += m_seconds.at(i);
        sumV += value;
    }
    // One sample has no slope, so it stays 0; without samples the other figures stay 0 too.
    if (result.samples < 2)
        return result;
    const double meanT = sumT / result.samples;
    const double meanV = sumV / result.samples;
    double covariance = 0.0;
    double variance = 0.0;
    for (int i = 0; i < m_seconds.size(); ++i) {
        if (m_seconds.at(i) < fromSeconds)
            continue;
        covariance += (m_seconds.at(i) - meanT) * (m_values.at(i) - meanV);
        variance += (m_seconds.at(i) - meanT) * (m_seconds.at(i) - meanT);
    }
    // Guards the division when all times are equal. Values 100 and 101 at 0 s and 10 s give 5 / 50
    // = 0.1 per second, or 360 per hour.
    if (variance > 0.0)
        result.slopePerHour = covariance / variance * 3600.0;
    return result;
}

QString SoakSeries::summaryLine(double fromSeconds) const
{
    const Summary s = summary(fromSeconds);
    return QStringLiteral("  %1: first %2, last %3, min %4, max %5, range %6 %7, slope %8 %7/h (%9 samples)")
        .arg(m_name, -18)
        .arg(s.first, 0, 'f', 0)
        .arg(s.last, 0, 'f', 0)
        .arg(s.minimum, 0, 'f', 0)
        .arg(s.maximum, 0, 'f', 0)
        .arg(s.maximum - s.minimum, 0, 'f', 0)
        .arg(m_unit)
        .arg(s.slopePerHour, 0, 'f', 1)
        .arg(s.samples);
}
