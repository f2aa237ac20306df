#pragma once

struct BenchOptions;

// 1. One CAN transaction of a task thread through the whole path.
void runTransactionBenchmark(const BenchOptions& options);
