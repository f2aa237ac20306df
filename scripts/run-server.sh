#!/usr/bin/env bash
# Builds everything and starts the server. On a machine without the
# instrument's CAN bus it runs on the simulated instrument, standing on a
# simulated field that the arguments describe (--help lists them); pass
# "--can0" to start the real program, which always opens SocketCAN "can0".
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build}
"$SOURCE_DIR/scripts/setup.sh"
if [ "${1:-}" = "--can0" ] || [ ! -x "$BUILD_DIR/simulator/measurement-server-simulated" ]; then
    exec "$BUILD_DIR/src/measurement-server"
fi
exec "$BUILD_DIR/simulator/measurement-server-simulated" "$@"
