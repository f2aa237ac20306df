#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// Repeated samples of one duration, in nanoseconds: median and tail.
class SampleStatistics
{
public:
    void add(qint64 nanoseconds);
    int count() const { return m_samples.size(); }

    // Nearest rank: the smallest sample with at least the fraction of all
    // samples at or below it. 0 without samples.
    qint64 percentile(double fraction) const;
    qint64 median() const { return percentile(0.5); }
    qint64 minimum() const;
    qint64 maximum() const;
    double mean() const;

    // "median 1.084 ms, p99 1.201 ms, max 1.922 ms (min 1.051 ms, mean ...; n = 1000)"
    QString summary() const;

private:
    QVector<qint64> sorted() const;

    QVector<qint64> m_samples;
};
