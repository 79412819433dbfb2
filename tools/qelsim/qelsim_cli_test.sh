#!/usr/bin/env bash
# qelsim's command line: outputs and exit statuses of encode, decode and replay-text, and the
# refusals of run and replay (unreadable, over-large, hostile or malformed input); the watch verb
# points to qelwatch.
# Usage: qelsim_cli_test.sh QELSIM WORKDIR
set -u
qelsim=$1
work=$2
mkdir -p "$work"
failures=0

# expect STATUS EXPECTED-STDOUT-or-"-" ARGS...: runs qelsim, compares the status and the output.
expect() {
    local status=$1 expected=$2
    shift 2
    local out rc
    out=$("$qelsim" "$@" 2>"$work/stderr")
    rc=$?
    if [[ $rc -ne $status ]]; then
        echo "FAIL: qelsim $* exited $rc, expected $status: $(cat "$work/stderr")"
        failures=$((failures + 1))
    elif [[ $expected != "-" && $out != "$expected" ]]; then
        echo "FAIL: qelsim $*"
        echo "  got:      $out"
        echo "  expected: $expected"
        failures=$((failures + 1))
    fi
}

# stderr of the last run must mention the text.
mentions() {
    if ! grep -qF -- "$1" "$work/stderr"; then
        echo "FAIL: the message \"$(cat "$work/stderr")\" does not mention \"$1\""
        failures=$((failures + 1))
    fi
}

pickup='3,3,96,84,0,0,2,0,'
pickup_line='type=QelInput_PickUpCard code=3 player=3 time_raw=21600 key=43 sort=771 m_CardIndex=2'

expect 0 - --help
expect 2 - frobnicate
expect 2 -

# encode: the records of the wire form, by name or number.
expect 0 "$pickup" encode PickUpCard player=3 time_raw=21600 m_CardIndex=2
expect 0 "$pickup" encode 3 player=3 time_raw=21600 m_CardIndex=2
expect 0 '0,0,64,6,0,0,3,0,5,97,108,105,99,101,13,73,115,78,117,108,108,79,114,69,109,112,116,121,4,90,111,195,171,0,' \
    encode QelInput_StartGame time_raw=1600 'm_Uids=alice,,Zoë' m_GameMode=Pvp
expect 0 '1,3,96,84,0,0,2,0,1,0,0,0,3,0,255,255,' \
    encode MoveHero player=3 time_raw=21600 m_newGridX=2 m_newGridZ=1 m_curGridX=0 m_curGridZ=3 m_benchIdx=-1
expect 0 '11,3,96,84,0,0,255,255,2,0,0,3,0,0,0,0,207,0,' \
    encode EquipUnitItem player=3 time_raw=21600 unitBrainId=50331650 itemId=207
expect 0 '13,1,144,201,0,0,3,12,0,34,0,56,0,34,0,' \
    encode GachaSpawnUnit player=1 time_raw=51600 m_IdList=12,34,56 m_Winner=34
expect 1 - encode PickUpCard player=256
mentions "player brain id 256"
expect 1 - encode PickUpCard m_CardIndex=32768
mentions "m_CardIndex"
expect 1 - encode LockCards mLockCards=maybe
expect 2 - encode NoSuchCommand
expect 2 - encode PickUpCard itemIds=1
expect 2 - encode PickUpCard m_CardIndex
expect 2 - encode

# decode: back to back, in one or several arguments; bad bytes and records name where.
expect 0 "$pickup_line" decode "$pickup"
expect 0 "$pickup_line
type=QelInput_BuyExp code=4 player=3 time_raw=21600 key=43 sort=772" decode 3 3 96 84 0 0 2 0 4,3,96,84,0,0,
expect 0 'type=QelInput_StartGame code=0 player=0 time_raw=1600 key=3 sort=0 m_Uids=a\x2cb,IsNullOrEmpty m_GameMode=Pve' \
    decode 0,0,64,6,0,0,2,0,3,97,44,98,13,73,115,78,117,108,108,79,114,69,109,112,116,121,1,
expect 1 - decode 3,3,96,84,0,0,2
mentions "record 1 at byte 1"
expect 1 - decode 3,3,96,84,0,0,2,0,4,3,96,84,0
mentions "record 2 at byte 9"
expect 1 - decode 99,3,96,84,0,0
mentions "CreateInput 99"
expect 1 - decode 10,3,96,84,0,0,255,255
mentions "negative item count"
expect 1 - decode "$pickup"7
mentions "stray byte 9"
expect 1 - decode 3,3,300
mentions "byte 3"
expect 2 - decode

# replay-text: a text the writer makes, with CR LF as well; a broken one names its line.
printf '43\n\t\t%s\n====\n====\n====\n##40\t\t%s\n====\n====\n====\n' "$pickup" "$pickup" >"$work/good.txt"
expect 0 "frame key=43 line=1
  input line=2 $pickup_line
received frame=40 line=6 $pickup_line
summary frames=1 scheduled=1 received=1" replay-text "$work/good.txt"
sed 's/$/\r/' "$work/good.txt" >"$work/crlf.txt"
expect 0 - replay-text "$work/crlf.txt"
printf '43\n\t\t3,3,96,84,0,0,2,0\n====\n====\n====\n====\n====\n====\n' >"$work/bad.txt"
expect 1 - replay-text "$work/bad.txt"
mentions "bad.txt: line 2"
expect 2 - replay-text "$work/missing.txt"
expect 2 - replay-text

# The same malformed text is a problem in the input (1) for replay-text and replay alike; a
# folder, a missing file or a file over the 8 MiB cap is unreadable input (2).
cp "$work/bad.txt" "$work/badrun.replay"
echo 'end frame=50' >"$work/badrun.replay.hash"
expect 1 - replay "$work/badrun.replay"
mentions "line 2"
mkdir -p "$work/folder"
expect 2 - replay-text "$work/folder"
mentions "is a folder, not a file"
expect 2 - replay "$work/folder"
expect 2 - run --seats 1 2 --script "$work/folder"
mentions "is a folder, not a file"
truncate -s 50M "$work/huge.txt"
expect 2 - replay-text "$work/huge.txt"
mentions "larger than the 8 MiB allowed"
# Under the cap, a text of line feeds fails on its first line without reading on.
head -c 7000000 /dev/zero | tr '\0' '\n' >"$work/feeds.txt"
expect 1 - replay-text "$work/feeds.txt"
mentions "line 1: frame key or record line expected"

# A replay runs as far as its recorded facts justify: a hostile schedule naming a far frame, or
# facts that close nothing, fail at once instead of running for minutes or passing.
for key in 2000000000 2147483647; do
    printf '%s\n====\n====\n====\n====\n====\n====\n' "$key" >"$work/far.replay"
    : >"$work/far.replay.hash"
    start=$SECONDS
    expect 1 - replay "$work/far.replay"
    mentions "nothing to compare"
    echo 'end frame=400' >"$work/far.replay.hash"
    expect 1 - replay "$work/far.replay"
    mentions "frame $key lies beyond the 400000 frames a replay may run"
    [[ $((SECONDS - start)) -le 2 ]] || { echo "FAIL: the hostile replay took $((SECONDS - start)) s"; failures=$((failures + 1)); }
done
printf '====\n====\n====\n====\n====\n====\n' >"$work/empty.replay"
echo 'hash round=1 frame=99999999 value=1' >"$work/empty.replay.hash"
expect 1 - replay "$work/empty.replay"
mentions "frame 99999999 lies beyond"

# A gauntlet replay reproduces the fight's end and winner, not just its (absent) round hashes.
expect 0 - run --seats 1 --mode Gacha --replay-out "$work/g.replay"
expect 0 - replay "$work/g.replay"
grep -q '^gauntlet winner unit=2028 ' "$work/g.replay.hash" || { echo "FAIL: no gauntlet winner recorded"; failures=$((failures + 1)); }
sed -i 's/^gauntlet winner unit=2028 /gauntlet winner unit=2024 /' "$work/g.replay.hash"
expect 1 - replay "$work/g.replay"
sed -i 's/^end frame=\([0-9]*\)/end frame=1\1/' "$work/g.replay.hash"
expect 1 - replay "$work/g.replay"

# Echoed input is cut: a long bad token never comes back whole.
long=$(head -c 100000 /dev/zero | tr '\0' 'x')
expect 1 - encode PickUpCard "m_CardIndex=$long"
[[ $(wc -c <"$work/stderr") -lt 200 ]] || { echo "FAIL: encode echoed $(wc -c <"$work/stderr") bytes"; failures=$((failures + 1)); }
printf '10 PickUpCard player=1 m_CardIndex=%s\n' "$long" >"$work/long.script"
expect 1 - run --seats 1 2 --script "$work/long.script"
mentions "long.script:1: m_CardIndex"
[[ $(wc -c <"$work/stderr") -lt 200 ]] || { echo "FAIL: run echoed $(wc -c <"$work/stderr") bytes"; failures=$((failures + 1)); }

# A seat played from outside cannot have an id that makes it a bot.
printf 'human 1\n' >"$work/human1.script"
expect 2 - run --seats -5 6 --script "$work/human1.script"
mentions "starts with '-'"
expect 2 - run --seats -5 6 --scripted-player 1

# The sync test compares against the frames as they were last run: inputs that come late and roll
# the match back are no difference.
cat >"$work/late.script" <<'SCRIPT'
human 2
100 PickUpCard player=2 m_CardIndex=0 time_raw=48600
130 PickUpCard player=2 m_CardIndex=1 time_raw=50000
131 BuyExp player=2 time_raw=55000
SCRIPT
"$qelsim" run --seats u7301 u7302 u7303 u7304 --script "$work/late.script" --sync-test 8 --max-ticks 260 \
    >"$work/late.out" 2>&1
if grep -q 'differs' "$work/late.out" || ! grep -q 'did not end within 260 ticks' "$work/late.out"; then
    echo "FAIL: sync test with late inputs: $(tail -2 "$work/late.out")"
    failures=$((failures + 1))
fi

# Watching is the program qelwatch.
expect 2 - watch --seats a b
mentions "qelwatch"

if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all qelsim command-line checks passed"
