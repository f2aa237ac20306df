/*
 * Collects durations and works out their order statistics and mean when asked. Samples stay in the
 * order they were added; each percentile sorts a fresh copy, so summary() sorts twice, and without
 * samples the figures are 0.
 */
#include "SampleStatistics.h"

#include "BenchOutput.h"

#include <algorithm>
#include <cmath>

void SampleStatistics::add(qint64 nanoseconds)
{
    m_samples.append(nanoseconds);
}

QVector<qint64> SampleStatistics::sorted() const
{
    QVector<qint64> samples = m_samples;
    std::sort(samples.begin(), samples.end());
    return samples;
}

qint64 SampleStatistics::percentile(double fraction) const
{
    if (m_samples.isEmpty())
        return 0;
    const QVector<qint64> samples = sorted();
    // Five samples at 0.5 give a rank of ceil(2.5) = 3, index 2, the middle one; four give rank 2,
    // the lower of the middle two. The bounds keep a fraction of 0 at the first sample.
    const int rank = int(std::ceil(fraction * samples.size()));
    return samples.at(qBound(1, rank, samples.size()) - 1);
}

qint64 SampleStatistics::minimum() const
{
    return m_samples.isEmpty() ? 0 : *std::min_element(m_samples.cbegin(), m_samples.cend());
}

qint64 SampleStatistics::maximum() const
{
    return m_samples.isEmpty() ? 0 : *std::max_element(m_samples.cbegin(), m_samples.cend());
}

double SampleStatistics::mean() const
{
    if (m_samples.isEmpty())
        return 0.0;
    // Summing in double keeps long runs from overflowing a 64-bit integer.
    double sum = 0.0;
    for (const qint64 sample : m_samples)
        sum += double(sample);
    return sum / m_samples.size();
}

QString SampleStatistics::summary() const
{
    using BenchOutput::milliseconds;
    return QStringLiteral("median %1, p99 %2, max %3 (min %4, mean %5; n = %6)")
        .arg(milliseconds(double(median())), milliseconds(double(percentile(0.99))),
             milliseconds(double(maximum())), milliseconds(double(minimum())), milliseconds(mean()))
        .arg(count());
}
