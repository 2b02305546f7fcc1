#!/bin/sh
# gallery_demo's menus end to end under Xvfb with xdotool: the side menu
# over the wall browses the folder (a click on a sub-folder shows its
# pictures) under a heading in the messages' language, the search menu
# walks a tree to a leaf, and the wait dialog's
# light turns until its close button cancels it. The panels' parts of the
# screen are compared with golden pictures (GALLERY_UPDATE_GOLDEN=1
# rewrites them).
set -eu
. "$(dirname "$0")/../../support/screen_checks.sh"
demo=$1
golden=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics/Blues"
convert -size 80x48 xc:#00ff00 "$work/pics/01.png"
convert -size 80x48 xc:#0000ff "$work/pics/Blues/01.png"
printf 'Cities -> cities\n  Paris -> paris\n  Rome -> rome\nBeaches -> beaches\n' > "$work/tree.txt"
printf 'My Computer=Mein Rechner\n' > "$work/messages.txt"
start_demo "$demo" --dir "$work/pics" --size 640x400 --messages "$work/messages.txt"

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
# The side menu opens under the pointer over the wall: the folder's rows.
# The pointer keeps moving there: until the folder's rows are in, the menu
# is too short to reach it.
shows 00FF00 400x240+240+0 || fail "the wall never showed the folder's picture"
like_golden side 230x180+0+55 demo_side_menu awake 30 150
# The heading plate alone, where a few letters are many of its pixels.
like_golden heading 136x20+124+80 demo_side_menu_heading awake 30 150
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
turning 160x54+240+105 || fail "the light did not turn"
# The close button: (410 + 12, 6 + 12) of the dialog, scaled by 1/3.
xdotool mousemove --window "$gallery" 380 111 click 1
printed '^cancelActionPerformed' || fail "the close button did not cancel"

echo quit >&3
exec 3>&-
wait "$pid" || fail "the demo failed"
[ "$(grep -c '^cancelActionPerformed' "$work/out.txt")" -eq 1 ] || fail "cancelled more than once"
cat "$work/out.txt"
echo "gallery_demo menus: ok"
