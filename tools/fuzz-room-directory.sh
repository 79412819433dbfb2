#!/usr/bin/env bash
# Fuzzes directory entries, bucket changes and signs of life at the authority, the server's
# disconnection events and connection lists for a bounded time: tools/fuzz-room-directory.sh
# [SECONDS] (default 60). The target writes its own seeds (binary messages made by the encoders)
# into the corpus as it starts.
TARGET=qel_fuzz_room_directory
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
run_fuzz "${1:-60}"
