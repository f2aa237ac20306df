#pragma once

#include <QVector>

// Statistics of receiver readings, all in single precision. Stateless: any
// thread may call them.
class Functions
{
public:
    // Mean in vector order; an empty vector gives NaN.
    static float average(const QVector<float>& values);
    // Absolute sample coefficient of variation, in percent; 0 for fewer than
    // two values, infinite or NaN for a zero mean.
    static float coefficientOfVariation(const QVector<float>& values);
    // Amplitude of a signal that alternates from reading to reading, with the
    // straight line through the first and third reading taken off as drift.
    static float magic(float t0, float t1, float t2, float y0, float y1, float y2, bool negative);
};
