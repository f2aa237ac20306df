/*
 * Reads resource counters from three sources: the POSIX clock and getrusage for time and switches,
 * /proc for resident memory, and glibc for the heap. The resident-memory functions share one
 * parser and differ only in the field they look up. Nothing is kept between calls, so a caller
 * measures an interval by subtracting two readings.
 */
#include "ProcessMeter.h"

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <time.h>

namespace {

// The field is passed with its colon, because it is matched as a line prefix and its length is cut
// off before the number.
qint64 statusKibibytes(qint64 pid, const QByteArray& field)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The file's size reads as 0, so it is read line by line.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith(field))
            continue;
        // "VmHWM:	    2140 kB"
        const QByteArray value = line.mid(field.size()).trimmed();
        bool ok = false;
        // The line above leaves "2140 kB", of which the part before the space gives 2140; text
        // that is no number ends as -1, not 0.
        const qint64 kibibytes = value.left(value.indexOf(' ')).toLongLong(&ok);
        return ok ? kibibytes : -1;
    }
    // Reached when no line starts with the field, as for a kernel thread, whose status has no Vm
    // lines.
    return -1;
}

qint64 microseconds(const timeval& time)
{
    // Widened before multiplying, so the product is formed in 64 bits: 1 s and 250000 µs give
    // 1250000.
    return qint64(time.tv_sec) * 1000000 + qint64(time.tv_usec);
}

} // namespace

namespace ProcessMeter {

qint64 cpuNanoseconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_nsec);
}

Usage usage()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    Usage result;
    result.userMicroseconds = microseconds(self.ru_utime);
    result.systemMicroseconds = microseconds(self.ru_stime);
    result.voluntarySwitches = self.ru_nvcsw;
    result.involuntarySwitches = self.ru_nivcsw;
    return result;
}

qint64 residentKibibytes(qint64 pid)
{
    return statusKibibytes(pid, QByteArrayLiteral("VmRSS:"));
}

qint64 peakResidentKibibytes(qint64 pid)
{
    return statusKibibytes(pid, QByteArrayLiteral("VmHWM:"));
}

qint64 anonymousResidentKibibytes(qint64 pid)
{
    return statusKibibytes(pid, QByteArrayLiteral("RssAnon:"));
}

qint64 heapInUseBytes()
{
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
    const struct mallinfo2 heap = mallinfo2();
    // Small blocks from the arenas and large ones mapped on their own.
    return qint64(heap.uordblks) + qint64(heap.hblkhd);
#else
    return -1;
#endif
}

void releaseFreeHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly))
        return false;
    return clearRefs.write("5") == 1;
}

} // namespace ProcessMeter
