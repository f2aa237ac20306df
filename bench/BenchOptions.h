#pragma once

// What the command line asks for.
struct BenchOptions
{
    // A smoke run of a few seconds in all (CI): fewer samples, a short idle
    // window, smaller inputs.
    bool quick = false;
    // No benchmark's server is started, so that each benchmark that needs one
    // cannot be measured: shows that the exit status says so.
    bool withoutServer = false;
};
