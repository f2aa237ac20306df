#!/usr/bin/env bash
# Builds everything (RelWithDebInfo) and runs the benchmarks on the simulated
# instrument. Arguments go to the benchmark program: --quick for a smoke run
# of a few seconds, none for the full run. The program only prints figures;
# its exit status, which this script ends with, says whether every benchmark
# could be measured and had its tasks answered, never how fast anything was.
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}
# Timings of another build type would say little about the program.
export CMAKE_ARGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}"
"$SOURCE_DIR/scripts/setup.sh"
exec "$BUILD_DIR/bench/measurement-benchmarks" "$@"
