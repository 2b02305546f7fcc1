#!/usr/bin/env bash
# The real plug-in in npharness loads the stand-in player named by the page
# from its own process (--preload) or from the parent's (--fork), on the
# browser thread, and shuts it down once; names it must refuse load nothing.
# Usage: player_load.sh NPHARNESS PLUGIN PAGE STANDIN
set -uo pipefail
harness=$1 plugin=$2 page=$3 standin=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export NPSTANDIN_LOG=$dir/standin.log
unset NPSTANDIN_MODE NPLUMERA_HOSTED_PLAYERS
fail=0

# run NAME [OPTION...]: one page run naming NAME; sets $pid to npharness's.
run() {
  local name=$1
  shift
  : >"$NPSTANDIN_LOG"
  "$harness" --plugin "$plugin" --page "$page" --url "file://$page?name=$name" --timeout 60 \
    "$@" >"$dir/out" 2>"$dir/err" &
  pid=$!
  wait $pid || { echo "npharness ended with $? for $name $*"; cat "$dir/out" "$dir/err"; fail=1; }
}

# Every line of the stand-in's log comes from the thread whose id is the
# process id: the main thread of process $1.
on_main_thread() {
  awk -v want="$1" '{ gsub(/[][]/, ""); if ($2 != want || $4 != want) bad = 1 } END { exit bad }' \
    "$NPSTANDIN_LOG"
}

check_loaded() {
  local what=$1 process=$2
  [[ $(grep -c 'NP_Initialize' "$NPSTANDIN_LOG") == 1 ]] || { echo "$what: not initialised once"; fail=1; }
  [[ $(grep -c 'NP_Shutdown' "$NPSTANDIN_LOG") == 1 ]] || { echo "$what: not shut down once"; fail=1; }
  on_main_thread "$process" || { echo "$what: calls off the main thread of $process"; fail=1; }
}

run libnpstandin.so --preload "$standin"
check_loaded "preloaded" "$pid"

run libnpstandin.so --preload "$standin" --fork
child=$(awk 'NR == 1 { gsub(/[][]/, ""); print $4 }' "$NPSTANDIN_LOG")
[[ -n $child && $child != "$pid" ]] || { echo "forked: not loaded in a child process"; fail=1; }
check_loaded "forked" "$child"

export NPLUMERA_HOSTED_PLAYERS=libother.so:libnpstandin.so
run libnpstandin.so --preload "$standin"
check_loaded "allowed" "$pid"

# Refused names load nothing and say so.
export NPLUMERA_HOSTED_PLAYERS=libother.so
for name in libnpstandin.so libc.so.6 ../libnpstandin.so "$standin"; do
  run "$name" --preload "$standin"
  [[ -s $NPSTANDIN_LOG ]] && { echo "$name: loaded"; cat "$NPSTANDIN_LOG"; fail=1; }
  grep -qF "player library \"$name\" refused" "$dir/err" || { echo "$name: not refused"; fail=1; }
done
exit $fail
