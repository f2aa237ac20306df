#pragma once

struct BenchOptions;

// 2b. 64 MiB without a delimiter through the real server over loopback.
void runFloodBenchmark(const BenchOptions& options);
