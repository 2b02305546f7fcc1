#!/usr/bin/env bash
# Makes 40 numbered pictures of mixed shapes (wide, tall, square), each in its own flat colour,
# and shows them with gallery_demo.
#   tests/gallery/run-demo.sh [--tour] [--out DIR] [BUILD_DIR]
# Without --tour the demo runs on your display ($DISPLAY) and reads its
# commands from the terminal. With --tour (or without a display) it runs on
# a private Xvfb with a scripted tour: the wall, a key passed on, Right five times, a click,
# the minus key, a double click, Escape, rows 4 and quit, a screenshot after
# each step. Each step is checked; the folder of the screenshots is printed
# at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tour=no
out=
build=$root/build
while [[ $# -gt 0 ]]; do
  case $1 in
    --tour) tour=yes; shift ;;
    --out) out=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
demo=$build/tests/gallery/demo/gallery_demo
[[ -x $demo ]] || { echo "run-demo: no $demo (build it first)" >&2; exit 1; }
[[ -n ${DISPLAY:-} ]] || tour=yes
out=${out:-$(mktemp -d /tmp/gallery-demo-XXXXXX)}
mkdir -p "$out/pictures"

# Colour n of 40 is ${colours[n]}: hues around the circle, full saturation.
colours=(none $(awk 'BEGIN {
  split("0 1 2 2 3 0", r, " "); split("3 0 0 1 2 2", g, " "); split("2 2 3 0 0 1", b, " ")
  for (n = 1; n <= 40; n++) {
    h = (n - 1) * 6 / 40; i = int(h); f = h - i
    v[0] = 255; v[1] = int(255 * (1 - f) + 0.5); v[2] = 0; v[3] = int(255 * f + 0.5)
    printf "%02X%02X%02X\n", v[r[i + 1]], v[g[i + 1]], v[b[i + 1]]
  } }'))
sizes=(160x90 90x160 120x120 200x100 100x150)
# One ImageMagick run for all of them: a process costs seconds on a loaded machine.
if [[ ! -s $out/pictures/40.png ]]; then
  make=()
  for n in $(seq 1 40); do
    make+=(\( -size "${sizes[$(((n - 1) % 5))]}" "xc:#${colours[n]}" -write "$out/pictures/$(printf %02d "$n").png" \))
  done
  convert "${make[@]}" null:
fi

if [[ $tour == no ]]; then
  echo "gallery_demo on $DISPLAY: type next, previous, transition N, rows N, shot FILE, player RRGGBB, quit"
  "$demo" --dir "$out/pictures" --size 1024x600 --rows 3
  echo "pictures in $out/pictures"
  exit 0
fi
if [[ -z ${RUN_DEMO_XVFB:-} ]]; then
  RUN_DEMO_XVFB=1 exec "$root/tests/support/with-xvfb.sh" "$0" --tour --out "$out" "$build"
fi

width=640 height=400
rm -f "$out/in" "$out"/*.png
work=$out
. "$root/tests/support/screen_checks.sh"
start_demo "$demo" --dir "$out/pictures" --size ${width}x${height} --rows 3

# box NAME n: where picture n shows in NAME.png, as WxH+X+Y ("0x0+0+0" when nowhere).
# The boxes of all 40 come from one ImageMagick run per screenshot.
box() {
  local boxes=$out/$1.boxes n
  if [[ ! -s $boxes || $out/$1.png -nt $boxes ]]; then
    local masks=()
    for n in $(seq 1 40); do masks+=(\( mpr:shot -fill black +opaque "#${colours[n]}" \)); done
    convert "$out/$1.png" -alpha off -write mpr:shot +delete -fuzz 5% "${masks[@]}" -format '%@\n' info: \
      > "$boxes" 2>/dev/null
  fi
  sed -n "${2}p" "$boxes"
}
field() { # field BOX x|y|w|h
  local b=$1 w h x y
  w=${b%%x*}; b=${b#*x}; h=${b%%+*}; b=${b#*+}; x=${b%%+*}; y=${b#*+}
  case $2 in x) echo "$x" ;; y) echo "$y" ;; w) echo "$w" ;; h) echo "$h" ;; esac
}
shows() { [[ $(field "$(box "$1" "$2")" w) -gt 1 ]]; }
# bright NAME: the pictures that show in NAME.png in their own colours as more than a line.
bright() {
  local n b
  for n in $(seq 1 40); do
    b=$(box "$1" "$n")
    [[ $(field "$b" w) -ge 8 && $(field "$b" h) -ge 8 ]] && echo "$n"
  done
  true
}
# waitlog TEXT: until the demo printed a line starting with TEXT.
waitlog() {
  printed "^$1" || fail "the demo never printed \"$1\""
}
# settle NAME: screenshots until two in a row are the same, as NAME.png,
# for up to a minute: a loaded machine may draw the last frames slowly.
settle() {
  shot "$1"
  for _ in $(seq 1 120); do
    sleep 0.5
    mv "$out/$1.png" "$out/$1.before.png"
    shot "$1"
    if [[ $(compare -metric AE "$out/$1.png" "$out/$1.before.png" null: 2>&1 || true) == 0 ]]; then
      rm -f "$out/$1.before.png"
      return 0
    fi
  done
  rm -f "$out/$1.before.png"
}

# The pointer rests over the window: keys from the X test extension go there.
xdotool mousemove --window "$gallery" 5 5

# 1. The wall: three rows in file order, the first column shown k, k+1, k+2
# from the top and k+3 starting the next.
first() { for n in $(seq 1 37); do shows "$1" "$n" && { echo "$n"; return; }; done; echo 0; }
for _ in $(seq 1 60); do
  shot 1-wall
  k=$(first 1-wall)
  ((k > 0)) && shows 1-wall $((k + 3)) && break
  sleep 1
done
settle 1-wall
k=$(first 1-wall)
((k > 0)) || fail "no picture shows on the wall"
for n in $k $((k + 1)) $((k + 2)) $((k + 3)); do shows 1-wall "$n" || fail "picture $n does not show on the wall"; done
y1=$(field "$(box 1-wall $k)" y) y2=$(field "$(box 1-wall $((k + 1)))" y) y3=$(field "$(box 1-wall $((k + 2)))" y)
x1=$(field "$(box 1-wall $k)" x) x4=$(field "$(box 1-wall $((k + 3)))" x)
((y1 < y2 && y2 < y3)) || fail "pictures $k to $((k + 2)) are not one column from the top ($y1 $y2 $y3)"
((x1 < x4)) || fail "picture $((k + 3)) does not start the next column ($x1 $x4)"
echo "wall: 3 rows in file order"

# 1b. A key the wall does not use goes on to the top-level window, where
# the demo prints it.
xdotool key a
waitlog "key on top-level 97"
echo "a: passed on to the top-level window"

# 2. Right five times moves the camera along the wall.
for _ in 1 2 3 4 5; do xdotool key Right; sleep 0.2; done
settle 2-right
[[ $(compare -metric AE "$out/1-wall.png" "$out/2-right.png" null: 2>&1 || true) != 0 ]] ||
  fail "the frame did not change"
x1moved=$(field "$(box 2-right $k)" x)
if shows 2-right $k && ((x1moved >= x1)); then fail "the wall did not move left ($x1 -> $x1moved)"; fi
echo "right x5: the camera moved"

# 3. A click on the picture at the window's middle zooms onto it.
# The wall knows what is under the pointer a frame after it moved.
xdotool mousemove --window "$gallery" $((width / 2)) $((height / 2)); drawn; xdotool click 1
settle 3-click
zoomed=0
for n in $(seq 1 40); do
  w=$(field "$(box 3-click "$n")" w)
  ((w > zoomed)) && zoomed=$w && picked=$n
done
before=$(field "$(box 2-right "$picked")" w)
((zoomed > before)) || fail "picture $picked did not grow after the click ($before -> $zoomed)"
echo "click: picture $picked zoomed from $before to $zoomed pixels wide"

# 3b. At the zoom distance nothing is dimmed: pictures around show their
# colours. A step back (the minus key) dims the wall around the selected
# picture: it alone keeps its colours, the tiles around are drawn darker.
around=$(bright 3-click)
(($(wc -w <<<"$around") > 1)) || fail "no picture shows beside the zoomed one"
xdotool key minus
settle 3-zoomout
kept=$(bright 3-zoomout)
(($(wc -w <<<"$kept") == 1)) || fail "pictures $(echo $kept) show in their colours: the wall is not dimmed"
lit=$(convert "$out/3-zoomout.png" -crop ${width}x$((height * 3 / 4))+0+0 -fuzz 5% -fill black -opaque black \
  -fill white +opaque black -format '%[fx:int(100 * mean)]' info:)
((lit > 30)) || fail "the wall around picture $kept is not drawn ($lit % of the frame lit)"
echo "minus: only picture $kept keeps its colours, the wall around it is dimmed ($lit % lit)"

# 4. A double click enters the single view, Escape leaves it.
xdotool mousemove --window "$gallery" $((width / 2)) $((height / 2)); drawn; xdotool click --repeat 2 --delay 80 1
waitlog "slideShowModeChanged 1"
settle 4-single
xdotool key Escape
waitlog "slideShowModeChanged 0"
settle 5-escape
echo "double click: single view; Escape: the wall"

# 5. Four rows, then quit: no shared memory left by the demo.
echo "rows 4" >&3
waitlog "rows 4"
settle 6-rows4
echo quit >&3
exec 3>&-
wait "$pid" || fail "the demo failed"
rm -f "$out/in"
grep -q "^propertyChanged GALLERY_PROPERTY_WALL_ROWS 4" "$out/out.txt" || fail "no row property 4"
if ipcs -m -p | awk -v pid="$pid" '$3 == pid { found = 1 } END { exit !found }'; then
  ipcs -m -p
  fail "shared memory left behind"
fi
echo "tour done; screenshots in $out"
