#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root; only what is missing),
# then configures and builds into $BUILD_DIR (default: build/ in the checkout).
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}

PACKAGES=(cmake g++ make pkg-config
          qtbase5-dev libqt5serialbus5-dev libqt5serialbus5-plugins
          qttools5-dev qttools5-dev-tools)

install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

if [ "${SKIP_INSTALL:-0}" != "1" ]; then
    install_missing "${PACKAGES[@]}" ${EXTRA_PACKAGES:-}
fi

cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
