#!/bin/sh
# gallery_demo end to end: a folder of flat-colour pictures, a screenshot
# that shows their colours, the rows command, and no shared memory left.
set -eu
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for colour in ff0000 00ff00 0000ff ffff00 ff00ff 00ffff; do
  n=$((${n:-0} + 1))
  convert -size 80x48 "xc:#$colour" "$work/0$n.png"
done
segments_before=$(ipcs -m | grep -c '^0x' || true)
{
  sleep 4
  echo "shot $work/wall.png"
  sleep 1
  echo "rows 4"
  sleep 1
  echo quit
} | "$demo" --dir "$work" --size 320x200 --rows 3 > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
cat "$work/out.txt"
grep -q '^windows top=0x' "$work/out.txt"
grep -q "^shot $work/wall.png" "$work/out.txt"
grep -q '^rows 4' "$work/out.txt"
grep -q '^frame rate' "$work/out.txt"
colours=$(convert "$work/wall.png" -format %c histogram:info:)
for colour in FF0000 00FF00 0000FF; do
  echo "$colours" | grep -qi "#$colour" || { echo "no #$colour in the screenshot"; exit 1; }
done
segments_after=$(ipcs -m | grep -c '^0x' || true)
[ "$segments_after" -le "$segments_before" ] || { echo "shared memory left behind"; ipcs -m; exit 1; }
echo "gallery_demo: ok"
