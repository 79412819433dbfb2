#!/usr/bin/env bash
# Fuzzes the localisation file reader (counts, length prefixes, UTF-16 strings; what reads writes
# back to the same strings) for a bounded time: tools/fuzz-texts.sh [SECONDS] (default 60).
TARGET=qel_fuzz_texts
source "$(dirname "$0")/fuzz/run.sh"
seed two '\x02\x00\x00\x00\x04\x61\x00\x62\x00\x00'
seed long "\\x01\\x00\\x00\\x00\\x80\\x01$(printf 'a%.0s' $(seq 128))"
run_fuzz "${1:-60}"
