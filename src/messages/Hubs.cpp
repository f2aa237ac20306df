/*
 * Keeps one process-wide hub count, readable and settable from different threads.
 */
#include "messages/Hubs.h"

#include "model/Singleton.h"

std::atomic<Hubs*> Hubs::m_singletone{nullptr};

Hubs* Hubs::instance()
{
    // The lambda runs the private constructor, which a helper outside the class could not call.
    return Singleton::instance(m_singletone, [] { return new Hubs; });
}

Hubs::Hubs()
    : m_hubs(1)
{
}

quint8 Hubs::hubs() const
{
    return m_hubs.load();
}

void Hubs::setHubs(quint8 hubs)
{
    m_hubs.store(hubs);
}

bool Hubs::extended() const
{
    // Zero also counts as extended; just the starting value 1 gives false.
    return hubs() != 1;
}
