#!/usr/bin/env bash
# Plays headless bot matches over a range of seeds and prints, per seed, the round of the end and
# the winner, then the spread of round counts and how often each seat won.
# Usage: tools/match-stats.sh [SEATS] [SEEDS] [QELSIM]   (defaults 8, 20, build/release's qelsim)
set -euo pipefail
cd "$(dirname "$0")/.."
seats=${1:-8}
seeds=${2:-20}
qelsim=${3:-build/release/tools/qelsim/qelsim}
rounds=()
declare -A wins
for seed in $(seq 1 "$seeds"); do
  out=$("$qelsim" run --seats $(seq 1 "$seats") --seed "$seed") || { echo "seed $seed: run failed"; exit 1; }
  round=$(echo "$out" | sed -n 's/^game end round=\([0-9]*\).*/\1/p')
  winner=$(echo "$out" | sed -n 's/^rank 1: \([0-9]*\) .*/\1/p')
  echo "seed $seed: $round rounds, seat $winner wins"
  rounds+=("$round")
  wins[$winner]=$(( ${wins[$winner]:-0} + 1 ))
done
sorted=$(printf '%s\n' "${rounds[@]}" | sort -n)
echo "rounds: min $(echo "$sorted" | head -1), median $(echo "$sorted" | sed -n "$(( (seeds + 1) / 2 ))p"), max $(echo "$sorted" | tail -1)"
printf 'wins by seat:'
for s in $(seq 1 "$seats"); do printf ' %s:%s' "$s" "${wins[$s]:-0}"; done
echo
