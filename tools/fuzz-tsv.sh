#!/usr/bin/env bash
# Fuzzes the table sources (TSV parse, pack, read back the same cells and TSV, load as a typed
# table) for a bounded time: tools/fuzz-tsv.sh [SECONDS] (default 60). Needs clang with libFuzzer;
# a crash leaves its input in the build folder and the script fails.
TARGET=qel_fuzz_tsv
source "$(dirname "$0")/fuzz/run.sh"
seed unit '\x00Id\tIcon\tSpec\n1001\tI\t103,6\n1002\t\\t\\n\t\n'
seed round '\x04Round\tOpponent\tDamage\n1\t0\t2\n2\t1\t3\n'
seed items '\x02Id\tIcon\tNameId\tDesId\tInfo\tTier\tWeight\n1\t\t\t\t\t1\t10\n'
run_fuzz "${1:-60}"
