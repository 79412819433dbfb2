#!/usr/bin/env bash
# Runs the same headless bot matches with the g++ release build and the clang sanitizer build and
# compares their printed Hash lines. Usage: tools/determinism-check.sh [SEEDS] (default 20); each
# seed plays a four-bot and an eight-bot match, in parallel over the machine's cores.
# Builds what is missing first (build/release and build/sanitize, as `make` does); RELEASE_DIR and
# SANITIZE_DIR name other build folders.
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-20}
rel_dir=${RELEASE_DIR:-build/release}
san_dir=${SANITIZE_DIR:-build/sanitize}
[ -x "$rel_dir/tools/qelsim/qelsim" ] || make build >/dev/null
[ -x "$san_dir/tools/qelsim/qelsim" ] || make build-sanitize >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One match with both builds: "ok", or what went wrong.
one() {
  local seed=$1 n=$2 tag="seed$1-$2"
  local seats
  seats=$(seq 1 "$n")
  "$rel_dir/tools/qelsim/qelsim" run --seats $seats --seed "$seed" --data "$rel_dir/data" > "$out/$tag.rel" 2>&1 ||
    { echo "release run failed: $tag"; return; }
  "$san_dir/tools/qelsim/qelsim" run --seats $seats --seed "$seed" --data "$san_dir/data" > "$out/$tag.san" 2>&1 ||
    { echo "sanitize run failed: $tag"; return; }
  if [ "$(grep -c '^hash ' "$out/$tag.rel")" -eq 0 ]; then echo "no hash lines: $tag"; return; fi
  if ! cmp -s <(grep '^hash ' "$out/$tag.rel") <(grep '^hash ' "$out/$tag.san"); then
    echo "hashes differ between builds: $tag"; return
  fi
  echo "ok $tag"
}
export -f one
export rel_dir san_dir out

results=$(for seed in $(seq 1 "$seeds"); do echo "$seed 8"; echo "$seed 4"; done |
  xargs -P "$(nproc)" -n 2 bash -c 'one "$0" "$1"')
bad=$(echo "$results" | grep -v '^ok ' || true)
if [ -n "$bad" ]; then
  echo "$bad"
  echo "determinism check: FAILED"
  exit 1
fi
echo "determinism check: $seeds seeds x (4 and 8 bots), g++ release and clang sanitizer builds print the same hashes"
