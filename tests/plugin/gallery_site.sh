#!/usr/bin/env bash
# The demo site end to end, under with-xvfb.sh with Mesa's software
# renderer: scripts/run-gallery.sh serves sample/gallery on 127.0.0.1 and
# opens it in npharness with the real plug-in, once for each first address.
#   flowers   the page's calls; the feed fetched with the plug-in's version,
#             again after Right moved along the wall (state 2) and not after
#             its last batch (state 5); each thumbnail fetched once; 30 tiles
#             on the screen once zoomed out; in the single view the
#             first flower's callout link asks the page for its hash and
#             the second's opens a window
#   nothing   state 6
#   greenhouse a menu address without a feed: the wait dialog's light turns
#             until its close button cancels; a click on the side menu's
#             "Empty bed" row serves it, and its state 6 shows the "No Data"
#             translation (a golden picture); closing that opens the search
#             menu, where a click on "Garden" slides its entries in and one
#             on the leaf "Weeds" serves it
#   folder    a folder address served at load puts the folder's picture on
#             the wall
#   kinds     a click on the shop item asks the page for its details, which
#             complete it; items of an earlier serve or with a mistyped field
#             fetch nothing
# Every wait polls with a generous limit: a sanitizer build on a loaded
# machine takes seconds for what takes a frame here.
# Usage: gallery_site.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root=$1 build=$2
source "$root/tests/support/checks.sh"
source "$root/tests/support/screen_checks.sh"
# A screen check that fails counts as one failed check.
fail() { echo "FAIL $1"; failures=$((failures + 1)); return 1; }
site=$root/sample/gallery
golden=$root/tests/plugin/golden
work=$(mktemp -d)
run=
trap '[[ -n $run ]] && kill "$run" 2>/dev/null; wait; rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$work/local"
convert -size 200x150 xc:#804020 "$work/local/a.png"

# start NAME ADDRESS: the gallery serving ADDRESS first; its files in $work/NAME.
start() {
  out=$work/$1
  "$root/scripts/run-gallery.sh" --no-build --seconds 900 --out "$out" --pictures "$work/local" \
    --address "$2" "$build" >"$out.txt" 2>&1 &
  run=$!
  plug=
  for _ in $(seq 1 1200); do
    plug=$(awk '/^plug-window/ {print $2}' "$out/page.log" 2>/dev/null)
    gallery=$plug
    [[ -n $plug ]] && return 0
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL $1: no plug window"; cat "$out.txt" "$out/page.log" 2>/dev/null
  exit 1
}
stop() { kill "$run" 2>/dev/null; wait "$run" 2>/dev/null; run=; }
# logged FILE PATTERN [N]: until N lines (default 1) of FILE match, for up
# to two minutes.
logged() {
  for _ in $(seq 1 1200); do
    [[ $(count "$1" "$2") -ge ${3:-1} ]] && return 0
    sleep 0.1
  done
  return 1
}
count() { grep -cE "$2" "$out/$1" 2>/dev/null; }
# clicks X Y PATTERN [N]: up to three clicks at (X, Y) of the plug window,
# each until N lines (default 1) of the page's log match.
clicks() {
  for _ in 1 2 3; do
    xdotool mousemove --window "$plug" "$1" "$2" click 1
    logged page.log "$3" "${4:-1}" && return 0
  done
  return 1
}
# shows SHOT RRGGBB: a tile of the colour is on the screenshot $work/SHOT.png.
shows() {
  local box
  box=$(convert "$work/$1.png" -alpha off -fuzz 5% -fill black +opaque "#$2" -format %@ info: 2>/dev/null)
  [[ ${box%%x*} -gt 8 ]]
}
colour() { convert "$1" -format '%[hex:p{1,1}]' info: | cut -c1-6; }
# tiles SHOT: how many of the 30 flowers show.
tiles() {
  local n=0 f
  for f in "$site"/thumbs/*.png; do shows "$1" "$(colour "$f")" && n=$((n + 1)); done
  echo $n
}
# lettered WxH+X+Y [X Y]: screenshots until white letters show in the part
# (a panel's rows are drawn), for up to a minute; with X Y the pointer moves
# a pixel there before each (the side menu opens under it).
lettered() {
  for try in $(seq 1 120); do
    [[ $# -ge 3 ]] && xdotool mousemove --window "$plug" "$2" $(($3 + try % 2))
    sleep 0.5
    screen letters
    crop letters "$1"
    convert "$work/letters-part.png" -format %c histogram:info: | grep -qi '#FFFFFF' && return 0
  done
  return 1
}
# Until the screenshot shows `want` flowers, for up to two minutes.
wait_tiles() {
  local want=$1 got=0
  for _ in $(seq 1 120); do
    screen wall
    got=$(tiles wall)
    [[ $got -ge $want ]] && break
    sleep 1
  done
  echo "$got"
}

# link PATTERN FILE [SHOT]: in the single view, with the pointer kept moving
# over the strip, the information bar's callout (the band above the bar, at
# the window's bottom third) and its link button, found by its blue; clicked
# until FILE has a line matching PATTERN, for up to a minute each. With SHOT,
# only once the callout differs from $work/SHOT-part.png (another item's).
# Only a callout that stayed as it was since the last round is clicked: while
# the view turns to the next item, the last item's link may still be there.
link() {
  local try box w h x y rest
  rm -f "$work/settled-part.png"
  for try in $(seq 1 120); do
    xdotool mousemove --window "$plug" 520 $((560 + try % 2))
    sleep 0.5
    screen callout
    crop callout 1024x76+0+400
    if ! compare -metric AE "$work/callout-part.png" "$work/settled-part.png" null: 2>/dev/null; then
      cp "$work/callout-part.png" "$work/settled-part.png"
      continue
    fi
    if [[ $# -ge 3 ]] && compare -metric AE "$work/callout-part.png" "$work/$3-part.png" null: 2>/dev/null; then
      continue
    fi
    box=$(convert "$work/callout-part.png" -alpha off -fuzz 10% -fill black +opaque '#1E84DD' -format %@ info: 2>/dev/null)
    [[ ${box%%x*} -gt 6 ]] || continue
    w=${box%%x*} rest=${box#*x} h=${rest%%+*} rest=${rest#*+} x=${rest%%+*} y=${rest#*+}
    xdotool mousemove --window "$plug" $((x + w / 2)) $((400 + y + h / 2)) click 1
    for _ in $(seq 1 300); do
      [[ $(count "$2" "$1") -ge 1 ]] && return 0
      sleep 0.2
    done
  done
  return 1
}

# --- flowers ---
start flowers t=flowers
logged page.log '^feed flowers items 0-19 state 2$' || echo "FAIL flowers: no first batch"
for call in "attachEvent onReady" "attachEvent onServeMenuList" "attachEvent onSearchMenu" \
            "attachEvent onCancelSearching" "attachEvent onRequestHash" "attachEvent onRequestDetailedInfo" \
            init setTooltipMsg setSideMenu setSearchMenu; do
  check "page calls $call" 1 "$(count page.log "^$call\$")"
done
check "served address" 1 "$(count page.log '^serve http://127\.0\.0\.1:[0-9]+/index\.html\?pictures=[^#]*#t=flowers 1$')"
# The first fetch; the next page's may follow at once.
check "feed fetched with the version" 1 \
  "$(grep -m1 'GET /jsfeed/flowers\.js' "$out/server.log" | grep -c '?v=0\.1\.20\.0 HTTP/1\.1" 200')"
# Right along the wall until it asks for more, for up to two minutes: state 2
# lets it fetch again.
xdotool mousemove --window "$plug" 600 300
for _ in $(seq 1 240); do
  grep -q '^feed flowers items 20-29 state 5$' "$out/page.log" && break
  xdotool key Right
  sleep 0.5
done
check "second batch, state 5" 1 "$(count page.log '^feed flowers items 20-29 state 5$')"
for _ in 1 2 3 4 5 6 7 8; do xdotool key minus; sleep 0.2; done
check "30 tiles on the screen" 30 "$(wait_tiles 30)"
check "feed fetched twice, not after state 5" 2 "$(count server.log 'GET /jsfeed/flowers\.js\?v=0\.1\.20\.0 ')"
once=0
for n in $(seq -w 1 30); do [[ $(count server.log "\"GET /thumbs/$n\\.png ") == 1 ]] && once=$((once + 1)); done
check "each thumbnail fetched once" 30 "$once"
# A double click on the first flower opens the single view. Its callout's
# link ("cbRequestHash:abc") asks the page; Right picks the second flower,
# whose link opens the club's page in a new window.
# Up to three tries, each on the flower where a screenshot of the wall at
# rest shows it, once the wall has drawn the pointer there and come to rest
# again (a press counts on the tile found in a frame drawn before it): on a
# loaded machine the two clicks may still come apart.
opened=no
for _ in 1 2 3; do
  settled 1024x600+0+0 || fail "the flowers wall never stopped moving"
  screen single
  box=$(convert "$work/single.png" -alpha off -fuzz 5% -fill black +opaque "#$(colour "$site/thumbs/01.png")" -format %@ info:)
  w=${box%%x*} rest=${box#*x} h=${rest%%+*} rest=${rest#*+} x=${rest%%+*} y=${rest#*+}
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  settled 1024x600+0+0 || fail "the flowers wall never came to rest under the pointer"
  # The wall takes releases up to 250 ms apart as a double click; the clicks
  # go 20 ms apart, so that a late wake-up of xdotool under load still fits.
  xdotool click --repeat 2 --delay 20 1
  for _ in $(seq 1 200); do
    [[ $(count page.log '^event onSlideShowModeChanged\(true\)$') -ge 1 ]] && opened=yes && break 2
    sleep 0.1
  done
done
[[ $opened == yes ]] || fail "a double click opens the single view"
link '^event onRequestHash\(abc\)$' page.log || fail "the first flower's link asks the page"
check "the link asks the page for hash abc" 1 "$(count page.log '^event onRequestHash\(abc\)$')"
xdotool mousemove --window "$plug" 520 560
sleep 1
screen first
crop first 1024x76+0+400
xdotool key Right
link '^window opened: http://127\.0\.0\.1:[0-9]+/club\.html$' browser.log first ||
  fail "the second flower's link opens a window"
check "a web link opens a new window" 1 "$(count browser.log '^window opened: http://127\.0\.0\.1:[0-9]+/club\.html$')"
check "a web link asks nothing of the page" 1 "$(count page.log '^event onRequestHash\(')"
stop

# --- nothing: state 6 ---
start nothing t=nothing
logged page.log '^feed nothing state 6$' || echo "FAIL nothing: the feed did not run"
check "nothing feed fetched" 1 "$(count server.log 'GET /jsfeed/nothing\.js\?v=0\.1\.20\.0 ')"
stop

# --- kinds: the shop item's details ---
start kinds m=kinds
logged page.log '^feed kinds items 0-4 state 5$' || echo "FAIL kinds: the feed did not run"
# The shop item is the third, picture 3: a click on it asks for its full picture.
xdotool mousemove --window "$plug" 600 300
shop=$(colour "$site/thumbs/03.png")
for _ in $(seq 1 120); do
  screen kinds
  shows kinds "$shop" && break
  sleep 1
done
# A click on the wall while it still moves in is lost: the box is taken
# once the wall has come to rest.
settled 1024x600+0+0 || fail "the kinds wall never stopped moving"
screen kinds
box=$(convert "$work/kinds.png" -alpha off -fuzz 5% -fill black +opaque "#$shop" -format %@ info:)
w=${box%%x*} rest=${box#*x} h=${rest%%+*} rest=${rest#*+} x=${rest%%+*} y=${rest#*+}
# A press counts on the tile the wall found under the pointer in a frame
# drawn before it: the pointer goes there first, and the click follows once
# the wall has drawn it there and come to rest again.
for _ in 1 2 3; do
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  settled 1024x600+0+0 || fail "the kinds wall never came to rest under the pointer"
  xdotool click 1
  logged page.log '^setDetailedInfo kind-4-2 2$' && break
done
check "onRequestDetailedInfo for the shop item" 1 "$(count page.log '^event onRequestDetailedInfo\(1,kind-4-2,2\)$')"
check "setDetailedInfo answers it" 1 "$(count page.log '^setDetailedInfo kind-4-2 2$')"
# The picture is asked for after the details arrive: wait for its request.
logged server.log '"GET /pictures/03\.png '
check "the shop item's picture fetched" 1 "$(count server.log '"GET /pictures/03\.png ')"
check "an item of an earlier serve fetches nothing" 0 "$(count server.log 'GET /thumbs/05\.png ')"
check "a mistyped item is dropped" 0 "$(count server.log 'GET /thumbs/06\.png ')"
stop

# --- greenhouse: a menu address whose feed is not out yet ---
start greenhouse m=greenhouse
logged page.log '^serve [^#]*#m=greenhouse 1$' || echo "FAIL greenhouse: not served"
# The dialog sits at a third of the window's height, its light in the middle.
turning 160x80+432+150 || fail "the wait dialog's light turns for a menu address"
clicks 609 165 '^event onCancelSearching\(0\)$'
check "the wait dialog's close cancels" 1 "$(count page.log '^event onCancelSearching\(0\)$')"
# The side menu opens under the pointer at its tab; the pointer keeps moving
# there until the menu's rows are drawn, then "Empty bed" is clicked.
lettered 230x26+69+175 20 120 || fail "the side menu's rows are drawn"
clicks 120 188 '^event onServeMenuList\(m%3Dnothing\)$'
check "a side-menu row raises onServeMenuList" 1 "$(count page.log '^event onServeMenuList\(m%3Dnothing\)$')"
logged page.log '^feed nothing state 6$' || echo "FAIL greenhouse: the row's feed did not run"
like_golden nodata 256x64+384+166 site_no_data
# The page opens the search menu when the wait is given up.
clicks 609 175 '^event onCancelSearching\(0\)$' 2
check "the \"No Data\" dialog's close cancels" 2 "$(count page.log '^event onCancelSearching\(0\)$')"
# Its rows at the window's top right: "Garden" has a link and entries.
lettered 213x60+780+0 || fail "the search menu's rows are drawn"
clicks 835 15 '^event onSearchMenu\(t%3Dflowers\)$'
check "a search-menu row with entries raises onSearchMenu" 1 "$(count page.log '^event onSearchMenu\(t%3Dflowers\)$')"
settled 213x60+780+0 || fail "the search menu's entries never stopped sliding in"
clicks 833 45 '^event onSearchMenu\(t%3Dnothing\)$'
check "a search-menu leaf raises onSearchMenu" 1 "$(count page.log '^event onSearchMenu\(t%3Dnothing\)$')"
check "the leaf's address served" 1 "$(count page.log '^serve [^#]*#t=nothing [0-9]+$')"
stop

# --- folder: a folder address served at load ---
start folder "m=localfile&ml=$work/local"
# Zoomed out, as the first tile lies above the window's top at the start.
xdotool mousemove --window "$plug" 600 300
for _ in 1 2 3 4 5 6 7 8; do xdotool key minus; sleep 0.2; done
for _ in $(seq 1 120); do
  screen folder
  shows folder 804020 && break
  sleep 1
done
shows folder 804020 || fail "the folder's picture is on the wall"
stop

if ! checks_summary; then
  for name in flowers nothing kinds greenhouse folder; do
    echo "== $name"; grep -v '^after-' "$work/$name/page.log" 2>/dev/null; cat "$work/$name/server.log" 2>/dev/null
  done
  exit 1
fi
