#!/usr/bin/env bash
# Fuzzes a player's link to the room authority: answers, delivered records and their reply
# subjects, reconnections for a bounded time: tools/fuzz-room-link.sh [SECONDS] (default 60). The
# target writes its own seeds (binary messages made by the encoders) into the corpus as it starts.
TARGET=qel_fuzz_room_link
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
run_fuzz "${1:-60}"
