#!/usr/bin/env bash
# Runs a nats-server for the room service in the foreground: a new deployment in DIR (a new
# temporary folder when none is given, or DIR's own when it holds one), on 127.0.0.1 and PORT
# (default 4222), set up for the room service. Ctrl-C stops it.
#   tools/nats-room-server.sh [DIR] [PORT]
# The game server then issues credentials with: qelserver --room-deployment DIR
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=${QEL_NATS_ROOM_TOOL:-build/release/tools/natsroom/qel-nats-room}
[ -x "$TOOL" ] || cmake --build build/release --target qel-nats-room >/dev/null
DIR=${1:-$(mktemp -d "${TMPDIR:-/tmp}/qel-nats-room-XXXXXX")}
PORT=${2:-4222}
SERVER=$(command -v nats-server || echo /usr/sbin/nats-server)
[ -f "$DIR/nats-server.conf" ] || "$TOOL" init "$DIR" --port "$PORT" >/dev/null
"$SERVER" -c "$DIR/nats-server.conf" -l "$DIR/nats-server.log" &
PID=$!
trap 'kill $PID 2>/dev/null; wait $PID 2>/dev/null' EXIT INT TERM
URL="nats://127.0.0.1:$(sed -n 's/^port: //p' "$DIR/nats-server.conf")"
for _ in $(seq 100); do "$TOOL" setup "$DIR" "$URL" 2>/dev/null && break; sleep 0.1; done
"$TOOL" setup "$DIR" "$URL"
echo "room service at $URL; deployment in $DIR (log: $DIR/nats-server.log)"
wait $PID
