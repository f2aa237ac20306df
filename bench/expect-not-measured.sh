#!/bin/sh
# expect-not-measured.sh [EMULATOR...] measurement-benchmarks
#
# Runs the benchmarks without their servers and passes only when the run
# fails as it must: exit status 1, and standard error naming every benchmark
# that needs a server but not the decode benchmark, which needs none.
[ $# -gt 0 ] || { echo "usage: expect-not-measured.sh [EMULATOR...] measurement-benchmarks" >&2; exit 2; }
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
"$@" --quick --without-server 2>"$errors" || status=$?
echo "---- standard error:"
cat "$errors"

faults=0
fault() {
    echo "FAULT: $1"
    faults=1
}
[ "$status" -eq 1 ] || fault "exit status $status, not 1"
for heading in "1. One CAN transaction" "2b. 64 MiB arriving" "3. Cancel round trip" "4. CPU time of the idle" \
               "5. Resistivity imaging"; do
    grep -qF "measurement-benchmarks: $heading" "$errors" || fault "standard error does not name \"$heading\""
done
grep -qF "measurement-benchmarks: not measured in full: 1. One CAN transaction" "$errors" \
    || fault "no closing line listing the benchmarks not measured"
! grep -qF "measurement-benchmarks: 2a." "$errors" \
    || fault "standard error names the decode benchmark, which needs no server"
exit "$faults"
