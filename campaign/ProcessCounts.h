#pragma once

#include <QtGlobal>

// What a process holds now, as the kernel lists it: its threads
// (/proc/<pid>/task) and its open file descriptors (/proc/<pid>/fd); -1
// where the listing cannot be read. A pid of 0 is this process.
namespace ProcessCounts {

int threads(qint64 pid = 0);
int openDescriptors(qint64 pid = 0);

} // namespace ProcessCounts
