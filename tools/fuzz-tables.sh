#!/usr/bin/env bash
# Builds the table-reader fuzz target with clang (-DQEL_FUZZ=ON) and runs it for a bounded
# time: tools/fuzz-tables.sh [SECONDS] (default 60). Exit status is libFuzzer's: non-zero on
# a crash, a sanitizer report or a leak.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${QEL_FUZZ_BUILD:-$here/build/fuzz}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_FUZZ=ON -DQEL_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" --target qel_fuzz_tables
corpus="$build/fuzz-tables-corpus"
mkdir -p "$corpus"
# Seeds: a small valid plain layer (1 row, 2 cells "1" and "ab") for each table choice.
for t in 0 1 2 3 4 5 6 7 8 9 10 11; do
  printf "\\x$(printf %02x $t)\\x01\\x00\\x00\\x00\\x02\\x00\\x00\\x00\\x02\\x31\\x00\\x04\\x61\\x00\\x62\\x00" > "$corpus/seed$t"
done
"$build/tools/qeltables/qel_fuzz_tables" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 -artifact_prefix="$build/" "$corpus"
