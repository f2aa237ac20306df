#!/usr/bin/env bash
# Cross build for the controller (32-bit ARM, Debian armhf), then every test
# under user-mode QEMU. Debian 12 amd64, as root; installs only what is missing.
#
#   scripts/build-armhf.sh [BUILD_DIR] [CTEST_ARGS...]
#
# BUILD_DIR defaults to $ARMHF_BUILD_DIR, else build-armhf/ in the checkout.
# Other arguments go to ctest (e.g. -R messages). Environment: SKIP_INSTALL=1
# skips the package check, CMAKE_ARGS adds configure options, SKIP_TESTS=1
# stops after the build.
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${ARMHF_BUILD_DIR:-$SOURCE_DIR/build-armhf}
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    BUILD_DIR=$1
    shift
fi

# Tests left out under emulation, each with its reason (ctest -E regex).
# None yet.
EXCLUDED_TESTS=()

# Host side: the cross compiler, CMake, Qt's code generators (moc, rcc,
# lrelease run on the host) and the emulator. Target side: the armhf Qt
# libraries, headers and CMake packages, with the CAN bus plugins.
HOST_PACKAGES=(crossbuild-essential-armhf cmake make pkg-config file
               qtbase5-dev-tools qttools5-dev-tools)
TARGET_PACKAGES=(qtbase5-dev:armhf libqt5serialbus5-dev:armhf
                 libqt5serialbus5-plugins:armhf qttools5-dev:armhf)

# shellcheck source=lib/packages.sh
source "$SOURCE_DIR/scripts/lib/packages.sh"

install_cross_packages() {
    local need_update=0 missing=() package
    if ! dpkg --print-foreign-architectures | grep -qx armhf; then
        dpkg --add-architecture armhf
        need_update=1
    fi
    for package in "${HOST_PACKAGES[@]}" "${TARGET_PACKAGES[@]}"; do
        is_installed_natively "$package" || missing+=("$package")
    done
    # Either QEMU flavour will do; the dynamic one is the smaller download.
    if ! command -v qemu-arm >/dev/null && ! command -v qemu-arm-static >/dev/null; then
        missing+=(qemu-user)
    fi
    [ ${#missing[@]} -gt 0 ] || return 0

    echo "Installing: ${missing[*]}"
    compgen -G "/var/lib/apt/lists/*_binary-armhf_Packages*" >/dev/null || need_update=1
    [ "$need_update" -eq 0 ] || apt-get update -qq
    local install=(env DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes apt-get install -y -qq
                   --no-install-recommends "${missing[@]}")
    # Package lists that are old enough to name removed versions fail the
    # download: refresh them once and try again.
    if ! "${install[@]}" >/dev/null; then
        apt-get update -qq
        "${install[@]}" >/dev/null
    fi
}

seconds_since() {
    echo $(( $(date +%s) - $1 ))
}

started=$(date +%s)
if [ "${SKIP_INSTALL:-0}" != "1" ]; then
    install_cross_packages
fi
install_time=$(seconds_since "$started")

started=$(date +%s)
# A warning fails the build: the cross compiler sees a 32-bit size_t and an
# unsigned char that the host build never shows.
# shellcheck disable=SC2086 # CMAKE_ARGS holds several options
cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G "Unix Makefiles" \
      -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/armhf-toolchain.cmake" \
      -DMS_WERROR=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
build_time=$(seconds_since "$started")

binary=$BUILD_DIR/src/measurement-server
description=$(file -b "$binary")
flags=$(readelf -h "$binary" | sed -n 's/^ *Flags: *//p')
case "$description" in
    *"ELF 32-bit LSB"*"ARM, EABI5"*"ld-linux-armhf.so.3"*) ;;
    *) echo "$binary is not a 32-bit ARM EABI5 hard-float program: $description" >&2; exit 1 ;;
esac
case "$flags" in
    *"hard-float ABI"*) ;;
    *) echo "$binary is not built for the hard-float ABI: $flags" >&2; exit 1 ;;
esac
echo "$binary: $description"

if [ "${SKIP_TESTS:-0}" = "1" ]; then
    echo "armhf: install ${install_time} s, build ${build_time} s"
    exit 0
fi

# The armhf Qt finds its plugins (the socketcan CAN bus plugin) under
# /usr/lib/arm-linux-gnueabihf/qt5/plugins by itself; a host plugin path
# would offer it x86-64 plugins instead.
unset QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH QEMU_LD_PREFIX
# On a crash Qt Test would attach the host's gdb to QEMU, whose stack says
# nothing about the test; QEMU itself would leave a core file per crash.
export QTEST_DISABLE_STACK_DUMP=1
ulimit -c 0
exclude=()
if [ ${#EXCLUDED_TESTS[@]} -gt 0 ]; then
    exclude=(-E "$(IFS='|'; echo "${EXCLUDED_TESTS[*]}")")
fi

started=$(date +%s)
status=0
# Every test sets its own time-out; --timeout covers one that does not.
(cd "$BUILD_DIR" && ctest --output-on-failure --no-tests=error --timeout 300 -j"$(nproc)" "${exclude[@]}" "$@") || status=$?
test_time=$(seconds_since "$started")
echo "armhf: install ${install_time} s, build ${build_time} s, tests ${test_time} s"
exit "$status"
