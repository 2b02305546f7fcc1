#!/usr/bin/env bash
# The plug-ins in QtWebKit, from a plug-in folder as a user lays it out
# (both libraries, the picture folder beside nplumera.so), under with-xvfb.sh:
#   listing   both plug-ins listed with names, descriptions and MIME types;
#             an <embed> and an <object> get their page objects
#   checkenv  check() answers true without obVV and false with obVV=SIS
#   two       a second copy of nplumera.so in another folder of the path:
#             the browser lists the plug-in and does not abort
#   site      the demo site served on 127.0.0.1: the feed and its pictures
#             fetched through the browser, pictures on the screen, a key that
#             moves the wall, a double click into the single view and Escape
#             back, and the page closed with no gallery thread or shared
#             memory segment left (the browser's own segments, ipcs -m)
#   player    the hosted player drawn into the page: the stand-in player
#             preloaded into the browser, a site whose feed pushes one item
#             of "mimetype" 0 with a yellow thumbnail; a click plays it in
#             its tile (the stand-in's stripes on the screen) and Escape
#             closes it again
#   destroy   a page that removes its gallery from inside calls the plug-in
#             makes into it (pages/destroy.html: both handlers of an event,
#             a reading of what a handler or the page hands over, a call that
#             waited for the first drawable; the player's site with the
#             stand-in calling the page from its NPP_New and from its first
#             painting): the browser lives on, the gallery's threads end
#             with the removal, the stand-in's instance goes after its call
#   feeds     feeds the loopback fault server never ends: one without a
#             length past the 4 MiB limit, one announcing 64 MiB; the browser
#             ends each connection (the plug-in cut it)
# Usage: qtwebkit_pages.sh SOURCE_DIR NPLUMERA NPCHECKENV NPSTANDIN
set -uo pipefail
root=$1 nplumera=$2 npcheckenv=$3 standin=$4
source "$root/tests/support/checks.sh"
holds() {
  local name=$1
  shift
  if "$@"; then check "$name" yes yes; else check "$name" yes no; fi
}
browser="/usr/bin/python3 $root/tests/qtwebkit/qtbrowser.py"
work=$(mktemp -d)
server=
stop() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
export LIBGL_ALWAYS_SOFTWARE=1 XDG_RUNTIME_DIR=$work
mkdir -p "$work/plugins" "$work/second"
cp "$nplumera" "$npcheckenv" "$work/plugins/"
cp -r "$(dirname "$nplumera")/picture" "$work/plugins/"
export QTWEBKIT_PLUGIN_PATH=$work/plugins
page="file://$root/tests/qtwebkit/pages/plugins.html"

out=$($browser "$page" --limit 60 --wait "document.readyState == 'complete'" --print "listing()" \
  --print "typeof document.getElementById('checkenv').check" \
  --print "typeof document.getElementById('gallery').getVersion" 2>"$work/err")
holds "the browser ran the listing page" test $? -eq 0
holds "nplumera listed with its MIME type" grep -q "application/x-lumera-plugin | [^|]*Lumera[^|]* | ." <<<"$out"
holds "npcheckenv listed with its MIME type" grep -q "application/x-orbilan-checkenv | Orbilan Check Environment Plugin | ." <<<"$out"
holds "the <embed> has its page object" grep -q "typeof document.getElementById('checkenv').check = function" <<<"$out"
holds "the <object> has its page object" grep -q "typeof document.getElementById('gallery').getVersion = function" <<<"$out"

for vendor in unset SIS; do
  if [[ $vendor == unset ]]; then want=True; else want=False; fi
  out=$( ( [[ $vendor == unset ]] && unset obVV || export obVV=$vendor
           exec $browser "$page" --limit 60 --wait "document.readyState == 'complete'" \
             --print "document.getElementById('checkenv').check()" ) 2>>"$work/err")
  holds "check() with obVV $vendor answers $want" grep -q "check() = $want" <<<"$out"
done

cp "$nplumera" "$work/second/"
cp -r "$work/plugins/picture" "$work/second/"
out=$(QTWEBKIT_PLUGIN_PATH=$work/plugins:$work/second $browser "$page" --limit 60 \
  --wait "document.readyState == 'complete'" --print "listing()" \
  --print "typeof document.getElementById('gallery').getVersion" 2>>"$work/err")
holds "with two copies the browser lives on" test $? -eq 0
holds "with two copies the plug-in is listed" grep -q "application/x-lumera-plugin | " <<<"$out"
holds "with two copies the gallery has its page object" grep -q "getVersion = function" <<<"$out"

# serve DIR LOG: DIR on 127.0.0.1 (the server's pid in $server); sets $port
# once the server names the free port it took, empty when it does not.
serve() {
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" >"$2" 2>&1 &
  server=$!
  port=
  for _ in $(seq 1 600); do
    port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$2")
    [[ -n $port ]] && break
    sleep 0.1
  done
}

# The demo site.
serve "$root/sample/gallery" "$work/server.log"
holds "the site is served" test -n "$port"
site="http://127.0.0.1:$port/index.html#t=flowers"
# Opened, tried and closed twice: a second round that leaves more threads
# than the first left an instance's threads behind.
$browser "$site" --size 1024x600 --limit 120 \
  --pixel-wait 500,260,ff6600,60 --settle \
  --click 150,300 --settle --shot "$work/wall.png" --key Right --changed --settle --shot "$work/right.png" \
  --dclick 510,270 --changed --settle --shot "$work/single.png" \
  --key Escape --changed --settle --shot "$work/back.png" \
  --close --sleep 2 --threads --segments \
  --eval "location.href = '$site'" --wait "document.getElementById('gallery') != null" \
  --pixel-wait 500,260,ff6600,60 --close --sleep 2 --threads --segments >"$work/site.log" 2>>"$work/err"
status=$?
holds "the site's steps held" test $status -eq 0
holds "the feed was fetched through the browser" grep -q "GET /jsfeed/" "$work/server.log"
holds "the pictures were fetched" grep -q "GET /thumbs/" "$work/server.log"
differs() { ! cmp -s "$1" "$2"; }
holds "Right moved the wall" differs "$work/wall.png" "$work/right.png"
holds "the double click opened the single view" differs "$work/right.png" "$work/single.png"
holds "Escape left the single view" differs "$work/single.png" "$work/back.png"
threads=($(awk '/^threads/ {print $2}' "$work/site.log"))
holds "the gallery's threads ended with the page (${threads[*]})" test "${threads[1]:-x}" -le "${threads[0]:-0}"
segments=($(awk '/^segments/ {print $2}' "$work/site.log"))
holds "no shared memory segment left (${segments[*]})" test "${segments[1]:-x}" -le "${segments[0]:-0}"

# The hosted player.
kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
server=
mkdir -p "$work/player/jsfeed"
serve "$work/player" "$work/player.server.log"
holds "the player's site is served" test -n "$port"
convert -size 160x120 xc:'#e0e020' "$work/player/tile.png"
# What the item plays: the stand-in shows the bytes it receives.
head -c 60000 /dev/zero >"$work/player/clip.swf"
cat >"$work/player/index.html" <<'PAGE'
<!DOCTYPE html>
<html><head><style>html, body { margin: 0; height: 100%; background: #000; -webkit-user-select: none; }
embed { width: 100%; height: 100%; display: block; }</style></head><body>
<embed id="gallery" type="application/x-lumera-plugin" wmode="opaque">
<script>
var plugin = document.getElementById("gallery");
plugin.init(0);
plugin.setProperty({rownum: "2"});
plugin.setFilename("libnpstandin.so");
plugin.serve(location.href.replace(/#.*$/, "") + "#t=player", 1);
</script></body></html>
PAGE
cat >"$work/player/jsfeed/player.js" <<FEED
plugin.setInformation({index: 0, sn: 1, mimetype: 0, title: 'Clip',
                       thumb: 'http://127.0.0.1:$port/tile.png',
                       source: 'http://127.0.0.1:$port/clip.swf'});
plugin.setTransationState(5, 0);
FEED
# Two rows: the only item is the first tile of the top row. A second click
# a little beside the first: the browser may take the first for the focus
# alone, and a tile already playing keeps the second for its player.
LD_PRELOAD=$standin NPSTANDIN_LOG=$work/standin.log $browser "http://127.0.0.1:$port/index.html" \
  --size 1024x600 --limit 120 --pixel-wait 510,170,e0e020,40 --click 150,400 --settle --move 510,170 --sleep 1 \
  --click 510,170 --sleep 1 --move 512,172 --sleep 1 --click 512,172 \
  --settle --shot "$work/playing.png" --key Escape --settle --shot "$work/closed.png" --close \
  >"$work/player.log" 2>>"$work/err"
holds "the player's steps held" test $? -eq 0
holds "the player started in the tile" grep -q ' NPP_New mime=application/x-shockwave-flash ' "$work/standin.log"
holds "the player painted the tile's drawable" grep -q ' GraphicsExpose paint ' "$work/standin.log"
# The stand-in's red and green stripes: a few hundred pixels of each.
stripes() {
  local n
  n=$(convert "$1" -alpha off -fuzz 25% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h)]' info: 2>/dev/null)
  ((${n:-0} > 200))
}
holds "the page shows the player's red stripes" stripes "$work/playing.png" '#ff0000'
holds "the page shows the player's green stripes" stripes "$work/playing.png" '#00ff00'
holds "Escape closed the item" eval '! stripes "$work/closed.png" "#ff0000" && ! stripes "$work/closed.png" "#00ff00"'
holds "Escape did not reach the player" test "$(grep -c ' Key\(Press\|Release\) ' "$work/standin.log")" -eq 0

# Pages that remove the gallery from inside a call into them: the browser's
# threads while the gallery runs, then after the removal. "waiting" calls
# before the first drawable, so its gallery goes as soon as it starts: its
# threads after the removal are no more than the first case's.
for case in event event-read read settings waiting; do
  if [[ $case == waiting ]]; then
    steps=()
  else
    steps=(--threads --eval "start('$case')")
  fi
  $browser "file://$root/tests/qtwebkit/pages/destroy.html#$case" --size 640x400 --limit 60 \
    --wait "document.readyState == 'complete'" --sleep 1 "${steps[@]}" --wait "outcome != ''" --sleep 2 \
    --print "outcome" --threads >"$work/destroy-$case.log" 2>>"$work/err"
  holds "$case: the browser lived on" test $? -eq 0
  holds "$case: the page removed the gallery once" grep -q "^outcome = removed 1 " "$work/destroy-$case.log"
  threads=($(awk '/^threads/ {print $2}' "$work/destroy-$case.log"))
  if [[ $case == waiting ]]; then
    holds "$case: the gallery's threads ended (${threads[*]}, $after)" test "${threads[0]:-x}" -le "$after"
  else
    holds "$case: the gallery's threads ended (${threads[*]})" test "${threads[1]:-x}" -lt "${threads[0]:-0}"
    [[ $case == event ]] && after=${threads[1]:-0}
  fi
done
# The player's site again, its page removing the gallery when the stand-in
# evaluates "gone()" in it.
sed 's|^var plugin = document.getElementById("gallery");$|&\
var removed = 0;\
function gone() { if (plugin.parentNode) { plugin.parentNode.removeChild(plugin); removed++; } return 5; }|' \
  "$work/player/index.html" >"$work/player/destroy.html"
for mode in evaluate paint-evaluate; do
  log=$work/standin-$mode.log
  LD_PRELOAD=$standin NPSTANDIN_MODE=$mode NPSTANDIN_SCRIPT='gone()' NPSTANDIN_LOG=$log \
    $browser "http://127.0.0.1:$port/destroy.html" --size 1024x600 --limit 120 \
    --pixel-wait 510,170,e0e020,40 --threads --click 150,400 --settle --move 510,170 --sleep 1 \
    --click 510,170 --sleep 1 --move 512,172 --sleep 1 --click 512,172 \
    --wait "removed > 0" --sleep 2 --print "removed" --threads --close \
    >"$work/destroy-$mode.log" 2>>"$work/err"
  holds "player $mode: the browser lived on" test $? -eq 0
  holds "player $mode: the page removed the gallery" grep -q "^removed = 1" "$work/destroy-$mode.log"
  threads=($(awk '/^threads/ {print $2}' "$work/destroy-$mode.log"))
  holds "player $mode: the gallery's threads ended (${threads[*]})" test "${threads[1]:-x}" -lt "${threads[0]:-0}"
  evaluated=$(grep -n ' NPN_Evaluate(gone()) from [A-Za-z_]* ok=1 value=5$' "$log" | cut -d: -f1)
  destroyed=$(grep -n ' NPP_Destroy ' "$log" | cut -d: -f1)
  holds "player $mode: its instance went after its call into the page ($evaluated, $destroyed)" \
    test -n "$evaluated" -a "${destroyed:-0}" -gt "${evaluated:-0}"
done
# Feeds past the limit, from the loopback fault server; its pages are below
# /files/. The page takes the address of the answer's folder before init(),
# so that its feed is asked of that answer.
kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
mkdir -p "$work/feeds/site"
mkfifo "$work/faults.in"
python3 "$root/tests/npharness/http_faults.py" --root "$work/feeds" <"$work/faults.in" \
  >"$work/faults.port" 2>"$work/faults.err" &
server=$!
exec {faults_in}>"$work/faults.in"
port=
for _ in $(seq 1 600); do
  port=$(head -n 1 "$work/faults.port")
  [[ -n $port ]] && break
  sleep 0.1
done
holds "the fault server is up" test -n "$port"
cat >"$work/feeds/site/index.html" <<'PAGE'
<!DOCTYPE html>
<html><head><style>html, body { margin: 0; height: 100%; background: #000; }
embed { width: 100%; height: 100%; display: block; }</style></head><body>
<embed id="gallery" type="application/x-lumera-plugin" wmode="opaque">
<script>
// The answers the browser ended, a line "KIND BYTES" each.
function left() {
  var request = new XMLHttpRequest();
  request.open("GET", "/left", false);
  request.send();
  return request.responseText;
}
var kind = location.search.slice(1);
history.replaceState(null, "", "/" + kind + "/site/index.html");
var plugin = document.getElementById("gallery");
plugin.init(0);
plugin.setProperty({rownum: "2"});
plugin.serve(location.href + "#t=big", 1);
</script></body></html>
PAGE
for kind in open long; do
  $browser "http://127.0.0.1:$port/files/site/index.html?$kind" --limit 120 \
    --wait "left().indexOf('$kind ') >= 0" --print "left()" --close >"$work/feed-$kind.log" 2>>"$work/err"
  holds "the browser ended the $kind feed" test $? -eq 0
done
holds "the feed without a length was cut past the limit" \
  grep -q "feed http://127.0.0.1:$port/open/site/jsfeed/big.js?v=[0-9.]* passed the limit of 4194304 bytes: cut" \
  "$work/feed-open.log"
holds "the feed announcing 64 MiB was refused" \
  grep -q "feed http://127.0.0.1:$port/long/site/jsfeed/big.js?v=[0-9.]* announces 67108864 bytes, past the limit" \
  "$work/feed-long.log"
exec {faults_in}>&-
wait "$server"
server=

[[ -n ${QTWEBKIT_KEEP:-} ]] && cp "$work"/*.png "$QTWEBKIT_KEEP"/ 2>/dev/null
checks_summary
