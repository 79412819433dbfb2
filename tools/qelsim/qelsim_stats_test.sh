#!/usr/bin/env bash
# The skill catalogue in whole headless matches: over the matches the match test plays (four and
# eight bots with seeds a and b, and four seats with a scripted one), every unit, secondary and
# synergy skill id of the skill table comes into play, and the counts are the same on a second run.
# Item skills are listed (they need the scripted seat to equip the right item), not required.
# Usage: qelsim_stats_test.sh QELSIM WORKDIR
set -uo pipefail
qelsim=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
failed=0
runs=("a b c d|a" "a b c d|b" "a b c d e f g h|a" "a b c d e f g h|b")
# The matches run side by side (the sanitizer build is slow); each writes its own file.
pids=()
i=0
for run in "${runs[@]}"; do
    seats=${run%|*}
    seed=${run#*|}
    "$qelsim" run --seats $seats --seed "$seed" --stats > "$work/run$i.out" 2>&1 &
    pids+=($!)
    i=$((i + 1))
done
"$qelsim" run --seats a b c d --scripted-player 2 --stats > "$work/run$i.out" 2>&1 &
pids+=($!)
"$qelsim" run --seats a b c d --seed a --stats > "$work/again.out" 2>&1 &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || { echo "FAILED: a match (pid $pid) did not end normally"; failed=1; }; done
cmp -s <(grep '^skill' "$work/run0.out") <(grep '^skill' "$work/again.out") || { echo "FAILED: counts differ on a second run"; failed=1; }
grep -h '^skill id=' "$work"/run*.out |
    awk '{ split($2, id, "="); n = 0; for (f = 3; f <= NF; f++) { split($f, kv, "="); n += kv[2] } total[id[2]] += n }
         END { for (k in total) print k, total[k] }' | sort -n > "$work/union.txt"
[ -s "$work/union.txt" ] || { echo "FAILED: no skill lines"; failed=1; }
missing=$(awk '($1 < 3000 || ($1 >= 10000 && $1 < 20000)) && $2 == 0 { printf "%s ", $1 }' "$work/union.txt")
items=$(awk '$1 >= 3000 && $1 < 5000 && $2 > 0 { printf "%s ", $1 }' "$work/union.txt")
echo "skill ids reached: $(awk '$2 > 0' "$work/union.txt" | wc -l) of $(wc -l < "$work/union.txt"); item and gauntlet ids reached: ${items:-none}"
if [ -n "$missing" ]; then echo "FAILED: never in play: $missing"; failed=1; fi
exit $failed
