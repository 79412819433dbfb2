#!/usr/bin/env bash
# Fuzzes the room wire: operations, events and remote-call arguments for a bounded time:
# tools/fuzz-room-wire.sh [SECONDS] (default 60). The target writes its own seeds (binary messages
# made by the encoders) into the corpus as it starts.
TARGET=qel_fuzz_room_wire
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
run_fuzz "${1:-60}"
