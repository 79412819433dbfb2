#!/usr/bin/env bash
# Fuzzes NATS JWTs, nkey seeds and public keys, base32 and base64url for a bounded time:
# tools/fuzz-room-auth.sh [SECONDS] (default 60). The target writes its own seeds (binary messages
# made by the encoders) into the corpus as it starts.
TARGET=qel_fuzz_room_auth
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
run_fuzz "${1:-60}"
