#!/bin/sh
# gallery_demo's bars end to end under Xvfb with xdotool, in a window
# 800 x 480: the bottom bar along the wall with the wheel at rest, the
# rows button, the slideshow button opening the
# single view with the player at the top centre and the information bar
# with the wall strip, both hiding after 8 s without input and showing
# again on a pointer move, play with a 1 s duration closing the bar and
# changing the picture with a transition, return-to-wall, and scroll right
# moving the wall. The panels'
# parts of the screen are compared with golden pictures
# (GALLERY_UPDATE_GOLDEN=1 rewrites them).
set -eu
. "$(dirname "$0")/../../support/screen_checks.sh"
demo=$1
golden=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics"
# The colour of picture N (from 0, in file order).
colour_of() {
  echo '#FF0000 #00FF00 #0000FF #FFFF00 #FF00FF #00FFFF' | cut -d' ' -f$((($1 + 10) % 6 + 1))
}
# Ten of each colour, enough for the wall to scroll; neighbours differ.
for n in $(seq 0 59); do
  convert -size 80x48 "xc:$(colour_of $n)" "$work/pics/$((n + 10)).png"
done
start_demo "$demo" --dir "$work/pics" --size 800x480 --rows 3

# changed WxH+X+Y PICTURE COUNT: screenshots until the part differs from
# the picture in more than COUNT pixels, for up to a minute.
changed() {
  for try in $(seq 1 120); do
    sleep 0.5
    screen now
    crop now "$1"
    [ "$(differing "$work/now-part.png" "$2")" -gt "$3" ] && return 0
  done
  return 1
}
# The colours of the pictures that cover more than LEAST pixels of the
# part WxH+X+Y of the screenshot NAME, one a line.
pictures_in() {
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info: |
    awk -v least="$3" '$1 + 0 > least' | grep -oiE '#(FF0000|00FF00|0000FF|FFFF00|FF00FF|00FFFF)' | sort -u
}
# How many pixels of the part WxH+X+Y of the screenshot NAME are neither
# black nor of a picture's colour: the panels' own.
panel_pixels() {
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info: |
    grep -viE '#(000000|FF0000|00FF00|0000FF|FFFF00|FF00FF|00FFFF) ' | awk '{ n += $1 } END { print n + 0 }'
}
# Both slideshow panels are off the screenshot NAME: the player's strip at
# the top is of one colour and nothing of the bar is in the lower half.
hidden() {
  crop "$1" 800x48+0+0
  [ "$(identify -format %k "$work/$1-part.png")" -eq 1 ] || return 1
  [ "$(panel_pixels "$1" 800x240+0+240)" -lt 100 ]
}

# The bottom bar along the wall, the wheel at rest: 68 high at the bottom
# (below its top rows, through which the wall shows).
xdotool mousemove --window "$gallery" 400 100
settled 800x412+0+0 || fail "the wall never stopped moving"
like_golden wall 800x51+0+429 demo_bottom_bar
# The rows button right of the slideshow button.
xdotool mousemove --window "$gallery" 769 462
drawn
xdotool click 1
printed '^propertyChanged GALLERY_PROPERTY_WALL_ROWS 4' || fail "the rows button did not give 4 rows"

# The slideshow button: the single view with the player over it at the top
# and the information bar with the wall strip at the bottom. It opens on
# the selected picture: the nineteenth, so that the goldens do not depend on
# where the cursor went, and inside the wall's window of items, as a picture
# a user selects is (by now the window has moved on a column or two).
echo next >&3
for n in $(seq 1 30); do echo previous >&3; done
for n in $(seq 1 18); do echo next >&3; done
xdotool mousemove --window "$gallery" 724 461
drawn
xdotool click 1
printed '^slideShowModeChanged 1' || fail "the slideshow button did not open the single view"
xdotool mousemove --window "$gallery" 400 200
settled 800x480+0+0 || fail "the single view never settled"
like_golden player 800x48+0+0 demo_slideshow_player awake
# The information bar's row with its buttons at 480 - 200 + 74 (the callout
# above it and the strip below follow the wall's own moves).
like_golden strip 800x16+0+354 demo_information_bar awake
# The band holds the wall strip: the pictures' colours below the bar's row.
[ -n "$(pictures_in strip 800x100+0+380 50)" ] || fail "no wall strip in the band"

# No input for 8 s from a move (to where the pointer was not): both panels
# hide; a move shows them again.
xdotool mousemove --window "$gallery" 420 220
quiet=$(date +%s)
gone=no
for try in $(seq 1 240); do
  sleep 0.5
  screen idle
  hidden idle && { gone=yes; break; }
done
[ $gone = yes ] || fail "the slideshow panels never hid"
[ $(($(date +%s) - quiet)) -ge 7 ] || fail "the panels hid before 8 s without input"
xdotool mousemove --window "$gallery" 410 200
like_golden player 800x48+0+0 demo_slideshow_player awake

# The settings menu right of the zoom: the duration, then 1 s by a click
# at the left end of its slider (the menu at x 511.5).
xdotool mousemove --window "$gallery" 527 18
drawn
xdotool click 1
like_golden menu 160x200+511+0 demo_player_menu awake
xdotool mousemove --window "$gallery" 548 74
drawn
xdotool click 1
like_golden menu 160x200+511+0 demo_player_menu_1s awake
# "Cube", the first transition row: the turning cube shows two pictures at
# once for most of each change (a flip shows one side at a time).
xdotool mousemove --window "$gallery" 531 126
drawn
xdotool click 1

# Play, right of previous, from the fifteenth picture before the end: the
# bar closes and both panels hide. The picture changes every second (the
# clock itself is the unit tests'): screenshots see another picture over
# half the window, the cube with two at once and, once the show has
# ended on it, the last picture alone filling the window. Between two
# changes a picture stands still for a frame at most, too short for a
# screenshot to wait for.
for n in $(seq 19 45); do echo next >&3; done
first=$(colour_of 45)
last=$(colour_of 59)
xdotool mousemove --window "$gallery" 309 18
drawn
xdotool click 1
moved=no
both=no
ended=no
end=$(($(date +%s) + 180))
while [ "$(date +%s)" -lt $end ]; do
  screen show
  pictures_in show 800x480+0+0 192000 | grep -qv "$first" && moved=yes
  [ $moved = yes ] && [ "$(pictures_in show 800x480+0+0 2000 | grep -c .)" -ge 2 ] && both=yes
  pictures_in show 800x480+0+0 380000 | grep -q "$last" && hidden show && ended=yes
  [ $both = yes ] && [ $ended = yes ] && break
done
[ $moved = yes ] || fail "the show did not move on from $first"
[ $both = yes ] || fail "no transition showed two pictures at once"
[ $ended = yes ] || fail "the show did not end on $last alone with both panels hidden"

# Moves show the closed bar's row over the picture: its top line at
# 480 - 16 once it has slid down. Return-to-wall is at its right end.
row=no
for try in $(seq 1 120); do
  xdotool mousemove --window "$gallery" $((400 + try % 2)) 240
  sleep 0.5
  screen closed
  [ "$(panel_pixels closed 800x1+0+464)" -ge 600 ] && { row=yes; break; }
done
[ $row = yes ] || fail "a move did not show the closed bar"
xdotool mousemove --window "$gallery" 776 470
drawn
xdotool click 1
printed '^slideShowModeChanged 0' || fail "return-to-wall did not leave the single view"
settled 800x412+0+0 || fail "the wall never stopped moving after the single view"
like_golden back 800x51+0+429 demo_bottom_bar

# Scroll right, last: the wall's place after it depends on the frame rate.
# The button's middle is (x0 + 348 + 18, 412 + 32 + 18), x0 = 400 - 209.
cp "$work/after-part.png" "$work/resting.png"
xdotool mousemove --window "$gallery" 557 461
drawn
xdotool click 1
changed 800x408+0+0 "$work/resting.png" 2000 || fail "scroll right did not move the wall"

echo quit >&3
exec 3>&-
wait "$pid" || fail "the demo failed"
cat "$work/out.txt"
echo "gallery_demo bars: ok"
