#!/bin/sh
# gallery_demo's menus end to end under Xvfb with xdotool: the side menu
# over the wall browses the folder (a click on a sub-folder shows its
# pictures), the search menu walks a tree to a leaf, and the wait dialog's
# light turns until its close button cancels it. The panels' parts of the
# screen are compared with golden pictures (GALLERY_UPDATE_GOLDEN=1
# rewrites them). Every wait polls with a generous limit: on a loaded
# machine a sanitizer build takes seconds for what takes a frame here.
set -eu
demo=$1
golden=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics/Blues"
convert -size 80x48 xc:#00ff00 "$work/pics/01.png"
convert -size 80x48 xc:#0000ff "$work/pics/Blues/01.png"
printf 'Cities -> cities\n  Paris -> paris\n  Rome -> rome\nBeaches -> beaches\n' > "$work/tree.txt"
mkfifo "$work/in"
"$demo" --dir "$work/pics" --size 640x400 < "$work/in" > "$work/out.txt" 2>&1 &
pid=$!
exec 3> "$work/in"
fail() { echo "$1"; cat "$work/out.txt"; echo quit >&3 || true; exit 1; }

for try in $(seq 1 600); do grep -q '^windows ' "$work/out.txt" && break; sleep 0.2; done
gallery=$(sed -n 's/^windows .*gallery=\(0x[0-9a-f]*\).*/\1/p' "$work/out.txt")
[ -n "$gallery" ] || fail "no window"
screen() { import -window root "$work/$1.png"; }
# The part of the screen: WxH+X+Y.
crop() { convert "$work/$1.png" -crop "$2" +repage "$work/$1-part.png"; }
# Waits until the line shows in the output.
printed() {
  for try in $(seq 1 600); do grep -q "$1" "$work/out.txt" && return 0; sleep 0.1; done
  return 1
}
# Screenshots until a colour shows (or, with !, no longer shows) in the area.
shows() {
  for try in $(seq 1 120); do
    sleep 0.5
    screen wait
    crop wait "$2"
    if convert "$work/wait-part.png" -format %c histogram:info: | grep -qi "#$1"; then
      [ "${3:-}" != gone ] && return 0
    else
      [ "${3:-}" = gone ] && return 0
    fi
  done
  return 1
}
# Pixels of a part that differ from a picture.
differing() {
  d=$(compare -metric AE -fuzz 25% "$1" "$2" null: 2>&1 || true)
  echo "${d%.*}"
}
# Screenshots until the part WxH+X+Y looks like the golden picture (within
# a hundredth of its pixels), for up to half a minute.
like_golden() {
  for try in $(seq 1 60); do
    sleep 0.5
    screen "$1"
    crop "$1" "$2"
    if [ -n "${GALLERY_UPDATE_GOLDEN:-}" ]; then
      [ "$try" -ge 4 ] && { cp "$work/$1-part.png" "$golden/$3.png"; return 0; }
      continue
    fi
    pixels=$(identify -format '%[fx:w*h]' "$golden/$3.png")
    off=$(differing "$work/$1-part.png" "$golden/$3.png")
    [ "$off" -le $((pixels / 100)) ] && return 0
  done
  fail "$3: $off of $pixels pixels differ"
}
# Screenshots of the part until two taken half a second apart are alike:
# a slide or fade has ended.
settled() {
  screen before
  crop before "$1"
  for try in $(seq 1 60); do
    sleep 0.5
    screen after
    crop after "$1"
    [ "$(differing "$work/before-part.png" "$work/after-part.png")" -eq 0 ] && return 0
    mv "$work/after-part.png" "$work/before-part.png"
  done
  return 1
}

# The side menu opens under the pointer over the wall: the folder's rows.
shows 00FF00 400x240+240+0 || fail "the wall never showed the folder's picture"
xdotool mousemove --window "$gallery" 30 150
like_golden side 230x180+0+55 demo_side_menu
# The rows from window y 123: Back and the folder 26 high, then Blues.
xdotool mousemove --window "$gallery" 150 185 click 1
printed '^setSelectIndex 3' || fail "the click on Blues picked no row"
shows 0000FF 400x240+240+0 || fail "the wall never showed the Blues folder"
shows 00FF00 400x240+240+0 gone || fail "the first folder's picture stayed"

# The search menu: a row with children slides them in, a leaf is picked.
echo "search-tree $work/tree.txt" >&3
echo search-open >&3
printed '^search-tree 2 rows' || fail "the tree was not read"
like_golden search 213x60+395+0 demo_search_menu
xdotool mousemove --window "$gallery" 450 15 click 1
printed '^setSelectedNode cities' || fail "the row with children was not picked"
settled 213x60+395+0 || fail "the children never stopped sliding in"
xdotool mousemove --window "$gallery" 450 45 click 1
printed '^setSelectedNode rome' || fail "the leaf was not picked"

# The wait dialog, a third of its size in a window 640 wide: the light turns.
# The dialog showing changes the part once; the light turning changes it
# between every two screenshots.
echo "wait Searching... -1 light" >&3
turns=0
for try in $(seq 1 60); do
  screen light1
  crop light1 160x54+240+105
  sleep 0.3
  screen light2
  crop light2 160x54+240+105
  if [ "$(differing "$work/light1-part.png" "$work/light2-part.png")" -gt 50 ]; then
    turns=$((turns + 1))
    [ $turns -ge 2 ] && break
  else
    turns=0
  fi
done
[ $turns -ge 2 ] || fail "the light did not turn"
# The close button: (410 + 12, 6 + 12) of the dialog, scaled by 1/3.
xdotool mousemove --window "$gallery" 380 111 click 1
printed '^cancelActionPerformed' || fail "the close button did not cancel"

echo quit >&3
exec 3>&-
wait "$pid" || fail "the demo failed"
[ "$(grep -c '^cancelActionPerformed' "$work/out.txt")" -eq 1 ] || fail "cancelled more than once"
cat "$work/out.txt"
echo "gallery_demo menus: ok"
