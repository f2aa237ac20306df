#pragma once

#include <QtGlobal>

#include <atomic>

// Number of hubs in use on the line, the main unit included. Atomic, since
// task threads read it while another thread may set it.
class Hubs
{
public:
    static Hubs* instance();

    quint8 hubs() const;
    void setHubs(quint8 hubs);
    // Whether electrodes must be shown with their hub.
    bool extended() const;

private:
    Hubs();
    Hubs(const Hubs&) = delete;
    Hubs& operator=(const Hubs&) = delete;

    static std::atomic<Hubs*> m_singletone;

    std::atomic<quint8> m_hubs;
};
