#!/usr/bin/env bash
# Starts the gallery in npharness with the real plug-in, once at the top-left
# of the browser window and once at an offset: the page's own checks, one
# "Start Rendering", the gallery window as the plug window's only child at
# its corner (xwininfo), and a screenshot.
# Usage: start_page.sh NPHARNESS PLUGIN PAGE  (under with-xvfb.sh)
set -uo pipefail
harness=$1 plugin=$2 page=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$dir/bg"
convert -size 64x48 xc:'#20c040' "$dir/bg/green.jpg"
fail=0
for offset in 0,0 200,100; do
  out=$dir/out-$offset
  # "./bg/" is the browser's working folder's.
  (cd "$dir" && exec "$harness" --plugin "$plugin" --page "$page" --offset "$offset" --size 400x300 \
     --timeout 600 --log "$dir/npn.log" --shot "$dir/start-$offset.png") >"$out" 2>"$dir/err" &
  pid=$!
  gallery=
  for _ in $(seq 1 1200); do
    gallery=$(awk '/^gallery-focus/ {print $2}' "$out")
    [[ -n $gallery ]] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  plug=$(awk '/^plug-window/ {print $2}' "$out")
  tree=$( [[ -n $plug ]] && xwininfo -tree -id "$plug")
  wait $pid
  rc=$?
  echo "== offset $offset"
  grep -v '^after-' "$out"
  [[ $rc -eq 0 ]] || { echo "npharness ended with $rc"; cat "$dir/err"; fail=1; }
  grep -q '^FAIL' "$out" && fail=1
  starts=$(grep -c '^Start Rendering$' "$out")
  [[ $starts -eq 1 ]] || { echo "Start Rendering printed $starts times"; fail=1; }
  # One child, the window that took the focus, 400x300 at 0,0 of the plug window.
  grep -q '^     1 child:' <<<"$tree" || { echo "plug window children: $tree"; fail=1; }
  grep -Eq "^     +${gallery:-none} \"Plugin\": \(\)  400x300\+0\+0 " <<<"$tree" ||
    { echo "gallery window ${gallery:-(none)} not at 0,0 of the plug window: $tree"; fail=1; }
  [[ -s $dir/start-$offset.png ]] || { echo "no screenshot"; fail=1; }
  [[ -n ${START_SHOT_DIR:-} ]] && cp "$dir/start-$offset.png" "$START_SHOT_DIR/"
done
exit $fail
