#!/usr/bin/env bash
# Runs the front page in npharness against the real plug-in (under Xvfb),
# reads the plug window's name with xprop while the page runs, and checks
# the page's verdict and the counters after destroy and shutdown.
# Usage: front_page.sh NPHARNESS PLUGIN PAGE
set -uo pipefail
harness=$1 plugin=$2 page=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$harness" --plugin "$plugin" --page "$page" --log "$dir/npn.log" >"$dir/out" 2>"$dir/err" &
pid=$!
win=
for _ in $(seq 1 200); do
  win=$(awk '/^plug-window/ {print $2}' "$dir/out")
  [[ -n $win ]] && break
  sleep 0.05
done
names=$( [[ -n $win ]] && xprop -id "$win" WM_NAME WM_ICON_NAME)
wait $pid
rc=$?
cat "$dir/out"
fail=0
[[ $rc -eq 0 ]] || { echo "npharness ended with $rc"; cat "$dir/err"; fail=1; }
grep -q '^FAIL' "$dir/out" && fail=1
grep -qx 'WM_NAME(STRING) = "Plugin"' <<<"$names" || { echo "plug window name: $names"; fail=1; }
grep -qx 'WM_ICON_NAME(STRING) = "Plugin"' <<<"$names" || { echo "plug window icon name: $names"; fail=1; }
# After destroy only the module is left; after shutdown nothing.
bad=$(awk '($1 == "after-destroy" && $3 != ($2 == "NPP_ModuleObjectCount" ? 1 : 0)) ||
           ($1 == "after-shutdown" && $3 != 0)' "$dir/out")
[[ -z $bad ]] || { echo "counters left: $bad"; fail=1; }
grep -q '^after-shutdown LumeraJSObjectCount 0$' "$dir/out" || { echo "no counters printed"; fail=1; }
grep -q 'NPN_PluginThreadAsyncCall' "$dir/npn.log" || { echo "no asynchronous call logged"; fail=1; }
exit $fail
