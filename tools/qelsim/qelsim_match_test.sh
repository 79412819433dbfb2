#!/usr/bin/env bash
# Headless matches through the command line: bad arguments, gauntlet exhibitions, one GameEnd and
# the same hashes on repeated runs (four and eight bots), the replay check, late delivery with
# rollback against the same inputs on time, and the rollback sync test; the same with a scripted
# player.
# Usage: qelsim_match_test.sh QELSIM WORKDIR [quick]
# "quick" (the sanitizer build, where a match takes about half a minute) plays only the four-bot
# matches of one seed and leaves out the scripted and sync-test matches.
# The runs are independent of each other, so they go side by side (QELSIM_JOBS at a time, default
# 4), each into files of its own; the checks read those files once the runs have ended.
set -uo pipefail
qelsim=$1
work=$2
quick=${3:-}
rm -rf "$work" && mkdir -p "$work"
passed=0
failed=0
check() {  # check NAME CONDITION...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
status() {  # status EXPECTED COMMAND...: the command's exit status is EXPECTED
    local expected=$1
    shift
    "$@" > /dev/null 2>&1
    [ $? -eq "$expected" ]
}
jobs_max=${QELSIM_JOBS:-4}
start() {  # start FILE COMMAND...: runs the command in the background, output to FILE, status to FILE.rc
    local file=$1
    shift
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n; done
    { "$@" > "$file" 2>&1; echo $? > "$file.rc"; } &
}
ended() {  # ended FILE EXPECTED: what start FILE ran ended with status EXPECTED
    [ "$(cat "$1.rc" 2>/dev/null)" = "$2" ]
}

check "no seats" status 2 "$qelsim" run
check "unknown option" status 2 "$qelsim" run --seats 1 2 --colour red
check "bad sync frames" status 2 "$qelsim" run --seats 1 2 --sync-test 0
check "nine seats" status 2 "$qelsim" run --seats 1 2 3 4 5 6 7 8 9
check "missing script" status 2 "$qelsim" run --seats 1 2 --script "$work/none.script"
check "replay without file" status 2 "$qelsim" replay "$work/none.replay"
check "scripted player: no such seat" status 2 "$qelsim" run --seats 1 2 --scripted-player 3

# Gauntlet exhibitions, with the tool's default champions and with scripted ones: each ends with one
# GameEnd, the chosen winner is the unit left, and the output is the same twice.
cat > "$work/gauntlet.script" <<'EOF'
110 GachaSpawnUnit player=1 m_IdList=1001,1002,2001,2002 m_Winner=1002
170 GachaStartBattle
EOF
gauntlets=("default|2028|" "scripted|1002|--script $work/gauntlet.script")
sizes=("1 2 3 4" "1 2 3 4 5 6 7 8")
seeds="a b"
if [ -n "$quick" ]; then sizes=("1 2 3 4"); seeds="a"; fi

# Seat 2 is scripted: a purchase and a deployment, once on time and once 40 frames late.
cat > "$work/ontime.script" <<'EOF'
human 2
57 PickUpCard player=2 m_CardIndex=0
77 SpawnUnit player=2 m_Idx=0 m_GridX=1 m_GridZ=1 m_FromBench=true
EOF
cat > "$work/late.script" <<'EOF'
human 2
100 PickUpCard player=2 m_CardIndex=0 time_raw=30000
100 SpawnUnit player=2 m_Idx=0 m_GridX=1 m_GridZ=1 m_FromBench=true time_raw=40000
EOF
# Late inputs roll the match back; the sync test takes the re-run frames as the ones to compare.
printf 'human 2\n100 PickUpCard player=2 m_CardIndex=0 time_raw=48600\n' > "$work/one_late.script"
# Seeds whose scripted player gets and equips the refresher (skill 3004), the orb (3006) and the
# chain lightning item (3005).
items=("169 3004" "76 3006" "118 3005")

# Every run that needs no other's output.
for pick in "${gauntlets[@]}"; do
    IFS='|' read -r name winner extra <<< "$pick"
    start "$work/g$name.1" "$qelsim" run --seats 1 --mode Gacha $extra
    start "$work/g$name.2" "$qelsim" run --seats 1 --mode Gacha $extra
done
for seats in "${sizes[@]}"; do
    n=$(echo "$seats" | wc -w)
    for seed in $seeds; do
        start "$work/m$n$seed.1" "$qelsim" run --seats $seats --seed "$seed" --replay-out "$work/m$n$seed.replay"
        start "$work/m$n$seed.2" "$qelsim" run --seats $seats --seed "$seed"
    done
done
if [ -z "$quick" ]; then
    start "$work/ontime.out" "$qelsim" run --seats 1 2 3 4 --script "$work/ontime.script"
    start "$work/late.out" "$qelsim" run --seats 1 2 3 4 --script "$work/late.script"
    # Three frames back at every frame keeps the test short; the tool takes up to 150.
    start "$work/sync.out" "$qelsim" run --seats 1 2 3 4 --seed a --sync-test 3
    start "$work/sp.1" "$qelsim" run --seats a b c d --scripted-player 2 --replay-out "$work/sp.replay"
    start "$work/sp.2" "$qelsim" run --seats a b c d --scripted-player 2
    start "$work/sp.sync" "$qelsim" run --seats a b c d --scripted-player 2 --sync-test 3
    for pick in "${items[@]}"; do
        set -- $pick
        start "$work/it$1.1" "$qelsim" run --seats 1 2 3 4 --seed "$1" --scripted-player 2 --stats
        start "$work/it$1.2" "$qelsim" run --seats 1 2 3 4 --seed "$1" --scripted-player 2 --stats
    done
    start "$work/it76.sync" "$qelsim" run --seats 1 2 3 4 --seed 76 --scripted-player 2 --sync-test 3
    start "$work/one_late.sync" "$qelsim" run --seats u7301 u7302 u7303 u7304 --script "$work/one_late.script" --sync-test 8
fi
wait
# The replays of what those runs recorded.
for seats in "${sizes[@]}"; do
    n=$(echo "$seats" | wc -w)
    for seed in $seeds; do
        start "$work/m$n$seed.check" "$qelsim" replay "$work/m$n$seed.replay"
    done
done
if [ -z "$quick" ]; then
    start "$work/sp.check" "$qelsim" replay "$work/sp.replay"
    start "$work/sp.text" "$qelsim" replay-text "$work/sp.replay"
fi
wait

for pick in "${gauntlets[@]}"; do
    IFS='|' read -r name winner extra <<< "$pick"
    check "gauntlet $name ends normally" ended "$work/g$name.1" 0
    check "gauntlet $name one game end" grep -q '^game end round=0 .*game_end_events=1$' "$work/g$name.1"
    check "gauntlet $name chosen winner left" grep -q "^gauntlet winner unit=$winner " "$work/g$name.1"
    check "gauntlet $name same output twice" cmp -s "$work/g$name.1" "$work/g$name.2"
done

for seats in "${sizes[@]}"; do
    n=$(echo "$seats" | wc -w)
    for seed in $seeds; do
        check "$n bots seed $seed ends normally" ended "$work/m$n$seed.1" 0
        check "$n bots seed $seed one game end" [ "$(grep -c '^game end .*game_end_events=1$' "$work/m$n$seed.1")" -eq 1 ]
        check "$n bots seed $seed has hashes" grep -q '^hash round=1 ' "$work/m$n$seed.1"
        check "$n bots seed $seed same output twice" cmp -s "$work/m$n$seed.1" "$work/m$n$seed.2"
        check "$n bots seed $seed replay" ended "$work/m$n$seed.check" 0
    done
done
if [ -n "$quick" ]; then
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
fi
check "seeds give different matches" bash -c "! cmp -s '$work/m8a.1' '$work/m8b.1'"

check "scripted runs end" [ "$(cat "$work/ontime.out.rc")$(cat "$work/late.out.rc")" = 00 ]
check "late delivery gives the on-time hashes" cmp -s <(grep '^hash ' "$work/ontime.out") <(grep '^hash ' "$work/late.out")
check "sync test" ended "$work/sync.out" 0

# The scripted player (seat 2) buys, deploys, takes and equips items, sells, locks and refreshes:
# the same output twice, its replay reproduces the hashes, and the rollback sync test holds.
check "scripted player: ends normally" ended "$work/sp.1" 0
check "scripted player: same output twice" cmp -s "$work/sp.1" "$work/sp.2"
check "scripted player: takes and equips items" grep -q 'EquipUnitItem' "$work/sp.text"
check "scripted player: replay reproduces" ended "$work/sp.check" 0
check "scripted player: sync test" ended "$work/sp.sync" 0

# Those item skills come into play in whole matches, the same way twice, and the orb's match
# passes the rollback sync test.
for pick in "${items[@]}"; do
    set -- $pick
    check "scripted player seed $1: ends normally" ended "$work/it$1.1" 0
    check "scripted player seed $1: same output twice" cmp -s "$work/it$1.1" "$work/it$1.2"
    check "scripted player seed $1: skill $2 in play" grep -q "^skill id=$2 brains=[1-9]" "$work/it$1.1"
done
check "scripted player seed 76: sync test" ended "$work/it76.sync" 0
check "late input: sync test" ended "$work/one_late.sync" 0

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
