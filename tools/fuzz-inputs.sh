#!/usr/bin/env bash
# Fuzzes the input-record decoder and the replay-text reader for a bounded time:
# tools/fuzz-inputs.sh [SECONDS] (default 60). Needs clang with libFuzzer; a crash leaves its
# input in the build folder and the script fails.
TARGET=qel_fuzz_inputs
source "$(dirname "$0")/fuzz/run.sh"
seed pickup '\x03\x03\x60\x54\x00\x00\x02\x00'
seed start '\x00\x00\x40\x06\x00\x00\x02\x00\x05alice\x03Zo\xc3\xab\x00'
seed choose '\x0a\x03\x60\x54\x00\x00\x02\x00\x65\x00\x2e\x01'
seed equip '\x0b\x03\x60\x54\x00\x00\xff\xff\x02\x00\x00\x03\x00\x00\x00\x00\xcf\x00'
seed gacha '\x0d\x01\x90\xc9\x00\x00\x03\x0c\x00\x22\x00\x38\x00\x22\x00'
seed replay '43\n\t\t3,3,96,84,0,0,2,0,\n====\n====\n====\n##40\t\t3,3,96,84,0,0,2,0,\n====\n====\n====\n'
run_fuzz "${1:-60}"
