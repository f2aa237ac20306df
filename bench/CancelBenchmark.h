#pragma once

struct BenchOptions;

// 3. Round trip of a cancel over loopback.
void runCancelBenchmark(const BenchOptions& options);
