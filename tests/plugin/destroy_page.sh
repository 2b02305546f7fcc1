#!/usr/bin/env bash
# The real plug-in in npharness under a page that destroys the instance from
# inside calls into it (pages/destroy.js: an event's handler, a reading of
# what the page hands over, the hosted player's call). A site folder
# is served under http://127.0.0.1:1/site/ without a server. For each case:
# the page's verdict, no call of the plug-in for the destroyed instance in
# the browser's log, every counter at 0 once the instance went; for the
# player the stand-in's own NPP_Destroy only after its call into the page
# returned. In a sanitizer build a use of freed memory ends npharness.
# Usage: destroy_page.sh NPHARNESS PLUGIN PAGE STANDIN  (under with-xvfb.sh)
set -uo pipefail
harness=$1 plugin=$2 page=$3 standin=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/../support/checks.sh"
export LIBGL_ALWAYS_SOFTWARE=1
unset NPSTANDIN_MODE NPSTANDIN_SCRIPT NPLUMERA_HOSTED_PLAYERS
site=http://127.0.0.1:1/site
mkdir -p "$dir/site/jsfeed" "$dir/site/thumbs"
: >"$dir/site/index.html"
convert -size 160x120 xc:'#e0e020' "$dir/site/tile.png"
head -c 60000 /dev/zero >"$dir/site/clip.swf"
cat >"$dir/site/jsfeed/player.js" <<FEED
plugin.setInformation({index: 0, sn: 1, mimetype: 0, title: 'Clip', thumb: '$site/tile.png',
                       source: '$site/clip.swf'});
plugin.setTransationState(5, 0);
FEED

# "player" calls into the page from the stand-in's NPP_New, "player-paint"
# from its first painting of the tile.
for case in event event-read read settings player player-paint; do
  out=$dir/$case.out log=$dir/$case.npn standin_log=$dir/$case.standin
  extra=() when=
  if [[ $case == player* ]]; then
    extra=(--preload "$standin")
    export NPSTANDIN_SCRIPT='gone()' NPSTANDIN_LOG=$standin_log
    if [[ $case == player ]]; then
      export NPSTANDIN_MODE=evaluate; when=NPP_New
    else
      export NPSTANDIN_MODE=paint-evaluate; when=GraphicsExpose
    fi
  fi
  "$harness" --plugin "$plugin" "${extra[@]}" --page "$page" --url "$site/index.html?case=${case%-paint}" \
    --serve "$site/=$dir/site" --size 400x300 --timeout 300 --log "$log" >"$out" 2>"$dir/$case.err"
  rc=$?
  unset NPSTANDIN_MODE NPSTANDIN_SCRIPT NPSTANDIN_LOG
  check "$case: npharness exit status" 0 "$rc"
  if [[ $rc -ne 0 ]]; then cat "$out"; tail -30 "$dir/$case.err"; fi
  check "$case: the page saw the instance go" 1 "$(grep -c '^ok destroyed$' "$out")"
  check "$case: nothing ran for it afterwards" 1 "$(grep -c '^ok quiet$' "$out")"
  check "$case: browser calls for the destroyed instance" 0 "$(grep -c 'called with a destroyed instance' "$log")"
  check "$case: counters left after the destroy" "" \
    "$(awk '$1 == "after-destroy" && $3 != ($2 == "NPP_ModuleObjectCount" ? 1 : 0)' "$out")"
  if [[ $case == player* ]]; then
    evaluated=$(grep -n " NPN_Evaluate(gone()) from $when ok=1 value=5$" "$standin_log" | cut -d: -f1)
    destroyed=$(grep -n ' NPP_Destroy ' "$standin_log" | cut -d: -f1)
    check "$case: the call into the page answered" yes "$([[ -n $evaluated ]] && echo yes || echo no)"
    check "$case: its instance destroyed once, after the call returned" yes \
      "$([[ -n $evaluated && $destroyed =~ ^[0-9]+$ && $destroyed -gt $evaluated ]] && echo yes || echo "no ($evaluated, $destroyed)")"
    check "$case: NP_Shutdown" 1 "$(grep -c ' NP_Shutdown$' "$standin_log")"
  fi
done
checks_summary
