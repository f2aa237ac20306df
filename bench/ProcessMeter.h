#pragma once

#include <QtGlobal>

// What the kernel counts for this whole process (every thread): CPU time,
// context switches and resident memory.
namespace ProcessMeter {

// CLOCK_PROCESS_CPUTIME_ID.
qint64 cpuNanoseconds();

struct Usage
{
    qint64 userMicroseconds = 0;
    qint64 systemMicroseconds = 0;
    qint64 voluntarySwitches = 0;
    qint64 involuntarySwitches = 0;
};
// getrusage(RUSAGE_SELF).
Usage usage();

// VmRSS and VmHWM of /proc/self/status; -1 when not readable.
qint64 residentKibibytes();
qint64 peakResidentKibibytes();
// Hands the heap's free pages back to the kernel, so that pages an earlier
// benchmark touched and freed cannot hide a new peak; no-op without glibc.
void releaseFreeHeap();
// Sets VmHWM back to the present VmRSS (writes 5 to /proc/self/clear_refs);
// false where the kernel does not allow it.
bool resetPeakResident();

} // namespace ProcessMeter
