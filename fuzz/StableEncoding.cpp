/*
 * Round trip in four steps: decoded is written to first, first is read into fresh, fresh is
 * written to second, and the two byte arrays must match.
 */
#include "StableEncoding.h"

#include "messages/TaskReport.h"

#include <cstdio>
#include <cstdlib>

void requireStableEncoding(TaskReport& decoded, TaskReport& fresh, void (*canonical)(TaskReport&))
{
    // Must precede the encoding, since first is also what fresh reads.
    if (canonical != nullptr)
        canonical(decoded);
    const QByteArray first = decoded.toByteArray();
    fresh.fromByteArray(first);
    if (canonical != nullptr)
        canonical(fresh);
    const QByteArray second = fresh.toByteArray();
    if (second == first && fresh.code() == decoded.code())
        return;
    std::fprintf(stderr, "unstable encoding of task code %d\nfirst:  %s\nsecond: %s\n", int(decoded.code()),
                 first.toHex(' ').constData(), second.toHex(' ').constData());
    std::abort();
}
