#!/usr/bin/env bash
# Headless matches through the command line: bad arguments, gauntlet exhibitions, one GameEnd and
# the same hashes on repeated runs (four and eight bots), the replay check, late delivery with
# rollback against the same inputs on time, and the rollback sync test; the same with a scripted
# player.
# Usage: qelsim_match_test.sh QELSIM WORKDIR [quick]
# "quick" (the sanitizer build, where a match takes about half a minute) plays only the four-bot
# matches of one seed and leaves out the scripted and sync-test matches.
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

check "no seats" status 2 "$qelsim" run
check "unknown option" status 2 "$qelsim" run --seats 1 2 --colour red
check "bad sync frames" status 2 "$qelsim" run --seats 1 2 --sync-test 0
check "nine seats" status 2 "$qelsim" run --seats 1 2 3 4 5 6 7 8 9
check "missing script" status 2 "$qelsim" run --seats 1 2 --script "$work/none.script"
check "replay without file" status 2 "$qelsim" replay "$work/none.replay"

# Gauntlet exhibitions, with the tool's default champions and with scripted ones: each ends with one
# GameEnd, the chosen winner is the unit left, and the output is the same twice.
cat > "$work/gauntlet.script" <<'EOF'
110 GachaSpawnUnit player=1 m_IdList=1001,1002,2001,2002 m_Winner=1002
170 GachaStartBattle
EOF
for pick in "default|2028|" "scripted|1002|--script $work/gauntlet.script"; do
    IFS='|' read -r name winner extra <<< "$pick"
    "$qelsim" run --seats 1 --mode Gacha $extra > "$work/g$name.1" 2>&1
    rc=$?
    "$qelsim" run --seats 1 --mode Gacha $extra > "$work/g$name.2" 2>&1
    check "gauntlet $name ends normally" [ "$rc" -eq 0 ]
    check "gauntlet $name one game end" grep -q '^game end round=0 .*game_end_events=1$' "$work/g$name.1"
    check "gauntlet $name chosen winner left" grep -q "^gauntlet winner unit=$winner " "$work/g$name.1"
    check "gauntlet $name same output twice" cmp -s "$work/g$name.1" "$work/g$name.2"
done

sizes=("1 2 3 4" "1 2 3 4 5 6 7 8")
seeds="a b"
if [ -n "$quick" ]; then sizes=("1 2 3 4"); seeds="a"; fi
for seats in "${sizes[@]}"; do
    n=$(echo "$seats" | wc -w)
    for seed in $seeds; do
        "$qelsim" run --seats $seats --seed "$seed" --replay-out "$work/m$n$seed.replay" > "$work/m$n$seed.1" 2>&1
        rc=$?
        "$qelsim" run --seats $seats --seed "$seed" > "$work/m$n$seed.2" 2>&1
        check "$n bots seed $seed ends normally" [ "$rc" -eq 0 ]
        check "$n bots seed $seed one game end" [ "$(grep -c '^game end .*game_end_events=1$' "$work/m$n$seed.1")" -eq 1 ]
        check "$n bots seed $seed has hashes" grep -q '^hash round=1 ' "$work/m$n$seed.1"
        check "$n bots seed $seed same output twice" cmp -s "$work/m$n$seed.1" "$work/m$n$seed.2"
        check "$n bots seed $seed replay" status 0 "$qelsim" replay "$work/m$n$seed.replay"
    done
done
if [ -n "$quick" ]; then
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
fi
check "seeds give different matches" bash -c "! cmp -s '$work/m8a.1' '$work/m8b.1'"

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
"$qelsim" run --seats 1 2 3 4 --script "$work/ontime.script" > "$work/ontime.out" 2>&1
rc_on=$?
"$qelsim" run --seats 1 2 3 4 --script "$work/late.script" > "$work/late.out" 2>&1
rc_late=$?
check "scripted runs end" [ "$rc_on" -eq 0 ] && [ "$rc_late" -eq 0 ]
check "late delivery gives the on-time hashes" cmp -s <(grep '^hash ' "$work/ontime.out") <(grep '^hash ' "$work/late.out")

# Three frames back at every frame keeps the test short; the tool takes up to 150.
check "sync test" status 0 "$qelsim" run --seats 1 2 3 4 --seed a --sync-test 3

# A scripted player (seat 2) that buys, deploys, takes and equips items, sells, locks and refreshes:
# the same output twice, its replay reproduces the hashes, and the rollback sync test holds.
check "scripted player: no such seat" status 2 "$qelsim" run --seats 1 2 --scripted-player 3
"$qelsim" run --seats a b c d --scripted-player 2 --replay-out "$work/sp.replay" > "$work/sp.1" 2>&1
rc=$?
"$qelsim" run --seats a b c d --scripted-player 2 > "$work/sp.2" 2>&1
check "scripted player: ends normally" [ "$rc" -eq 0 ]
check "scripted player: same output twice" cmp -s "$work/sp.1" "$work/sp.2"
check "scripted player: takes and equips items" grep -q 'EquipUnitItem' <("$qelsim" replay-text "$work/sp.replay")
check "scripted player: replay reproduces" status 0 "$qelsim" replay "$work/sp.replay"
check "scripted player: sync test" status 0 "$qelsim" run --seats a b c d --scripted-player 2 --sync-test 3

# Seeds whose scripted player gets and equips the refresher (skill 3004), the orb (3006) and the
# chain lightning item (3005): those item skills come into play in whole matches, the same way
# twice, and the orb's match passes the rollback sync test.
for pick in "169 3004" "76 3006" "118 3005"; do
    set -- $pick
    "$qelsim" run --seats 1 2 3 4 --seed "$1" --scripted-player 2 --stats > "$work/it$1.1" 2>&1
    rc=$?
    "$qelsim" run --seats 1 2 3 4 --seed "$1" --scripted-player 2 --stats > "$work/it$1.2" 2>&1
    check "scripted player seed $1: ends normally" [ "$rc" -eq 0 ]
    check "scripted player seed $1: same output twice" cmp -s "$work/it$1.1" "$work/it$1.2"
    check "scripted player seed $1: skill $2 in play" grep -q "^skill id=$2 brains=[1-9]" "$work/it$1.1"
done
check "scripted player seed 76: sync test" status 0 "$qelsim" run --seats 1 2 3 4 --seed 76 --scripted-player 2 --sync-test 3

# Late inputs roll the match back; the sync test takes the re-run frames as the ones to compare.
printf 'human 2\n100 PickUpCard player=2 m_CardIndex=0 time_raw=48600\n' > "$work/one_late.script"
check "late input: sync test" status 0 "$qelsim" run --seats u7301 u7302 u7303 u7304 --script "$work/one_late.script" --sync-test 8

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
