/*
 * Gets the shared object through Singleton::instance; reading and setting the flag lock the same
 * mutex, so threads do not race on it.
 */
#include "bus/ShortCircuit.h"

#include "model/Singleton.h"

std::atomic<ShortCircuit*> ShortCircuit::m_singletone{nullptr};

ShortCircuit* ShortCircuit::instance()
{
    return Singleton::instance(m_singletone, [] { return new ShortCircuit; });
}

bool ShortCircuit::shortCircuit()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_shortCircuit;
}

void ShortCircuit::setShortCircuit(bool shortCircuit)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_shortCircuit = shortCircuit;
}
