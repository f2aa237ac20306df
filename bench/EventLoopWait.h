#pragma once

#include <functional>

namespace EventLoopWait {

// Runs the event loop, looking at the condition every millisecond, until it
// holds or the time-out (ms) has passed; returns the condition.
bool until(const std::function<bool()>& condition, int timeout);

// Runs the event loop for the time (ms), whatever happens meanwhile.
void forMilliseconds(int milliseconds);

} // namespace EventLoopWait
