#!/usr/bin/env bash
# Gives a fresh build folder ctest's record of how long its longest tests take (seconds, measured in
# a whole `ctest -j 15` run of a fresh clone), so that a first `ctest -j` starts them first; a folder
# that already has its own record keeps it. Usage: tools/seed-test-costs.sh BUILD_DIR release|sanitize
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1/Testing/Temporary
[ -f "$dir/CTestCostData.txt" ] && exit 0
mkdir -p "$dir"
{ cat "$here/test-costs/$2.txt"; echo ---; } >"$dir/CTestCostData.txt"
