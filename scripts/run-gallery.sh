#!/usr/bin/env bash
# Shows the demo gallery of sample/gallery/: builds npharness and the
# plug-in when needed, serves the site on 127.0.0.1 with Python's
# http.server and opens its page in npharness.
#   scripts/run-gallery.sh [--headless] [--seconds N] [--out DIR] [--pictures DIR] [--address A]
#                          [--no-build] [BUILD_DIR]
# On your display ($DISPLAY) the gallery runs in a window until you close
# this script (Ctrl-C) or N seconds pass (default an hour). With --headless,
# or without a display, it runs on a private Xvfb for N seconds (default 30).
# Either way a screenshot is saved every five seconds, and the server's,
# the page's and the browser calls' logs are kept, in the folder named at
# the start (DIR, else a new one under /tmp). --pictures names the folder
# the side menu's "My pictures" row opens; --address what the page serves
# first (default "m=flowers"); --no-build takes the programs as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
headless=no seconds= out= pictures= make=yes address=m=flowers build=$root/build
while [[ $# -gt 0 ]]; do
  case $1 in
    --headless) headless=yes; shift ;;
    --seconds) seconds=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --pictures) pictures=$2; shift 2 ;;
    --address) address=$2; shift 2 ;;
    --no-build) make=no; shift ;;
    *) build=$1; shift ;;
  esac
done
[[ -n ${DISPLAY:-} ]] || headless=yes
if [[ $headless == yes && -z ${RUN_GALLERY_XVFB:-} ]]; then
  args=(--headless --seconds "${seconds:-30}" --address "$address")
  [[ -n $out ]] && args+=(--out "$out")
  [[ -n $pictures ]] && args+=(--pictures "$pictures")
  [[ $make == no ]] && args+=(--no-build)
  # The gallery draws with Mesa's software renderer there.
  RUN_GALLERY_XVFB=1 LIBGL_ALWAYS_SOFTWARE=1 exec "$root/tests/support/with-xvfb.sh" --size 1280x800x24 \
    "$0" "${args[@]}" "$build"
fi
seconds=${seconds:-3600}

if [[ $make == yes ]]; then
  if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" -j4 --target npharness nplumera gallery_pictures >/dev/null
fi
harness=$build/tests/npharness/npharness
plugin=$build/plugin/nplumera.so

out=${out:-$(mktemp -d /tmp/gallery-XXXXXX)}
mkdir -p "$out/shots"
echo "run-gallery: screenshots and logs in $out"

server= viewer=
# Every wait below is bounded: a tool stuck on an X server that went away
# must not hold the script (an import once waited 26 minutes for a window
# that had closed).
stop() {
  local child
  for child in $viewer $server; do
    kill "$child" 2>/dev/null || continue
    # Ten seconds to end, then for good.
    for _ in $(seq 1 100); do kill -0 "$child" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  done
}
trap stop EXIT
trap 'exit 130' INT TERM

# Port 0: the server takes a free port and names it on its first line. The
# log is there before the server opens it: a read that found no file would
# end this script (set -e).
: >"$out/server.log"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$root/sample/gallery" >"$out/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 1 600); do
  port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$out/server.log")
  [[ -n $port ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[[ -n $port ]] || { echo "run-gallery: the server did not start" >&2; cat "$out/server.log" >&2; exit 1; }

query=
[[ -n $pictures ]] && query="?pictures=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$(cd "$pictures" && pwd)")"
page="http://127.0.0.1:$port/index.html$query#$address"
echo "run-gallery: $page"
# The page's element asks for drawing into the page; RUN_GALLERY_WMODE=window
# keeps the plug-in's own window instead.
"$harness" --plugin "$plugin" --page "$root/sample/gallery/gallery.js" --url "$page" --size 1024x600 \
  --arg "wmode=${RUN_GALLERY_WMODE:-opaque}" \
  --timeout "$seconds" --log "$out/browser.log" >"$out/page.log" 2>&1 &
viewer=$!

top=
shot=0
while kill -0 "$viewer" 2>/dev/null; do
  # In the background, so that Ctrl-C or a kill ends the wait at once.
  sleep 5 &
  wait $! || true
  kill -0 "$viewer" 2>/dev/null || break
  [[ -n $top ]] || top=$(timeout 10 xwininfo -root -tree 2>/dev/null | awk '/"npharness"/ {print $1; exit}')
  [[ -n $top ]] || continue
  # Bounded: a capture begun as the window goes waits for it for ever.
  if timeout 20 import -window "$top" "$out/shots/$(printf %03d $((shot + 1))).png" 2>/dev/null; then
    shot=$((shot + 1))
  fi
done
# The viewer has ended (the loop saw it gone): its status is there at once.
wait "$viewer" || true
viewer=
echo "run-gallery: $shot screenshots in $out/shots"
