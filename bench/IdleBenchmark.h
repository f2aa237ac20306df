#pragma once

struct BenchOptions;

// 4. CPU time of the idle server with both channels connected.
void runIdleBenchmark(const BenchOptions& options);
