#pragma once

// When the samples of a burst reach the bus.
enum class SamplePacing {
    // The whole burst at once, on the next turn of the event loop: nothing to
    // wait for, so no test races a clock.
    AllAtOnce,
    // One sample per period of the receiver's rate (20 ms, 16.667 ms, 2 ms).
    AtRate
};
