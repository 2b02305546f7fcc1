#!/usr/bin/env bash
# Runs a command under a private Xvfb on a free display.
# Usage: with-xvfb.sh [--size WxHxD] command args...
set -euo pipefail
size=1024x768x24
if [[ ${1:-} == --size ]]; then size=$2; shift 2; fi
dir=$(mktemp -d)
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -rf "$dir"' EXIT
# The number and its line end come in two writes: wait for the whole line.
for _ in $(seq 1 100); do
  [[ $(wc -l <"$dir/display") -ge 1 ]] && break
  sleep 0.05
done
num=$(head -n1 "$dir/display")
[[ -n $num ]] || { echo "with-xvfb: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$num"
# DirectFB's x11 system crashes on Mesa's 10-bit configs; its GL module at exit.
export allow_rgb10_configs=false
export DFBARGS=${DFBARGS:-disable-module=gl}
"$@"
