#!/usr/bin/env bash
# Builds tamboro and starts it on sample/ on the DirectFB x11 system.
# With a display it opens a window there. Without one it starts a private
# Xvfb, runs the recovery to its Done box (pressing the keys itself), saves a
# screenshot of each screen into a new folder it names, and ends.
#
#     scripts/run.sh [tamboro options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAMBORO_BUILD:-$root/build-run}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tamboro -j4
tamboro=$build/tamboro
cd "$root/sample"
export allow_rgb10_configs=false DFBARGS=${DFBARGS:-disable-module=gl,quiet}

if [[ -n ${DISPLAY:-} ]]; then
  exec "$tamboro" --system x11 "$@"
fi

shots=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-screens-XXXXXX")
export TAMBORO_RECOVERY_STATE=$shots/recovery.state TAMBORO_SCRIPT_LOG=$shots/scripts.log
export HOME=$shots/home
mkdir -p "$HOME"
export shots
"$root/tests/support/with-xvfb.sh" --size 1024x600x24 bash -c '
  "$0" --system x11 "${@:2}" >"$1/tamboro.log" 2>&1 &
  pid=$!
  shot() { sleep "$2"; import -window root "$shots/$1.png"; echo "saved $shots/$1.png"; }
  shot 1-confirmation 4
  xdotool key Return
  shot 2-progress 3
  while kill -0 $pid 2>/dev/null && [[ $(cat "$TAMBORO_RECOVERY_STATE" 2>/dev/null) != 100 ]]; do sleep 0.5; done
  shot 3-done 3
  for _ in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; xdotool key Return; sleep 1; done
  wait $pid
' "$tamboro" "$shots" "$@"
echo "screenshots and logs are in $shots"
