#!/bin/sh
# gallery_demo end to end: a folder of flat-colour pictures, a screenshot
# that shows their colours and textured shadows, a played tile showing its player's colour, the
# rows command, and no shared memory left by
# the demo.
set -eu
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
n=0
for colour in ff0000 00ff00 0000ff ffff00 ff00ff 00ffff; do
  n=$((n + 1))
  convert -size 80x48 "xc:#$colour" "$work/0$n.png"
done
mkfifo "$work/in"
"$demo" --dir "$work" --size 320x200 --rows 3 < "$work/in" > "$work/out.txt" 2>&1 &
pid=$!
exec 3> "$work/in"

# Screenshots until all the given colours show, for up to a minute.
shows() {
  for try in $(seq 1 60); do
    sleep 1
    rm -f "$work/wall.png"
    echo "shot $work/wall.png" >&3
    for wait in 1 2 3 4 5 6 7 8 9 10; do [ -s "$work/wall.png" ] && break; sleep 0.5; done
    [ -s "$work/wall.png" ] || continue
    colours=$(convert "$work/wall.png" -format %c histogram:info:)
    missing=no
    for colour in "$@"; do echo "$colours" | grep -qi "#$colour" || missing=yes; done
    [ $missing = no ] && return 0
  done
  return 1
}
shown=no
shows FF0000 00FF00 0000FF && shown=yes
# Shadows come from the picture folder: untextured they would be white frames.
white=$(convert "$work/wall.png" -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:)
# The selected tile played: a thread fills its lent drawable with orange.
echo next >&3
echo "player ff8000" >&3
played=no
shows FF8000 && played=yes
echo "rows 4" >&3
sleep 1
echo quit >&3
exec 3>&-
wait "$pid" || { cat "$work/out.txt"; exit 1; }
cat "$work/out.txt"
[ "$shown" = yes ] || { echo "the pictures' colours never showed"; exit 1; }
[ "$white" -lt 200 ] || { echo "$white white pixels: the icons were not textured"; exit 1; }
[ "$played" = yes ] || { echo "the played tile never showed the player's colour"; exit 1; }
grep -q '^player 0 painted' "$work/out.txt"
grep -q '^windows top=0x' "$work/out.txt"
grep -q '^rows 4' "$work/out.txt"
grep -q '^frame rate' "$work/out.txt"
# No segment made by the demo is left.
if ipcs -m -p | awk -v pid="$pid" '$3 == pid { found = 1 } END { exit !found }'; then
  echo "shared memory left behind"; ipcs -m -p; exit 1
fi
echo "gallery_demo: ok"
