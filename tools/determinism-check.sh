#!/usr/bin/env bash
# Runs the same headless matches with the g++ release build and the clang sanitizer build and
# compares their printed Hash lines. Usage: tools/determinism-check.sh [SEEDS] (default 20).
# Builds what is missing first (build/release and build/sanitize, as `make` does).
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-20}
release=build/release/tools/qelsim/qelsim
sanitize=build/sanitize/tools/qelsim/qelsim
[ -x "$release" ] || make build >/dev/null
[ -x "$sanitize" ] || make build-sanitize >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
for seed in $(seq 1 "$seeds"); do
  for seats in "1 2 3 4" "1 2 3 4 5 6 7 8"; do
    tag="seed$seed-$(echo "$seats" | wc -w)"
    "$release" run --seats $seats --seed "$seed" --data build/release/data > "$out/$tag.rel" || { echo "release run failed: $tag"; fail=1; }
    ASAN_OPTIONS=detect_leaks=0 "$sanitize" run --seats $seats --seed "$seed" --data build/sanitize/data > "$out/$tag.san" || { echo "sanitize run failed: $tag"; fail=1; }
    if ! diff <(grep '^hash ' "$out/$tag.rel") <(grep '^hash ' "$out/$tag.san") > /dev/null; then
      echo "hashes differ between builds: $tag"; fail=1
    elif [ "$(grep -c '^hash ' "$out/$tag.rel")" -eq 0 ]; then
      echo "no hash lines: $tag"; fail=1
    fi
  done
done
if [ "$fail" -ne 0 ]; then echo "determinism check: FAILED"; exit 1; fi
echo "determinism check: $seeds seeds x (4 and 8 seats), g++ release and clang sanitizer agree"
