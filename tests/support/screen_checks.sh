# Screen checks of the gallery_demo test scripts; sourced by them (plain sh).
# The script sets $work (a scratch folder) and $golden (the golden
# pictures); start_demo runs the demo with its commands from descriptor 3
# and its output in $work/out.txt. Every wait polls with a generous limit:
# on a loaded machine a sanitizer build takes seconds for what takes a
# frame elsewhere.

# The failure, the demo's output, and the demo told to quit.
fail() { echo "$1"; cat "$work/out.txt"; echo quit >&3 || true; exit 1; }
# start_demo DEMO ARGS...: sets $pid and, once the demo has printed its
# windows, $gallery (the gallery window).
start_demo() {
  mkfifo "$work/in"
  "$@" < "$work/in" > "$work/out.txt" 2>&1 &
  pid=$!
  exec 3> "$work/in"
  for try in $(seq 1 600); do grep -q '^windows ' "$work/out.txt" && break; sleep 0.2; done
  gallery=$(sed -n 's/^windows .*gallery=\(0x[0-9a-f]*\).*/\1/p' "$work/out.txt")
  [ -n "$gallery" ] || fail "no window"
}

# The screen as $work/NAME.png.
screen() { import -window root "$work/$1.png"; }
# The part WxH+X+Y of $work/NAME.png as $work/NAME-part.png.
crop() { convert "$work/$1.png" -crop "$2" +repage "$work/$1-part.png"; }
# The demo's own picture of its frame as $work/NAME.png.
shot() {
  rm -f "$work/$1.png"
  echo "shot $work/$1.png" >&3
  for try in $(seq 1 240); do [ -s "$work/$1.png" ] && return 0; sleep 0.25; done
  fail "no screenshot $1"
}
# Two frames drawn since now. Each mark is printed between two frames, so
# the frame after the first one has seen the input that came before it.
# Marks, not screenshots: those take seconds in a sanitizer build, longer
# than the slideshow panels stay up without input.
marks=0
drawn() {
  sleep 0.2
  for frame in 1 2; do
    marks=$((marks + 1))
    echo "mark $marks" >&3
    printed "^mark $marks\$" || fail "the demo drew no frame"
  done
}
# Waits until a line of the demo's output matches.
printed() {
  for try in $(seq 1 600); do grep -q "$1" "$work/out.txt" && return 0; sleep 0.1; done
  return 1
}
# How many pixels of one picture differ from another.
differing() {
  d=$(compare -metric AE -fuzz 25% "$1" "$2" null: 2>&1 || true)
  echo "${d%.*}"
}
# like_golden NAME WxH+X+Y GOLDEN [awake [X Y]]: screenshots until the part
# looks like the golden picture (within a hundredth of its pixels), for up to
# a minute; GALLERY_UPDATE_GOLDEN=1 writes the golden picture instead. With
# "awake" the pointer moves a pixel at (X, Y), default (400, 200), before
# each, so that nothing idles and a panel that grew under a resting pointer
# sees it.
like_golden() {
  for try in $(seq 1 120); do
    [ "${4:-}" = awake ] && xdotool mousemove --window "$gallery" $((${5:-400} + try % 2)) "${6:-200}"
    sleep 0.5
    screen "$1"
    crop "$1" "$2"
    if [ -n "${GALLERY_UPDATE_GOLDEN:-}" ]; then
      [ "$try" -ge 4 ] && { cp "$work/$1-part.png" "$golden/$3.png"; return 0; }
      continue
    fi
    pixels=$(identify -format '%[fx:w*h]' "$golden/$3.png")
    off=$(differing "$work/$1-part.png" "$golden/$3.png")
    [ "$off" -le $((pixels / 100)) ] && return 0
  done
  fail "$3: $off of $pixels pixels differ"
}
# turning WxH+X+Y: the part changes between two screenshots 0.3 s apart
# twice running (the wait dialog's light turns), within a minute.
turning() {
  turns=0
  for try in $(seq 1 60); do
    screen light1
    crop light1 "$1"
    sleep 0.3
    screen light2
    crop light2 "$1"
    if [ "$(differing "$work/light1-part.png" "$work/light2-part.png")" -gt 50 ]; then
      turns=$((turns + 1))
      [ $turns -ge 2 ] && return 0
    else
      turns=0
    fi
  done
  return 1
}
# settled WxH+X+Y: screenshots of the part until two taken half a second
# apart are alike (a slide, a fade or the wall's move has ended), for up
# to a minute; the last one is $work/after-part.png.
settled() {
  screen before
  crop before "$1"
  for try in $(seq 1 120); do
    sleep 0.5
    screen after
    crop after "$1"
    [ "$(differing "$work/before-part.png" "$work/after-part.png")" -eq 0 ] && return 0
    mv "$work/after-part.png" "$work/before-part.png"
  done
  return 1
}
