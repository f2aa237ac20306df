#pragma once

struct BenchOptions;

// 5. A resistivity imaging measurement on the real-time field, against the
// time its waits and bursts take by themselves.
void runEriBenchmark(const BenchOptions& options);
