#pragma once

// What the command line asks for.
struct BenchOptions
{
    // A smoke run of a few seconds in all (CI): fewer samples, a short idle
    // window, smaller inputs.
    bool quick = false;
};
