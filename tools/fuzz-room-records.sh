#!/usr/bin/env bash
# Fuzzes a room's stored records fed in order to a member's and the authority's replicas, and
# relayed direct calls for a bounded time: tools/fuzz-room-records.sh [SECONDS] (default 60). The
# target writes its own seeds (binary messages made by the encoders) into the corpus as it starts.
TARGET=qel_fuzz_room_records
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
run_fuzz "${1:-60}"
