#!/usr/bin/env bash
# Fuzzes the game server's reading of a gateway post and the commands behind it for a bounded
# time: tools/fuzz-server-request.sh [SECONDS] (default 60). The first input byte chooses a raw
# form body or an envelope wrapped into a post with a correct digest.
TARGET=qel_fuzz_server_request
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
seed raw '\x00u=0&data=%7B%7D&k=99914b932bd37a50b983c5e7c90ae93b'
seed login '\x01{"u":0,"t":1,"s":"","d":[{"o":1,"c":"11001","p":{"deviceId":"d","deviceType":2}}]}'
seed version '\x81{"u":0,"t":1,"s":"","d":[{"o":1,"c":"9999","p":{"version":"0.0.17","deviceId":null,"socialId":null}}]}'
seed session '\x02{"u":UID,"t":2,"s":"SID","d":[{"o":1,"c":"12002","p":{}},{"o":2,"c":"10003","p":{"bug":"x"}}]}'
seed name '\x02{"u":UID,"t":2,"s":"SID","d":[{"o":3,"c":"12001","p":{"name":"Zoe\u0308 \u00a0B"}},{"o":4,"c":"12005","p":{"name":"<b>x"}}]}'
seed room '\x02{"u":UID,"t":3,"s":"SID","d":[{"o":4,"c":"15006","p":{}},{"o":5,"c":"15007","p":{"roomId":"7"}},{"o":6,"c":"16002","p":{"roomId":"7","msg":"hi\u200d"}}]}'
run_fuzz "${1:-60}"
