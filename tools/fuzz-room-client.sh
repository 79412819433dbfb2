#!/usr/bin/env bash
# Fuzzes the room client's event dispatch and remote-call argument matching for a bounded time:
# tools/fuzz-room-client.sh [SECONDS] (default 60). The target writes its own seeds (binary
# messages made by the encoders) into the corpus as it starts.
TARGET=qel_fuzz_room_client
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
run_fuzz "${1:-60}"
