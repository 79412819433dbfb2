#!/usr/bin/env bash
# Fuzzes the client's reading of a game-server answer (inflate, JSON, answer elements, handlers)
# for a bounded time: tools/fuzz-client-answer.sh [SECONDS] (default 60).
TARGET=qel_fuzz_client_answer
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
seed answer '\x01[{"o":1,"r":0,"d":{"uid":"5","name":"a"}},{"o":2,"r":0,"d":{"status":"1","time":"1700000000"}},{"o":3,"r":77773}]'
seed odd '\x01[{"o":4,"r":0,"d":[]},{"o":9,"r":1},{"o":1}]'
seed empty '\x00\r\n\x78\x9c\x03\x00\x00\x00\x00\x01'
run_fuzz "${1:-60}"
