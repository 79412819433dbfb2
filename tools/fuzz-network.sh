#!/usr/bin/env bash
# Fuzzes the two decoders of the game-server protocol for a bounded time each: the server's
# reading of a gateway post (with the commands behind it) and the client's reading of an answer.
# Usage: tools/fuzz-network.sh [SECONDS]  (default 60 per target). Needs clang with libFuzzer.
# Builds in build/fuzz-network; a crash leaves its input there and the script fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build=$root/build/fuzz-network

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_FUZZ=ON -DQEL_SANITIZE=ON -DQEL_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target qel_fuzz_server_request qel_fuzz_client_answer

# Seeds: byte 0 picks the form (server: 0 raw form, 1 plain envelope, 2 scrambled envelope;
# client: even raw bytes, odd deflated first).
server_corpus=$build/corpus-server
client_corpus=$build/corpus-client
mkdir -p "$server_corpus" "$client_corpus"
printf '\x00u=0&data=%%7B%%7D&k=99914b932bd37a50b983c5e7c90ae93b' >"$server_corpus/raw"
printf '\x01{"u":0,"t":1,"s":"","d":[{"o":1,"c":"11001","p":{"deviceId":"d","deviceType":2}}]}' >"$server_corpus/login"
printf '\x81{"u":0,"t":1,"s":"","d":[{"o":1,"c":"9999","p":{"version":"0.0.17","deviceId":null,"socialId":null}}]}' >"$server_corpus/version"
printf '\x02{"u":UID,"t":2,"s":"SID","d":[{"o":1,"c":"12002","p":{}},{"o":2,"c":"10003","p":{"bug":"x"}}]}' >"$server_corpus/session"
printf '\x01[{"o":1,"r":0,"d":{"uid":"5","name":"a"}},{"o":2,"r":0,"d":{"status":"1","time":"1700000000"}},{"o":3,"r":77773}]' >"$client_corpus/answer"
printf '\x01[{"o":4,"r":0,"d":[]},{"o":9,"r":1},{"o":1}]' >"$client_corpus/odd"
printf '\x00\r\n\x78\x9c\x03\x00\x00\x00\x00\x01' >"$client_corpus/empty"

cd "$build"
export ASAN_OPTIONS=detect_leaks=1
"$build/tools/netfuzz/qel_fuzz_server_request" -max_total_time="$seconds" -timeout=10 -max_len=8192 \
    -artifact_prefix="$build/server-" "$server_corpus"
"$build/tools/netfuzz/qel_fuzz_client_answer" -max_total_time="$seconds" -timeout=10 -max_len=8192 \
    -artifact_prefix="$build/client-" "$client_corpus"
