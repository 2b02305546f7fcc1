#!/usr/bin/env bash
# layout_demo.exe --msgbox as a user meets it under wine and Xvfb: each box
# is driven with xdotool keys and the number it prints is the chosen button.
#   msgbox_check.sh WINE_RUN LAYOUT_DEMO
# The wine build folder is TAMBORO_WINE_DIR (its Xvfb is used without DISPLAY).
set -uo pipefail
run=$1 demo=$2
here=$(cd "$(dirname "$0")" && pwd)
# The demo theme is read from here.
cd "$here"
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-msgbox-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [[ -z ${DISPLAY:-} ]]; then
  export DISPLAY=":$(head -n1 "$TAMBORO_WINE_DIR/wine/display")"
fi
source "$here/../support/checks.sh"

# Shows the box, presses the keys once its window is active and prints what
# the demo printed besides "ready" and "focused" (the result), or why there
# is none.
answer() {  # answer STYLE TEXT KEY...
  local style=$1 text=$2 log=$work/msgbox.log
  shift 2
  "$run" "$demo" --msgbox "$style" "$text" >"$log" 2>&1 &
  local pid=$!
  local id
  if ! id=$(gdi_window_id "$pid"); then
    kill "$pid" 2>/dev/null
    echo "no window"
    return
  fi
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  if ! wait_for_line "$log" '^focused$'; then
    kill "$pid" 2>/dev/null
    echo "not focused"
    return
  fi
  # Keys queue in the window until the box reads them.
  xdotool key --delay 150 "$@"
  # The demo ends once a button was chosen (a minute at most).
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "still open"
    return
  fi
  wait "$pid"
  local status=$?
  echo "$(tr -d '\r' <"$log" | grep -v -e '^ready$' -e '^focused$' | tr '\n' ' ' | sed 's/ $//') status $status"
}

# style;text;keys;printed result
while IFS=';' read -r style text keys expected; do
  # shellcheck disable=SC2086
  check "box $style \"$text\" with $keys" "$expected status 0" "$(answer "$style" "$text" $keys)"
done <<'CASES'
15;[Yes|No|Maybe]Proceed?;Right Return;8
15;[A|B|C|D]Four labels give three buttons;Right Right Right Right Return;9
15;[]Empty brackets give one OK;Right Return;0
15;No brackets give one OK;Return;0
7;A set without buttons gets OK;Return;0
0x204;The default beyond the buttons is the last one;Return;2
0x104;The second button first;Left Return;1
CASES

checks_summary
