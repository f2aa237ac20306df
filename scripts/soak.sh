#!/usr/bin/env bash
# Builds everything (RelWithDebInfo), the simulated server program among it,
# and runs the long run: measurement-soak starts measurement-server-simulated
# of that build as a child process, sends it tasks of every kind over the
# task channel (with refused, failing and cancelled ones) and prints the
# child's resident memory, threads and open descriptors over time, summarised
# after the warm-up; the child is stopped at the end, on a failure and on
# Ctrl-C. Arguments go to measurement-soak: --minutes M (default 60),
# --interval S, --warmup S, --seed N, and after -- the server program's own
# options. The server listens on ports 19818 and 22539: both must be free.
# It prints figures only; its exit status says whether every task was
# answered.
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}
export CMAKE_ARGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}"
"$SOURCE_DIR/scripts/setup.sh"
# The soak runs the server from its own build folder.
cmake --build "$BUILD_DIR" --target measurement-server-simulated measurement-soak
exec "$BUILD_DIR/campaign/measurement-soak" "$@"
