/*
 * Keeps one calibration factor per hardware identifier for the whole process. Clearing and
 * refilling are separate locked steps, so a lookup between them can find no factor, and callers
 * must check the result.
 */
#include "model/Factors.h"

#include "model/Singleton.h"

std::atomic<Factors*> Factors::m_singletone{nullptr};

Factors* Factors::instance()
{
    return Singleton::instance(m_singletone, [] { return new Factors; });
}

void Factors::clearHardwareIdentifiersFactors()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_factors.clear();
}

void Factors::addHardwareIdentifierFactor(quint8 hardwareIdentifier, float factor)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_factors.insert(hardwareIdentifier, factor);
}

bool Factors::hardwareIdentifierFactor(quint8 hardwareIdentifier, float& factor) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_factors.constFind(hardwareIdentifier);
    if (found == m_factors.constEnd())
        return false;
    // Copied out while the lock is held, so the caller keeps no reference into the map.
    factor = found.value();
    return true;
}
