#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace SimultaneousCalls {

// Runs call(index) on `threads` threads, index 0 to threads - 1, released
// together once all of them have started, so that their calls overlap as far
// as the scheduler allows. Returns each thread's result by index.
// Plain std::thread and std::mutex: ThreadSanitizer sees every hand-over
// between them, so what it reports is the code under test.
template <class Call>
auto run(int threads, Call call) -> std::vector<decltype(call(0))>
{
    std::vector<decltype(call(0))> results(static_cast<std::size_t>(threads));
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    std::vector<std::thread> workers;
    for (int index = 0; index < threads; ++index) {
        workers.emplace_back([&, index] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++started;
                allStarted.notify_all();
                allStarted.wait(lock, [&] { return started == threads; });
            }
            results[static_cast<std::size_t>(index)] = call(index);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return results;
}

// Whether eight threads calling instance() together for the first time, and a
// later call, all get the same object.
template <class Object>
bool createdOnce(Object* (*instance)())
{
    const std::vector<Object*> objects = run(8, [instance](int) { return instance(); });
    for (Object* object : objects) {
        if (object == nullptr || object != objects.front())
            return false;
    }
    return instance() == objects.front();
}

} // namespace SimultaneousCalls
