#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to ctest.
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}
"$SOURCE_DIR/scripts/setup.sh"
cd "$BUILD_DIR"
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
