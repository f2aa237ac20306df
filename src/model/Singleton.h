#pragma once

#include <atomic>
#include <mutex>

namespace Singleton {

// Returns the object held in singletone, creating it with create() on first
// use. Two threads asking at once still get one object; it is never deleted.
template <class Object, class Create>
Object* instance(std::atomic<Object*>& singletone, Create create)
{
    Object* object = singletone.load(std::memory_order_acquire);
    if (object != nullptr)
        return object;
    // One mutex per kind of object.
    static std::mutex creation;
    const std::lock_guard<std::mutex> lock(creation);
    object = singletone.load(std::memory_order_relaxed);
    if (object == nullptr) {
        object = create();
        singletone.store(object, std::memory_order_release);
    }
    return object;
}

} // namespace Singleton
