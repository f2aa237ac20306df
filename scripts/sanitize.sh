#!/usr/bin/env bash
# Builds everything with a sanitizer and runs every test under it; any report
# fails the run.
#   scripts/sanitize.sh address   AddressSanitizer with UndefinedBehaviorSanitizer
#   scripts/sanitize.sh thread    ThreadSanitizer
# Extra arguments go to ctest.
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:?usage: sanitize.sh address|thread [ctest arguments]}
shift

case "$kind" in
address)
    sanitizers="address;undefined"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # LeakSanitizer: what Qt keeps for the whole process on purpose.
    export LSAN_OPTIONS="suppressions=$SOURCE_DIR/scripts/sanitizers/lsan.supp:print_suppressions=0"
    ;;
thread)
    sanitizers="thread"
    # Debian's Qt is not built with ThreadSanitizer: its QMutex is a futex the
    # sanitizer cannot see, so what Qt's own code does under it (thread start
    # and finish, event posting, Qt Test's watchdog) looks racy. Interceptors
    # called from those uninstrumented libraries are therefore not checked;
    # the accesses compiled into our own code still are (the README says
    # what that leaves out).
    export TSAN_OPTIONS="ignore_noninstrumented_modules=1:halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$SOURCE_DIR/scripts/sanitizers/tsan.supp:print_suppressions=0"
    ;;
*)
    echo "unknown sanitizer: $kind" >&2
    exit 2
    ;;
esac

export BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build-$kind}
export CMAKE_ARGS="-DMS_SANITIZE=$sanitizers -DMS_WERROR=ON ${CMAKE_ARGS:-}"
"$SOURCE_DIR/scripts/setup.sh"
# scripts/sanitize.sh KIND --campaign [arguments]: the fault campaign under
# the sanitizer instead of the tests.
if [ "${1:-}" = "--campaign" ]; then
    shift
    exec "$BUILD_DIR/campaign/measurement-campaign" "$@"
fi
cd "$BUILD_DIR"
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
