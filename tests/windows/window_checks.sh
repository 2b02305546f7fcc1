#!/usr/bin/env bash
# The universe's window under wine and Xvfb, as a user meets it:
# gdi_demo.exe's saved back buffers against references made under this
# wine (and a screenshot of the window against them), dropped frames, the
# "http://" picture through the wget stand-in; input_log.exe driven with
# xdotool in both numberings.
#   window_checks.sh WINE_RUN GDI_DEMO INPUT_LOG INPUT_LOG_WELKARA
# The wine build folder is TAMBORO_WINE_DIR (its Xvfb is used without DISPLAY).
set -uo pipefail
run=$1 demo=$2 input_log=$3 input_log_welkara=$4
here=$(cd "$(dirname "$0")" && pwd)
# gdi_demo.exe reads its picture from fixtures/.
cd "$here"
references=$here/references
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-window-checks.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [[ -z ${DISPLAY:-} ]]; then
  export DISPLAY=":$(head -n1 "$TAMBORO_WINE_DIR/wine/display")"
fi
winpath() { echo "Z:${1//\//\\}"; }

source "$here/../support/checks.sh"
# Pixels differing by more than 8 % of the range, against a reference made here.
differing() {  # differing IMAGE REFERENCE
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | cut -d' ' -f1
}
# --- gdi_demo.exe ---
export OB_WGET_FIXTURE OB_WGET_LOG
OB_WGET_FIXTURE=$(winpath "$here/fixtures/red_blue_200x100.png")
OB_WGET_LOG=$(winpath "$work/wget.log")
mkdir -p "$work/frames" "$work/dropped"
"$run" "$demo" --dump "$(winpath "$work/frames")" --every 10 --cycles 40 --cycle-time 30000 \
  --linger 4000 --address 'http://demo.test/a picture.png' >"$work/demo.log" 2>&1 &
demo_pid=$!
wait_for_line "$work/demo.log" '^done' || echo "gdi_demo did not finish"
sleep 0.5
import -window root -crop 400x320+0+0 +repage "$work/screen.png"
wait "$demo_pid"
check "gdi_demo ends with 0" 0 $?
tr -d '\r' <"$work/demo.log" >"$work/demo.txt"

for frame in 010 020 040; do
  check "frame $frame matches its reference" 0 \
    "$(differing "$work/frames/frame-$frame.png" "$references/gdi_demo-frame-$frame.png")"
done
# The window shows the back buffer (transparent black as black).
convert "$work/frames/frame-040.png" -background black -flatten "$work/frame-040-flat.png"
check "the window shows the last frame" 0 "$(differing "$work/screen.png" "$work/frame-040-flat.png")"
# The square's two invalidations of a cycle are drawn as one rectangle.
check "two invalidations drawn as their bounding rectangle" 1 "$(grep -c '^cycle 2 drew 134 174 24 20$' "$work/demo.txt")"
check "the first cycle draws the whole screen" 1 "$(grep -c '^cycle 1 drew 0 0 400 320$' "$work/demo.txt")"
check "after 20 moves nothing is drawn" 0 "$(grep -c '^cycle 2[2-9] drew' "$work/demo.txt")"
wget_args=$(tr -d '\r' <"$work/wget.log")
check "wget got the address as one argument" 'http://demo.test/a picture.png' "$(tail -n1 <<<"$wget_args")"
check "wget got -T 1 -O" '-T 1 -O' "$(head -n3 <<<"$wget_args" | tr '\n' ' ' | sed 's/ $//')"

# Dropped frames: the objects are clocked, nothing is drawn, and the first
# cycle after the drop draws what was invalidated meanwhile.
"$run" "$demo" --dump "$(winpath "$work/dropped")" --every 10 --cycles 20 --cycle-time 30000 --drop 15 \
  >"$work/dropped.log" 2>&1
tr -d '\r' <"$work/dropped.log" >"$work/dropped.txt"
check "no frame while frames are dropped" 1 "$(grep -c '^cycle 10 no frame$' "$work/dropped.txt")"
check "the first drawing follows the drop" 'cycle 16 drew 0 0 400 320' "$(grep -m1 drew "$work/dropped.txt")"
check "clocks went on during the drop" 0 \
  "$(differing "$work/dropped/frame-020.png" "$references/gdi_demo-frame-020.png")"

# --- input_log.exe ---
# Runs the program, sends the xdotool commands (one an argument; "pause"
# waits 0.6 s) and gives the records it printed, moves left out.
drive() {  # drive PROGRAM MOVE-CODE XDOTOOL-COMMANDS...
  local program=$1 move=$2 log=$work/input.log
  shift 2
  "$run" "$program" 30 >"$log" 2>&1 &
  local pid=$!
  wait_for_line "$log" '^ready' || echo "input_log did not start"
  local id
  id=$(gdi_window_id "$pid") || echo "no window"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool mousemove 100 100
  sleep 0.3
  local step
  for step in "$@"; do
    if [[ $step == pause ]]; then sleep 0.6; else eval "xdotool $step"; fi
  done
  sleep 0.3
  xdotool key Escape
  wait "$pid"
  tr -d '\r' <"$log" | grep -v '^ready$' | awk -v move="$move" '$1 != move' | tr '\n' ' ' | sed 's/ $//'
}
out=$(drive "$input_log" 185 "keydown shift" "key a" "keyup shift" "key shift")
check "Shift+A gives 'a' with Shift held; Shift alone gives 130" \
  '[130][4][0] [97][4][0] [255][97][4][0] [255][130][0][0] [130][4][0] [255][130][0][0] [154][0][0] [255][154][0][0]' "$out"
out=$(drive "$input_log" 185 "click --repeat 2 --delay 120 1")
check "two quick clicks" '186 100 100 187 100 100 188 100 100 186 100 100 187 100 100 188 100 100 190 100 100 [154][0][0] [255][154][0][0]' "$out"
out=$(drive "$input_log" 185 "mousedown 1" pause "mouseup 1")
check "a slow release makes no click" '186 100 100 187 100 100 [154][0][0] [255][154][0][0]' "$out"
out=$(drive "$input_log_welkara" 183 "click --repeat 2 --delay 120 1")
check "the earlier numbering" '184 100 100 185 100 100 186 100 100 184 100 100 185 100 100 186 100 100 188 100 100 [153][0][0] [255][153][0][0]' "$out"

checks_summary
