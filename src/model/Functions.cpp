/*
 * Computes the mean, the relative scatter and the drift-free amplitude of readings.
 */
#include "model/Functions.h"

#include <cmath>

float Functions::average(const QVector<float>& values)
{
    float sum = 0.0f;
    for (const float value : values)
        sum += value;
    return sum / static_cast<float>(values.size());
}

float Functions::coefficientOfVariation(const QVector<float>& values)
{
    const int count = values.size();
    // The variance divides by count - 1, which would be 0 for one value.
    if (count < 2)
        return 0.0f;
    const float mean = average(values);
    float squares = 0.0f;
    for (const float value : values)
        squares += (value - mean) * (value - mean);
    const float variance = squares / static_cast<float>(count - 1);
    const float deviation = static_cast<float>(std::sqrt(static_cast<double>(variance)));
    // For 1, 2, 3 the mean is 2 and the deviation 1, giving 50 percent.
    const float quotient = deviation / mean;
    return std::fabs(quotient) * 100.0f;
}

float Functions::magic(float t0, float t1, float t2, float y0, float y1, float y2, bool negative)
{
    const float slope = (y2 - y0) / (t2 - t0);
    // Times 0, 1, 2 with readings 10, -8, 14 give slope 2 and amplitude 10.
    const float amplitude = (y0 - slope * t0) - ((y1 + y2) - slope * (t1 + t2)) * 0.5f;
    return negative ? -amplitude : amplitude;
}
