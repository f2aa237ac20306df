#!/usr/bin/env bash
# Builds the server and starts it. On a machine without the instrument's CAN
# bus it runs on the simulated instrument, standing on a simulated field that
# the arguments describe (--help lists them); pass "--can0" to start the real
# program, which always opens SocketCAN "can0".
#
# Only the program to start is built, and the build says nothing unless it
# compiles something or fails, so that the first lines shown are the
# server's own.
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}

# shellcheck source=lib/packages.sh
source "$SOURCE_DIR/scripts/lib/packages.sh"

if [ "${1:-}" = "--can0" ]; then
    shift
    target=measurement-server
    program=$BUILD_DIR/src/measurement-server
else
    target=measurement-server-simulated
    program=$BUILD_DIR/simulator/measurement-server-simulated
fi

if [ "${SKIP_INSTALL:-0}" != "1" ]; then
    install_missing "${BUILD_PACKAGES[@]}"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    if ! cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" ${CMAKE_ARGS:-} >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
fi
# Compiler and linker steps are shown as they come, with their warnings;
# the whole log only when the build fails.
status=0
cmake --build "$BUILD_DIR" --target "$target" -j"$(nproc)" 2>&1 | tee "$log" \
    | { grep --line-buffered -E '(Building|Linking) |warning:' >&2 || true; } || status=$?
if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    exit "$status"
fi
rm -f "$log"
trap - EXIT
if [ "$target" = measurement-server ]; then
    exec "$program" # It takes no options.
fi
exec "$program" "$@"
