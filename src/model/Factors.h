#pragma once

#include <QMap>
#include <QtGlobal>

#include <atomic>
#include <mutex>

// Calibration factor of each receiver, by hardware identifier. The
// initialisation refills the map while a disposed task thread may still
// convert samples, so every operation holds the mutex.
class Factors
{
public:
    static Factors* instance();

    void clearHardwareIdentifiersFactors();
    // Replaces a factor already held for the identifier.
    void addHardwareIdentifierFactor(quint8 hardwareIdentifier, float factor);
    // False, with factor untouched, when the identifier has none.
    bool hardwareIdentifierFactor(quint8 hardwareIdentifier, float& factor) const;

private:
    Factors() = default;
    Factors(const Factors&) = delete;
    Factors& operator=(const Factors&) = delete;

    static std::atomic<Factors*> m_singletone;

    mutable std::mutex m_mutex;
    QMap<unsigned char, float> m_factors;
};
