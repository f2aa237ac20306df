#!/usr/bin/env bash
# Builds everything and runs the fault campaign: tasks of every kind on the
# simulated instrument, each with a fault drawn from a seed, checked after
# each task. Arguments go to the program (--seed S, --tasks N, --seconds T,
# --from K, --verbose); none runs it for three minutes. A failure prints the
# seed and the task number and exits non-zero.
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}
"$SOURCE_DIR/scripts/setup.sh"
if [ $# -eq 0 ]; then
    set -- --seconds 180
fi
exec "$BUILD_DIR/campaign/measurement-campaign" "$@"
