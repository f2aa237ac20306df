#!/usr/bin/env bash
# Builds everything (RelWithDebInfo) and runs the long run: a survey's mix of
# tasks on the simulated field in real time, with resident memory, threads
# and open descriptors printed over time and summarised after the warm-up.
# Arguments go to the program: --minutes M (default 30), --interval S,
# --warmup S, --seed N. It prints figures only; its exit status says whether
# every task was answered.
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}
export CMAKE_ARGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}"
"$SOURCE_DIR/scripts/setup.sh"
exec "$BUILD_DIR/campaign/measurement-soak" "$@"
