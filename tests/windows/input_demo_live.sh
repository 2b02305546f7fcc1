#!/usr/bin/env bash
# input_demo.exe driven by the keyboard under Xvfb: xdotool's keys on the
# dialog scene's window give the same log as the replay of the same keys, and
# Ctrl+C copies a text box's text to the clipboard stand-in's file but never
# a password box's.
#   input_demo_live.sh WINE_RUN INPUT_DEMO
# The wine build folder is TAMBORO_WINE_DIR (its Xvfb is used without DISPLAY).
set -uo pipefail
run=$1 demo=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-input-live.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [[ -z ${DISPLAY:-} ]]; then
  export DISPLAY=":$(head -n1 "$TAMBORO_WINE_DIR/wine/display")"
fi
winpath() { echo "Z:${1//\//\\}"; }
source "$here/../support/checks.sh"
cd "$here"

# Polls COMMAND... every 0.1 s for a minute at most.
poll() {
  for _ in $(seq 1 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
has_line() { grep -q "$2" "$1" 2>/dev/null; }
focused_on() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# The log without the window's pointer moves (the replay has none) and
# without the line that says the window is ready.
steady() {
  tr -d '\r' <"$1" | awk '/^> / { moving = /^> move / } !moving && $0 != "ready"'
}

# Starts SCENE live until N key records came, its window focused; the log
# in $work/live.log.
start_live() {  # start_live SCENE N
  # The pointer stays off the window, which fills the screen's top 600 rows.
  xdotool mousemove 1000 740
  "$run" "$demo" "$1" --keys "$2" --seconds 120 >"$work/live.log" 2>"$work/live.err" &
  live_pid=$!
  poll has_line "$work/live.log" '^ready' || echo "input_demo did not start: $(cat "$work/live.err")"
  local id=""
  id=$(gdi_window_id "$live_pid") || echo "no window"
  xdotool windowfocus "$id" 2>/dev/null
  poll focused_on "$id" || echo "the window did not take the focus"
}
# Waits until the live demo ended; its exit code.
finish_live() {
  poll ended "$live_pid" || { echo "input_demo did not end after its keys"; kill "$live_pid"; }
  wait "$live_pid"
}

start_live dialog 6
xdotool key --delay 100 Down Down Return
finish_live
check "the live dialog ends with 0" 0 $?
printf 'scene dialog\nkey Down\nkey Down\nkey Enter\n' >"$work/keys.rec"
"$run" "$demo" --replay "$(winpath "$work/keys.rec")" >"$work/replay.log" 2>&1
check "the replay ends with 0" 0 $?
steady "$work/live.log" >"$work/live.txt"
steady "$work/replay.log" >"$work/replay.txt"
check "the keys were logged" 6 "$(grep -c '^> ' "$work/live.txt")"
if diff -u "$work/replay.txt" "$work/live.txt"; then
  passes=$((passes + 1))
else
  check "xdotool's keys log as their replay" same different
fi

# The clipboard program is the xclip stand-in beside the demo, found on the
# search path; it keeps the clipboard in OB_XCLIP_FILE.
export WINEPATH OB_XCLIP_FILE
WINEPATH=$(winpath "$(cd "$(dirname "$demo")" && pwd)/standins")
OB_XCLIP_FILE=$(winpath "$work/clipboard")
clipboard() { [[ -f $work/clipboard ]] && tr -d '\r' <"$work/clipboard"; }
holds() { [[ $(clipboard) == "$1" ]]; }
# The name box has the focus; the password box at 220, 120 of the screen
# (300 x 30) takes it by a click. Ten key records each: three letters and
# Control, c.
start_live text 20
xdotool type --delay 100 abc
xdotool key ctrl+c
poll holds abc
check "Ctrl+C in the name box puts its text on the clipboard" abc "$(clipboard)"
xdotool mousemove 300 135 click 1
xdotool type --delay 100 xyz
xdotool key ctrl+c
finish_live
check "the live text scene ends with 0" 0 $?
tr -d '\r' <"$work/live.log" >"$work/text.txt"
check "the password box got Ctrl+C" 1 "$(grep -c "^password: input down 'c' ctrl$" "$work/text.txt")"
check "the password box holds three letters" 1 "$(grep -c 'from password text "\*\*\*"$' "$work/text.txt")"
check "Ctrl+C in the password box leaves the clipboard as it was" abc "$(clipboard)"

checks_summary
