#!/usr/bin/env bash
# Fuzzes the client's handling of the game server's data answers (mails, friends, applications,
# searches, friend-room seats, invitations and chat, room status, leaderboard, mastery) through
# their real handlers, for a bounded time: tools/fuzz-client-data.sh [SECONDS] (default 60).
TARGET=qel_fuzz_client_data
MAX_LEN=8192
source "$(dirname "$0")/fuzz/run.sh"
seed mails '[{"o":1,"r":0,"d":{"mails":[{"id":"3","title":"Hi","content":"x","time":"1700000000","read":"0","received":"0","candy":"5"}]}},{"o":2,"r":0,"d":{"status":"1"}},{"o":3,"r":0,"d":{"status":"1","candy":"5"}},{"o":6,"r":0,"d":{"count":"2"}}]'
seed friends '[{"o":7,"r":0,"d":{"friends":[{"uid":"12","name":"Bo","avatar":"1","trophy":"30","online":"1"}]}},{"o":8,"r":0,"d":{"applications":[{"uid":"13","name":"Cy"}]}},{"o":10,"r":0,"d":{"uid":"12","name":"Bo"}},{"o":11,"r":0,"d":{"status":"1"}}]'
seed rooms '[{"o":12,"r":0,"d":{"seats":"12:Bo:1|7:Me:0","status":"1"}},{"o":13,"r":0,"d":{"invitations":[{"roomId":"5","uid":"12","name":"Bo"}]}},{"o":14,"r":0,"d":{"chats":[{"id":"1","uid":"12","msg":"0|hi|1700000000"}]}},{"o":16,"r":0,"d":{"status":"1","type":"2"}},{"o":17,"r":0,"d":{"list":[{"uid":"7","name":"Me","rank":"2","trophy":"40"}]}}]'
run_fuzz "${1:-60}"
