#pragma once

#include <QtGlobal>

#include <functional>

// The order in which the switch walks visit the adjacent relay pairs: in
// every cycle, counted from 1, forward over (a, a + 1) for a = 0 up to 32,
// then backward over (h - 1, h) for h = 33 down to 1, so that each pair is
// visited twice a cycle. Knows nothing of the bus.
namespace RelayPairWalk {

// One pair, lower relay first; false ends the walk.
using Step = std::function<bool(quint16 cycle, bool forward, quint8 lower, quint8 upper)>;

// Every pair of every cycle up to and with `cycles`; false when a step ended
// the walk.
bool walk(quint16 cycles, const Step& step);

} // namespace RelayPairWalk
