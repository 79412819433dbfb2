#!/usr/bin/env bash
# Runs the room service in the foreground: a nats-server and the room authority serving it. A new
# deployment in DIR (a new temporary folder when none is given, or DIR's own when it holds one),
# on 127.0.0.1 and PORT (default 4222), with AUTHORITIES instances of the authority (default 1;
# set QEL_ROOM_AUTHORITIES). Ctrl-C stops them all.
#   tools/nats-room-server.sh [DIR] [PORT]
# The game server then issues players' credentials with: qelserver --room-deployment DIR
set -euo pipefail
cd "$(dirname "$0")/.."
TOOL=${QEL_NATS_ROOM_TOOL:-build/release/tools/natsroom/qel-nats-room}
AUTHORITY=${QEL_ROOM_AUTHORITY:-build/release/tools/roomauthority/qel-room-authority}
[ -x "$TOOL" ] || cmake --build build/release --target qel-nats-room >/dev/null
[ -x "$AUTHORITY" ] || cmake --build build/release --target qel-room-authority >/dev/null
DIR=${1:-$(mktemp -d "${TMPDIR:-/tmp}/qel-nats-room-XXXXXX")}
PORT=${2:-4222}
COUNT=${QEL_ROOM_AUTHORITIES:-1}
SERVER=$(command -v nats-server || echo /usr/sbin/nats-server)
[ -f "$DIR/nats-server.conf" ] || "$TOOL" init "$DIR" --port "$PORT" >/dev/null
"$SERVER" -c "$DIR/nats-server.conf" -l "$DIR/nats-server.log" &
PIDS=($!)
trap 'kill "${PIDS[@]}" 2>/dev/null; wait "${PIDS[@]}" 2>/dev/null' EXIT INT TERM
URL="nats://127.0.0.1:$(sed -n 's/^port: //p' "$DIR/nats-server.conf")"
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/${URL##*:}") 2>/dev/null && break; sleep 0.1; done
for i in $(seq "$COUNT"); do
    # Each instance logs to its own file; the first line says it serves.
    "$AUTHORITY" "$DIR" "$URL" --instance "a$i-$$" >"$DIR/authority-$i.log" 2>&1 &
    PIDS+=($!)
done
for i in $(seq "$COUNT"); do
    for _ in $(seq 100); do grep -q serving "$DIR/authority-$i.log" 2>/dev/null && break; sleep 0.1; done
    grep -q serving "$DIR/authority-$i.log" || { echo "the room authority did not start:"; cat "$DIR/authority-$i.log"; exit 1; }
done
echo "room service at $URL with $COUNT authority instance(s); deployment in $DIR (logs: $DIR/*.log)"
wait "${PIDS[0]}"
