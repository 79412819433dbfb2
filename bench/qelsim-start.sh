#!/usr/bin/env bash
# How long `qelsim run` takes to start: the wall time of a one-tick run (the program loads, links,
# reads the game data, plays one tick and exits), and its peak resident memory. Two builds are run
# in turn, so that both see the same load; medians of N runs each, and the ratio.
# Usage: bench/qelsim-start.sh QELSIM_BEFORE QELSIM_AFTER [N]   (N default 40)
set -uo pipefail
before=$1
after=$2
runs=${3:-40}

once() {  # once BINARY: prints the wall time of one run in microseconds
    local start=$EPOCHREALTIME
    "$1" run --seats 1 --max-ticks 1 > /dev/null 2>&1
    local end=$EPOCHREALTIME
    echo $(( ${end/./} - ${start/./} ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_kb() { /usr/bin/time -f %M "$1" run --seats 1 --max-ticks 1 2>&1 > /dev/null | tail -1; }

for bin in "$before" "$after"; do  # a run that fails to start (no game data) would time nothing
    out=$("$bin" run --seats 1 --max-ticks 1 2>&1)
    if [[ $out != *"did not end within 1 ticks"* ]]; then
        echo "$bin: the one-tick run did not play (game data? try QEL_DATA_DIR)" >&2
        exit 2
    fi
done
b=() a=()
for _ in $(seq 1 "$runs"); do
    b+=("$(once "$before")")
    a+=("$(once "$after")")
done
mb=$(printf '%s\n' "${b[@]}" | median)
ma=$(printf '%s\n' "${a[@]}" | median)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v b="$mb" -v a="$ma" -v pb="$(peak_kb "$before")" -v pa="$(peak_kb "$after")" \
    -v lb="$(ldd "$before" | wc -l)" -v la="$(ldd "$after" | wc -l)" 'BEGIN {
    printf "before: %.2f ms, %s KB peak, %s shared libraries\n", b / 1000, pb, lb
    printf "after:  %.2f ms, %s KB peak, %s shared libraries\n", a / 1000, pa, la
    printf "ratio:  %.1fx faster start\n", b / a
}'
