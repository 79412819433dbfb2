#!/usr/bin/env bash
# Fuzzes the localisation formatter (placeholders, alignment, standard and custom number formats
# with any argument) for a bounded time: tools/fuzz-formatter.sh [SECONDS] (default 60).
TARGET=qel_fuzz_formatter
source "$(dirname "$0")/fuzz/run.sh"
seed plain '{0} has {1,-6} trophies and {2:N2}\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x04Ann\x00\x00\x00\x00\x00\x03\x9a\x99\x99\x99\x99\x99\xb9\x3f'
seed custom '{0:#,##0.00;(0.0)} {1:P22} {0:E3} {1:0.0%%}\x00\x03\x00\x00\x00\x00\x00\x00\xf0\xbf\x03\x00\x00\x00\x00\x00\x00\xf0\x7f'
seed hex '{0:X8} {0:D12} {1:G5} {{{0}}}\x00\x01\xff\xff\xff\xff\xff\xff\xff\xff\x02\x00\x00\xc0\x7f\x00\x00\x00\x00'
run_fuzz "${1:-60}"
