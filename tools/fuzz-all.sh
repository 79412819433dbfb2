#!/usr/bin/env bash
# Runs every fuzz script (tools/fuzz-*.sh) for a short time each; CI runs it with a few seconds per
# target. Usage: tools/fuzz-all.sh [SECONDS] (default 10). Every target is built first in one
# build call, then the targets run side by side (FUZZ_JOBS at a time, default the machine's cores,
# at most 8: each may take up to 1 GB). Fails when any target finds a crash. For a long run toward
# a run count: QEL_FUZZ_RUNS=1000000 FUZZ_JOBS=4 tools/fuzz-all.sh 900 (a target stops at either).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-10}
build=${QEL_FUZZ_BUILD:-$root/build/sanitize}
jobs=${FUZZ_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

scripts=()
targets=()
for script in "$here"/fuzz-*.sh; do
    name=$(basename "$script" .sh)
    [ "$name" = fuzz-all ] && continue
    scripts+=("$script")
    targets+=("$(sed -n 's/^TARGET=//p' "$script")")
done

# The build folder and every target, once (the scripts then skip their own build step).
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_BENCH=OFF -DQEL_FUZZ=ON \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null || exit 1
elif ! grep -q '^QEL_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -B "$build" -DQEL_FUZZ=ON >/dev/null || exit 1
fi
cmake --build "$build" --target "${targets[@]}" >"$logs/build.log" 2>&1 || { tail -n 40 "$logs/build.log"; exit 1; }

# One script: its log, and a line "ok" or "failed" in <name>.status.
run_one() {
    local script=$1 name
    name=$(basename "$script" .sh)
    if QEL_FUZZ_BUILT=1 QEL_FUZZ_BUILD="$build" bash "$script" "$seconds" >"$logs/$name.log" 2>&1; then
        echo ok >"$logs/$name.status"
    else
        echo failed >"$logs/$name.status"
    fi
}
export -f run_one
export logs seconds build
printf '%s\n' "${scripts[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

failed=()
for script in "${scripts[@]}"; do
    name=$(basename "$script" .sh)
    echo "== $name ($seconds s)"
    if [ "$(cat "$logs/$name.status" 2>/dev/null)" != ok ]; then
        tail -n 40 "$logs/$name.log"
        failed+=("$name")
    fi
    grep -h 'stat::number_of_executed_units' "$logs/$name.log" | sed "s/^/   /"
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzzing found faults: ${failed[*]}"
    exit 1
fi
echo "every fuzz target ran ${seconds} s without a fault"
