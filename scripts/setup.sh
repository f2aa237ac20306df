#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root; only what is missing),
# then configures and builds into $BUILD_DIR (default: build/ in the checkout).
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}

# shellcheck source=lib/packages.sh
source "$SOURCE_DIR/scripts/lib/packages.sh"

if [ "${SKIP_INSTALL:-0}" != "1" ]; then
    install_missing "${BUILD_PACKAGES[@]}" ${EXTRA_PACKAGES:-}
fi

cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
