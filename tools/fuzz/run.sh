# Builds one reader fuzz target of tools/fuzz (clang, -DQEL_FUZZ=ON, in build/fuzz-readers) and
# runs it for a bounded time on a seed corpus. Sourced by tools/fuzz-<reader>.sh, which sets
# TARGET and writes its seeds with seed NAME TEXT; then calls run_fuzz SECONDS.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${QEL_FUZZ_READERS_BUILD:-$root/build/fuzz-readers}
corpus=$build/corpus-$TARGET
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_FUZZ=ON -DQEL_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" --target "$TARGET"
mkdir -p "$corpus"
seed() { printf '%b' "$2" >"$corpus/seed-$1"; }
run_fuzz() {
    cd "$build"
    ASAN_OPTIONS=detect_leaks=1 "$build/tools/fuzz/$TARGET" -max_total_time="$1" -timeout=10 -max_len=4096 \
        -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$build/$TARGET-" "$corpus"
}
