#!/usr/bin/env bash
# Fuzzes the input-record decoder and the replay-text reader for a bounded time.
# Usage: tools/fuzz-inputs.sh [SECONDS]  (default 60). Needs clang with libFuzzer.
# Builds in build/fuzz-inputs; a crash leaves its input there and the script fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build=$root/build/fuzz-inputs

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_FUZZ=ON -DQEL_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" --target qel_fuzz_inputs

corpus=$build/corpus
mkdir -p "$corpus"
seed() { printf "$2" >"$corpus/seed-$1"; }
seed pickup '\x03\x03\x60\x54\x00\x00\x02\x00'
seed start '\x00\x00\x40\x06\x00\x00\x02\x00\x05alice\x03Zo\xc3\xab\x00'
seed choose '\x0a\x03\x60\x54\x00\x00\x02\x00\x65\x00\x2e\x01'
seed equip '\x0b\x03\x60\x54\x00\x00\xff\xff\x02\x00\x00\x03\x00\x00\x00\x00\xcf\x00'
seed gacha '\x0d\x01\x90\xc9\x00\x00\x03\x0c\x00\x22\x00\x38\x00\x22\x00'
seed replay '43\n\t\t3,3,96,84,0,0,2,0,\n====\n====\n====\n##40\t\t3,3,96,84,0,0,2,0,\n====\n====\n====\n'

cd "$build"
"$build/tools/qelsim/qel_fuzz_inputs" -max_total_time="$seconds" -timeout=10 -max_len=4096 -artifact_prefix="$build/" "$corpus"
