#!/usr/bin/env bash
# qelwatch's command line: refusals of bad arguments, and a short offscreen watch cut by the tick
# limit (exit 1) that still writes its pictures every N ticks.
# Usage: qelwatch_cli_test.sh QELWATCH WORKDIR
set -u
qelwatch=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
failures=0

# expect STATUS ARGS...: runs qelwatch and compares the exit status.
expect() {
    local status=$1
    shift
    "$qelwatch" "$@" >"$work/stdout" 2>"$work/stderr"
    local rc=$?
    if [[ $rc -ne $status ]]; then
        echo "FAIL: qelwatch $* exited $rc, expected $status: $(cat "$work/stderr")"
        failures=$((failures + 1))
    fi
}

# stderr of the last run must mention the text.
mentions() {
    if ! grep -qF -- "$1" "$work/stderr"; then
        echo "FAIL: the message \"$(cat "$work/stderr")\" does not mention \"$1\""
        failures=$((failures + 1))
    fi
}

expect 0 --help
grep -q -- '--shots DIR' "$work/stdout" || { echo "FAIL: --help does not show the usage"; failures=$((failures + 1)); }
expect 2
mentions "--seats"
expect 2 --seats a b --every 10
mentions "--shots"
expect 2 --seats a b --max-ticks 0
expect 2 --seats 1 2 3 4 5 6 7 8 9
mentions "at most 8"
expect 2 --seats a --frobnicate
mentions "frobnicate"
expect 1 --seats w1 w2 --offscreen --shots "$work/shots" --every 60 --max-ticks 130
mentions "tick limit"
shots=$(find "$work/shots" -name 'tick_*.png' -size +1k | wc -l)
if [[ $shots -ne 2 ]]; then
    echo "FAIL: qelwatch wrote $shots pictures in 130 ticks, every 60, expected 2"
    failures=$((failures + 1))
fi

if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "qelwatch command line: all checks passed"
