#!/usr/bin/env bash
# Fuzzes the bundle readers: bundle files (index, lengths, kinds, templates) behind an odd first
# byte, the bundle table (JSON, type keys, shared files, hashes) behind an even one, for a
# bounded time: tools/fuzz-bundles.sh [SECONDS] (default 60).
TARGET=qel_fuzz_bundles
source "$(dirname "$0")/fuzz/run.sh"
seed file '\x01QELBNDL1\x03\x00\x00\x00\x01\x05\x00a/txt\x02\x00\x00\x00hi\x02\x04\x00clip\x06\x00\x00\x00@\x1f\x00\x00\x10\x00\x03\x03\x00obj&\x00\x00\x00{"name":"M","children":[{"name":"c"}]}'
seed table '\x00{"T":"qel","P":"Windows","list":[{"N":"","T":"Unit","D":0,"H":"","C":0,"R":"Models/Unit/","S":0},{"N":"a.bundle","T":"Skill","D":1,"H":"0123456789abcdef0123456789abcdef","C":12,"R":"","S":64},{"N":"a.bundle","T":"Music","D":1,"H":"","C":12,"R":"","S":64}]}'
run_fuzz "${1:-60}"
