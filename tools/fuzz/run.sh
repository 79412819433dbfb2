# Builds one fuzz target of tools/fuzz in the clang sanitizer build (build/sanitize, with
# QEL_FUZZ on; QEL_FUZZ_BUILD names another folder) and runs it for a bounded time on a seed
# corpus. Sourced by tools/fuzz-<reader>.sh, which sets TARGET (and MAX_LEN if 4096 is too short,
# ASAN_EXTRA for more AddressSanitizer options),
# writes its seeds with seed NAME TEXT, then calls run_fuzz SECONDS. A crash leaves its input in
# the build folder as <target>-crash-... and the script fails. QEL_FUZZ_BUILT=1 skips the build
# step (tools/fuzz-all.sh builds every target once before it runs them side by side).
# QEL_FUZZ_RUNS=N also ends a run after N inputs (for long runs toward a run count: whichever
# limit comes first).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${QEL_FUZZ_BUILD:-$root/build/sanitize}
corpus=$build/fuzz-corpus/$TARGET
if [ "${QEL_FUZZ_BUILT:-0}" = 1 ]; then
    :
elif [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_BENCH=OFF -DQEL_FUZZ=ON \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
elif ! grep -q '^QEL_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -B "$build" -DQEL_FUZZ=ON >/dev/null
fi
[ "${QEL_FUZZ_BUILT:-0}" = 1 ] || cmake --build "$build" --target "$TARGET"
mkdir -p "$corpus"
seed() { printf '%b' "$2" >"$corpus/seed-$1"; }
run_fuzz() {
    cd "$build"
    # Targets of binary messages write seeds of their own there as they start.
    export QEL_FUZZ_SEED_DIR="$corpus"
    ASAN_OPTIONS="detect_leaks=1${ASAN_EXTRA:+:$ASAN_EXTRA}" "$build/tools/fuzz/$TARGET" -max_total_time="$1" -timeout=10 \
        ${QEL_FUZZ_RUNS:+-runs="$QEL_FUZZ_RUNS"} \
        -max_len="${MAX_LEN:-4096}" -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$build/$TARGET-" "$corpus"
}
