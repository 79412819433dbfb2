#!/usr/bin/env bash
# Checks that two builds of qelsim play the same matches byte for byte: stdout, the replay text and
# the run's facts of a spread of runs (four and eight bots over several seeds, Pve, the gauntlet
# with its default and with scripted champions, a scripted player, late inputs with rollback, the
# rollback sync test, the skill statistics). A change that should not move the simulation (a speed
# change) must leave every one of them as it was.
# Usage: bench/same-output.sh QELSIM_BEFORE QELSIM_AFTER [SEEDS]   (SEEDS default 4)
set -uo pipefail
before=$1
after=$2
seeds=${3:-4}
work=$(mktemp -d /tmp/qel-same-output.XXXXXX)
trap 'rm -rf "$work"' EXIT

cat > "$work/gauntlet.script" <<'EOF'
110 GachaSpawnUnit player=1 m_IdList=1001,1002,2001,2002 m_Winner=1002
170 GachaStartBattle
EOF
cat > "$work/late.script" <<'EOF'
human 2
100 PickUpCard player=2 m_CardIndex=0 time_raw=30000
100 SpawnUnit player=2 m_Idx=0 m_GridX=1 m_GridZ=1 m_FromBench=true time_raw=40000
EOF

# One run per line: a name, then the arguments of `qelsim run`.
runs=()
for s in $(seq 1 "$seeds"); do
    runs+=("b4s$s|--seats 1 2 3 4 --seed s$s")
    runs+=("b8s$s|--seats 1 2 3 4 5 6 7 8 --seed s$s")
done
runs+=("pve|--seats 1 2 3 4 --mode Pve --seed p")
runs+=("gauntlet|--seats 1 --mode Gacha")
runs+=("gauntlet_scripted|--seats 1 --mode Gacha --script $work/gauntlet.script")
runs+=("scripted169|--seats 1 2 3 4 --seed 169 --scripted-player 2 --stats")
runs+=("scripted76|--seats a b c d --seed 76 --scripted-player 2")
runs+=("late|--seats 1 2 3 4 --script $work/late.script")
runs+=("sync30|--seats 1 2 3 4 --seed a --sync-test 30")
runs+=("stats8|--seats 1 2 3 4 5 6 7 8 --seed st --stats")

one() {  # one BINARY SIDE NAME ARGS...
    local bin=$1 side=$2 name=$3
    shift 3
    "$bin" run "$@" --replay-out "$work/$side.$name.replay" > "$work/$side.$name.out" 2>&1
    echo "rc=$?" >> "$work/$side.$name.out"
}
jobs_max=${QEL_SAME_OUTPUT_JOBS:-4}
for entry in "${runs[@]}"; do
    name=${entry%%|*}
    args=${entry#*|}
    for side in before after; do
        bin=$before
        [ "$side" = after ] && bin=$after
        # shellcheck disable=SC2086
        one "$bin" "$side" "$name" $args &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n; done
    done
done
wait

failed=0
for entry in "${runs[@]}"; do
    name=${entry%%|*}
    for part in out replay replay.hash; do
        if ! cmp -s "$work/before.$name.$part" "$work/after.$name.$part"; then
            echo "DIFFERENT: $name ($part)"
            failed=$((failed + 1))
        fi
    done
    echo "$name: $(tail -1 "$work/after.$name.out"), $(grep -c '^hash ' "$work/after.$name.out") hash lines"
done
echo "${#runs[@]} runs compared, $failed differences"
[ "$failed" -eq 0 ]
