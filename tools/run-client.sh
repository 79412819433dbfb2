#!/usr/bin/env bash
# make run: starts the local game server on 127.0.0.1 (unless one answers there already) with
# its database in the user data folder, then the client against it; the server it started is
# stopped when the client exits. Usage: tools/run-client.sh BUILD_DIR [qel arguments...]
set -euo pipefail
build=${1:-build/release}
shift || true
port=${QEL_PORT:-8765}
if [[ -n "${QEL_USER_DATA:-}" ]]; then
  data=$QEL_USER_DATA
elif [[ "${XDG_DATA_HOME:-}" == /* ]]; then
  data=$XDG_DATA_HOME/qel
else
  data=$HOME/.local/share/qel
fi
mkdir -p "$data"

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

server=""
if answers; then
  echo "run: a server answers on 127.0.0.1:$port; the client uses it"
else
  "$build/gameserver/qelserver" --port "$port" --db "$data/gameserver.db" --data "$build/data" &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    answers && break
    kill -0 "$server" 2>/dev/null || { echo "run: qelserver did not start" >&2; exit 1; }
    sleep 0.1
  done
fi
"$build/client/app/qel" --gateway "http://127.0.0.1:$port/gateway.php" --data-dir "$data" "$@"
