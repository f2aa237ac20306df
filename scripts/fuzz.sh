#!/usr/bin/env bash
# Builds the fuzz targets of the task-channel decoders with clang, replays
# each target's committed seeds once, then runs it for a bounded time on a
# copy of its seed corpus (Debian 12; installs what is missing, as root or
# through sudo).
#
#   BUILD_DIR     build directory (default: build-fuzz/ in the checkout)
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_TARGETS  targets to run (default: all three)
#
# Fails when a seed does not replay cleanly, and when any target crashes,
# leaks, exceeds the per-input time-out or allocates beyond the memory limits;
# the input that did it is kept under $BUILD_DIR/fuzz-artifacts/ and the log
# under $BUILD_DIR/fuzz-logs/. The replay's output is printed.
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$SOURCE_DIR/build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_TARGETS=${FUZZ_TARGETS:-fuzz_channel fuzz_taskbodies fuzz_reportbodies}

# One allocation beyond what a 1 MiB frame can justify is a finding, so is a
# process that grows without bound; one input may take 10 s at most.
FUZZ_OPTIONS=(-malloc_limit_mb=64 -rss_limit_mb=512 -timeout=10 -print_final_stats=1)

PACKAGES=(cmake make pkg-config clang libclang-rt-14-dev llvm
          qtbase5-dev libqt5serialbus5-dev qttools5-dev qttools5-dev-tools)

# shellcheck source=lib/packages.sh
source "$SOURCE_DIR/scripts/lib/packages.sh"

# "#N DONE ..." gives the executions only on a clean end; the final stats
# are printed on every end.
stat_value() {
    local name=$1 log=$2
    sed -n "s/^stat::$name: *\([0-9]*\).*/\1/p" "$log" | tail -n 1
}

install_missing "${PACKAGES[@]}"

cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G "Unix Makefiles" \
      -DCMAKE_CXX_COMPILER=clang++ -DMS_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
# shellcheck disable=SC2086 # the target list is meant to split
cmake --build "$BUILD_DIR" -j"$(nproc)" --target $FUZZ_TARGETS

# A smaller quarantine of freed memory keeps the process well below the RSS
# limit on long runs; recent frees are still caught when used again.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$BUILD_DIR/fuzz-corpus" "$BUILD_DIR/fuzz-artifacts" "$BUILD_DIR/fuzz-logs"

# Every committed seed once: given as files, libFuzzer runs each once and
# names it, so that a decoder change that breaks on a known input shows which.
# A failure here ends the run before any fuzzing.
replay_failed=()
for target in $FUZZ_TARGETS; do
    seeds=("$SOURCE_DIR/fuzz/corpus/$target"/*)
    echo "Replaying the ${#seeds[@]} seeds of $target"
    if ! "$BUILD_DIR/fuzz/$target" "${FUZZ_OPTIONS[@]}" \
            -artifact_prefix="$BUILD_DIR/fuzz-artifacts/$target-replay-" "${seeds[@]}" 2>&1; then
        replay_failed+=("$target")
    fi
done
if [ ${#replay_failed[@]} -gt 0 ]; then
    echo "Seeds that do not replay cleanly in: ${replay_failed[*]}" >&2
    exit 1
fi

failed=()
summaries=()
for target in $FUZZ_TARGETS; do
    corpus=$BUILD_DIR/fuzz-corpus/$target
    log=$BUILD_DIR/fuzz-logs/$target.log
    rm -rf "$corpus"
    cp -r "$SOURCE_DIR/fuzz/corpus/$target" "$corpus"
    rm -f "$BUILD_DIR/fuzz-artifacts/$target-"*

    echo "Fuzzing $target for $FUZZ_SECONDS s"
    status=0
    "$BUILD_DIR/fuzz/$target" "${FUZZ_OPTIONS[@]}" -max_total_time="$FUZZ_SECONDS" \
        -artifact_prefix="$BUILD_DIR/fuzz-artifacts/$target-" "$corpus" >"$log" 2>&1 || status=$?

    executions=$(stat_value number_of_executed_units "$log")
    files=$(find "$corpus" -type f | wc -l)
    bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }')
    if [ "$status" -eq 0 ]; then
        verdict="ok"
    else
        # The targets' own complaint comes first, then the sanitizer's.
        finding=$(grep -m 1 -E '^fuzz_[a-z]+: |^unstable encoding|runtime error: |^==[0-9]+== ?ERROR: ' "$log" || true)
        verdict="FAILED (exit $status): ${finding:-see $log}"
        failed+=("$target")
    fi
    summaries+=("$target: ${executions:-0} executions, corpus $files files ($bytes bytes), $verdict")

    if [ "$status" -ne 0 ]; then
        echo "---- last lines of $log"
        tail -n 40 "$log"
        echo "---- inputs kept:"
        ls "$BUILD_DIR/fuzz-artifacts/$target-"* 2>/dev/null || echo "(none)"
    fi
done

printf '%s\n' "${summaries[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
