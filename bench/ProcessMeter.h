#pragma once

#include <QtGlobal>

// What the kernel counts for this whole process (every thread): CPU time,
// context switches and resident memory; the memory also for another process
// of the same user, by its pid (0: this process).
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

// VmRSS and VmHWM of /proc/<pid>/status; -1 when not readable.
qint64 residentKibibytes(qint64 pid = 0);
qint64 peakResidentKibibytes(qint64 pid = 0);
// RssAnon of /proc/<pid>/status: the resident pages that are the process's
// own (heap, stacks), without the program's and libraries' file pages,
// which come in as code paths first run and can be dropped again by the
// kernel; -1 when not readable.
qint64 anonymousResidentKibibytes(qint64 pid = 0);
// Bytes handed out by malloc and not yet freed, over every arena
// (mallinfo2), of this process only; -1 without glibc 2.33.
qint64 heapInUseBytes();
// Hands the heap's free pages back to the kernel, so that pages an earlier
// benchmark touched and freed cannot hide a new peak; no-op without glibc.
void releaseFreeHeap();
// Sets VmHWM back to the present VmRSS (writes 5 to /proc/self/clear_refs);
// false where the kernel does not allow it.
bool resetPeakResident();

} // namespace ProcessMeter
