#!/usr/bin/env bash
# The hosted player end to end: the real plug-in in npharness, the stand-in
# player preloaded, a site on 127.0.0.1 whose feed pushes one item of
# "mimetype" 0. After "setFilename" and a click on the item the stand-in's
# log shows its start in the tile, every call on the harness's main thread,
# and the page's screenshot shows its stripes; Escape then closes the item
# without reaching the player. NPHARNESS_WMODE=opaque plays it on the
# windowless road.
# Usage: player_page.sh NPHARNESS PLUGIN PAGE STANDIN HTTP_FAULTS  (under with-xvfb.sh)
set -uo pipefail
harness=$1 plugin=$2 page=$3 standin=$4 faults=$5
dir=$(mktemp -d)
source "$(dirname "$0")/../support/checks.sh"
exec 3> >(exec python3 "$faults" --root "$dir" >"$dir/port")
trap 'exec 3>&-; rm -rf "$dir"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1 NPSTANDIN_LOG=$dir/standin.log
unset NPSTANDIN_MODE NPLUMERA_HOSTED_PLAYERS
for _ in $(seq 1 600); do [[ -s $dir/port ]] && break; sleep 0.1; done
port=$(head -1 "$dir/port")
[[ -n $port ]] || { echo "the HTTP server did not start"; exit 1; }
site=http://127.0.0.1:$port/files/site
mkdir -p "$dir/site/jsfeed"
: >"$dir/site/index.html"
convert -size 160x120 xc:'#e0e020' "$dir/site/tile.png"
clip=http://127.0.0.1:$port/ok/clip.swf?size=60000
cat >"$dir/site/jsfeed/player.js" <<FEED
plugin.setInformation({index: 0, sn: 1, mimetype: 0, title: 'Clip', thumb: '$site/tile.png',
                       source: '$clip'});
plugin.setTransationState(5, 0);
FEED

# Encoded: the page's folder is its address up to the last "/".
shot=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$dir/player.png")
"$harness" --plugin "$plugin" --preload "$standin" --page "$page" \
  --url "$site/index.html?name=libnpstandin.so&shot=$shot" --size 400x300 --timeout 600 \
  >"$dir/out" 2>"$dir/err"
rc=$?
cat "$dir/out"
check "npharness exit status" 0 "$rc"
[[ $rc -eq 0 ]] || tail -20 "$dir/err"
log=$dir/standin.log
check "NP_Initialize calls" 1 "$(grep -c ' NP_Initialize ' "$log")"
check "NPP_New with the embed arguments" 1 \
  "$(grep -c ' NPP_New mime=application/x-shockwave-flash mode=1 argc=3 width=100% height=100% wmode=opaque$' "$log")"
# The tile's drawable: the window record and each painting carry its size.
size=$(sed -n 's/.* GraphicsExpose paint drawable=0x[0-9a-f]* \([0-9]*x[0-9]*\) .*/\1/p' "$log" | head -1)
[[ -n $size ]] || { echo "FAIL no GraphicsExpose painting"; failures=$((failures + 1)); }
width=${size%x*} height=${size#*x}
check "NPP_SetWindow as the tile's drawable" \
  "NPP_SetWindow type=2 x=0 y=0 window=(nil) size=$size clip=0,0,$height,$width" \
  "$(grep -o 'NPP_SetWindow .*' "$log" | sort -u)"
check "the item's address streamed to the player" 1 "$(grep -c " NPP_NewStream url=$clip " "$log")"
# "[tid T pid P]": the main thread's id is the process id.
check "calls off the main thread" 0 "$(awk '{ gsub(/[][]/, ""); if ($2 != $4) n++ } END { print n + 0 }' "$log")"
check "calls from another process" 1 "$(awk '{ gsub(/[][]/, ""); print $4 }' "$log" | sort -u | wc -l)"
check "NP_Shutdown calls" 1 "$(grep -c ' NP_Shutdown$' "$log")"
# The page's only key is the Escape that closes the item: the player has none.
check "keys handed to the player" 0 "$(grep -c ' Key\(Press\|Release\) ' "$log")"
# Red and green stripes on the tile: a few hundred pixels of each.
colours() { convert "$dir/player.png" -alpha off -fuzz 25% -fill black +opaque "$1" -fill white -opaque "$1" \
  -format '%[fx:int(mean*w*h)]' info: 2>/dev/null; }
reds=$(colours '#ff0000') greens=$(colours '#00ff00')
check "the screenshot shows red stripes" yes "$( ((${reds:-0} > 200)) && echo yes || echo "no ($reds)")"
check "the screenshot shows green stripes" yes "$( ((${greens:-0} > 200)) && echo yes || echo "no ($greens)")"
[[ -n ${PLAYER_SHOT_DIR:-} ]] && cp "$dir/player.png" "$PLAYER_SHOT_DIR/"
if ((failures)); then echo "== stand-in log"; grep -v 'NPP_Write\|GraphicsExpose\|NPP_SetWindow' "$log" | head -40; fi
checks_summary
