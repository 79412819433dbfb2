#!/usr/bin/env bash
# The skill catalogue in whole headless matches: over the matches the match test plays (four and
# eight bots with seeds a and b, four seats with a scripted one, and the scripted seeds that equip
# the item skills, and a gauntlet exhibition for the winner's effect), every skill id of the skill
# table comes into play, and the counts are the same on a second run.
# Usage: qelsim_stats_test.sh QELSIM WORKDIR
set -uo pipefail
qelsim=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
failed=0
# Seats|seed|scripted seat (0: bots only)|mode. The scripted seeds are ones whose scripted player
# equips the items with skills of their own.
runs=("a b c d|a|0" "a b c d|b|0" "a b c d e f g h|a|0" "a b c d e f g h|b|0" "a b c d||2"
      "1 2 3 4|2|2" "1 2 3 4|9|2" "1 2 3 4|118|2" "1 2 3 4|40|2" "1 2 3 4|76|2" "1 2 3 4|169|2"
      "1||0|Gacha")
# The matches run side by side (the sanitizer build is slow); each writes its own file.
pids=()
i=0
for run in "${runs[@]}"; do
    IFS='|' read -r seats seed scripted mode <<< "$run"
    args=(run --seats $seats --stats)
    [ -n "$mode" ] && args+=(--mode "$mode")
    [ -n "$seed" ] && args+=(--seed "$seed")
    [ "$scripted" != 0 ] && args+=(--scripted-player "$scripted")
    "$qelsim" "${args[@]}" > "$work/run$i.out" 2>&1 &
    pids+=($!)
    i=$((i + 1))
done
"$qelsim" run --seats a b c d --seed a --stats > "$work/again.out" 2>&1 &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || { echo "FAILED: a match (pid $pid) did not end normally"; failed=1; }; done
cmp -s <(grep '^skill' "$work/run0.out") <(grep '^skill' "$work/again.out") || { echo "FAILED: counts differ on a second run"; failed=1; }
grep -h '^skill id=' "$work"/run*.out |
    awk '{ split($2, id, "="); n = 0; for (f = 3; f <= NF; f++) { split($f, kv, "="); n += kv[2] } total[id[2]] += n }
         END { for (k in total) print k, total[k] }' | sort -n > "$work/union.txt"
[ -s "$work/union.txt" ] || { echo "FAILED: no skill lines"; failed=1; }
missing=$(awk '$2 == 0 { printf "%s ", $1 }' "$work/union.txt")
echo "skill ids reached: $(awk '$2 > 0' "$work/union.txt" | wc -l) of $(wc -l < "$work/union.txt")"
if [ -n "$missing" ]; then echo "FAILED: never in play: $missing"; failed=1; fi
exit $failed
