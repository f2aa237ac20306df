#pragma once

struct BenchOptions;

// 2a. Task-channel decode rate for a large input of many valid frames.
void runDecodeBenchmark(const BenchOptions& options);
