#!/usr/bin/env bash
# Fuzzes the table-file reader (decipher, grid, every typed table) for a bounded time:
# tools/fuzz-tables.sh [SECONDS] (default 60). Needs clang with libFuzzer; a crash leaves its
# input in the build folder and the script fails.
TARGET=qel_fuzz_tables
source "$(dirname "$0")/fuzz/run.sh"
# Seeds: a small valid plain layer (1 row, 2 cells "1" and "ab") for each table choice.
for t in 0 1 2 3 4 5 6 7 8 9 10 11; do
    seed "t$t" "\\x$(printf %02x $t)\\x01\\x00\\x00\\x00\\x02\\x00\\x00\\x00\\x02\\x31\\x00\\x04\\x61\\x00\\x62\\x00"
done
run_fuzz "${1:-60}"
