#!/usr/bin/env bash
# Screenshots of Setuvo's screens at 1024 x 600 for docs/: the confirmation,
# the installing window with a percentage, the Done box and, from a second
# run whose update fails half-way, the Failed box, as OUT/setuvo-NAME.png
# (small: 640 wide, 64 colours).
#   scripts/make-setuvo-screenshots.sh [--out DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/docs/pictures
[[ ${1:-} == --out ]] && out=$2
screens=$root/build-win/run/screens
mkdir -p "$out"
small() {
  convert "$1" -resize 640x -colors 64 -strip "$out/setuvo-$2.png"
  echo "make-setuvo-screenshots: $out/setuvo-$2.png"
}
# The screens of a run in the order shown: the confirmation, the installing
# window at each percentage, the last box.
run() {
  env -u DISPLAY "$root/scripts/run-setuvo.sh" --resolution 1024x600 >/dev/null
  mapfile -t shown < <(ls -v "$screens"/screen-*.png)
  ((${#shown[@]} >= 3)) || { echo "make-setuvo-screenshots: only ${#shown[@]} screens" >&2; exit 1; }
}
# The confirmation: the first screen that shows the box of the end-to-end
# test's picture (the wallpaper alone may come before it).
confirmation() {
  local golden=$root/tests/windows/references/e2e/confirm.png screen off
  for screen in "${shown[@]}"; do
    convert "$screen" -crop "$(identify -format '%wx%h%X%Y' "$golden")" +repage "$screens/part.png"
    off=$(compare -metric AE -fuzz 25% "$screens/part.png" "$golden" null: 2>&1 || true)
    [[ ${off%.*} =~ ^[0-9]+$ ]] && ((${off%.*} <= $(identify -format '%[fx:floor(w*h/100)]' "$golden"))) &&
      { echo "$screen"; return; }
  done
  echo "make-setuvo-screenshots: no screen shows the confirmation" >&2
  exit 1
}
run
asked=$(confirmation)
small "$asked" confirmation
small "${shown[-2]}" installing
small "${shown[-1]}" done
SETUVO_UPDATE_FAILS=1 run
small "${shown[-1]}" failed
