#!/usr/bin/env bash
# Fuzzes the settings file (load any bytes, save, load and save again to the same bytes) for a
# bounded time: tools/fuzz-settings.sh [SECONDS] (default 60). Needs clang with libFuzzer; a crash
# leaves its input in the build folder and the script fails.
TARGET=qel_fuzz_settings
source "$(dirname "$0")/fuzz/run.sh"
seed all '{"ints": {"Rating": 3}, "floats": {"BgmVolume": 0.5}, "strings": {"Name": "Zo\\u00eb"}}'
seed empty '{}'
seed broken '{"floats": {"BgmVolume": '
run_fuzz "${1:-60}"
