#pragma once

// What this process holds now, as the kernel lists it: its threads
// (/proc/self/task) and its open file descriptors (/proc/self/fd); -1 where
// the listing cannot be read.
namespace ProcessCounts {

int threads();
int openDescriptors();

} // namespace ProcessCounts
