#!/usr/bin/env bash
# Runs every fuzz script (tools/fuzz-*.sh) for a short time each, one after the other; CI runs it
# with a few seconds per target. Usage: tools/fuzz-all.sh [SECONDS] (default 10). Fails when any
# target finds a crash.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-10}
failed=()
for script in "$here"/fuzz-*.sh; do
    name=$(basename "$script" .sh)
    [ "$name" = fuzz-all ] && continue
    echo "== $name ($seconds s a target)"
    if ! bash "$script" "$seconds" >"${TMPDIR:-/tmp}/qel-$name-$$.log" 2>&1; then
        tail -n 40 "${TMPDIR:-/tmp}/qel-$name-$$.log"
        failed+=("$name")
    fi
    grep -h 'stat::number_of_executed_units' "${TMPDIR:-/tmp}/qel-$name-$$.log" | sed "s/^/   /"
    rm -f "${TMPDIR:-/tmp}/qel-$name-$$.log"
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzzing found faults: ${failed[*]}"
    exit 1
fi
echo "every fuzz target ran ${seconds} s without a fault"
