#!/usr/bin/env bash
# Builds the localisation-reader fuzz target with clang (-DQEL_FUZZ=ON) and runs it for a bounded
# time: tools/fuzz-texts.sh [SECONDS] (default 60). Exit status is libFuzzer's: non-zero on a
# crash, a sanitizer report or a leak.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${QEL_FUZZ_BUILD:-$here/build/fuzz}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_FUZZ=ON -DQEL_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" --target qel_fuzz_texts
corpus="$build/fuzz-texts-corpus"
mkdir -p "$corpus"
# Seeds: two strings ("ab" and the empty one), and one with a two-byte length prefix.
printf '\x02\x00\x00\x00\x04\x61\x00\x62\x00\x00' > "$corpus/seed0"
{ printf '\x01\x00\x00\x00\x80\x01'; head -c 128 /dev/zero | tr '\0' 'a'; } > "$corpus/seed1"
"$build/client/ui/framework/qel_fuzz_texts" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 \
  -artifact_prefix="$build/" "$corpus"
