#!/usr/bin/env bash
# The README's sample of `qelsim run --seats 1 2 3 4` comes from the tool: its first three rounds,
# "...", then its last two rounds, the game end and the ranking, each line indented by four
# spaces, between the line "Its output at the time of writing:" and the next blank line after it.
#   tools/readme-samples.sh --check QELSIM README   fails (showing the difference) when stale
#   tools/readme-samples.sh --write QELSIM README   writes the sample the tool gives now
set -euo pipefail
mode=$1 qelsim=$2 readme=$3
out=$("$qelsim" run --seats 1 2 3 4)
sample=$({
    printf '%s\n' "$out" | head -n 6
    echo '...'
    printf '%s\n' "$out" | awk '/^hash round=/ { n = NR } { line[NR] = $0 } END { for (i = n - 2; i <= NR; ++i) print line[i] }'
} | sed 's/^/    /')
marker='Its output at the time of writing:'
grep -qF "$marker" "$readme" || { echo "$readme has no line \"$marker\""; exit 1; }
# The README with the block after the marker replaced by the sample.
fresh=$(awk -v marker="$marker" -v sample="$sample" '
    $0 == marker { print; print ""; print sample; skip = 1; started = 0; next }
    skip && !started && $0 == "" { next }
    skip && !started { started = 1 }
    skip && started && $0 == "" { skip = 0 }
    !skip { print }' "$readme")
case $mode in
    --check)
        if ! diff <(cat "$readme") <(printf '%s\n' "$fresh"); then
            echo "The README's qelsim sample is stale: run tools/readme-samples.sh --write $qelsim $readme"
            exit 1
        fi ;;
    --write) printf '%s\n' "$fresh" >"$readme" ;;
    *) echo "usage: $0 --check|--write QELSIM README"; exit 2 ;;
esac
