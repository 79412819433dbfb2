#!/usr/bin/env bash
# Fuzzes the state-step script reader and writer (parse, write, read back equal) for a bounded
# time: tools/fuzz-steps.sh [SECONDS] (default 60). Needs clang with libFuzzer; a crash leaves its
# input in the build folder and the script fails.
TARGET=qel_fuzz_steps
source "$(dirname "$0")/fuzz/run.sh"
seed unit '10;c:2:12,t:1:0.3;c:2:0,t:1:0.2|||11;c:2:1,t:1:0.5|||5;c:2:0,t:1:0.1'
seed values '2;c:2:7,n:3:fx_hit,v:4:1.5*0*-2,b:5:1,t:1:0'
seed level '7;c:2:1,t:1:0|||3;c:2:12,t:1:0.5;c:2:1,t:1:1'
run_fuzz "${1:-60}"
