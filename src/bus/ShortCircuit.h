#pragma once

#include <atomic>
#include <mutex>

// Whether the transmitter was last set to the test-pulse index. Written by
// task threads, read by the fault detector on the main thread to tell a short
// circuit from too high an output power.
class ShortCircuit
{
public:
    static ShortCircuit* instance();

    bool shortCircuit();
    void setShortCircuit(bool shortCircuit);

private:
    ShortCircuit() = default;
    ShortCircuit(const ShortCircuit&) = delete;
    ShortCircuit& operator=(const ShortCircuit&) = delete;

    static std::atomic<ShortCircuit*> m_singletone;

    std::mutex m_mutex;
    // Before any set the transmitter is assumed at the test-pulse index.
    bool m_shortCircuit = true;
};
