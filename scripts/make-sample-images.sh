#!/bin/sh
# Draws the pictures of the sample working folder with ImageMagick:
# the background and cursor (sample/solvane/), the two progress bar
# faces (sample/Tarnwick/) and the demo gallery site's side-menu titles
# (sample/gallery/icons/).
#
#     scripts/make-sample-images.sh [sample folder]
set -eu
out=${1:-$(dirname "$0")/../sample}
mkdir -p "$out/solvane" "$out/Tarnwick" "$out/gallery/icons"
# Fixed dates keep the files byte-identical from run to run.
# png OUTPUT ARGS...: draws ARGS into the 32-bit PNG OUTPUT.
png() {
    target=$1
    shift
    convert "$@" -strip -define png:exclude-chunks=date,time "PNG32:$target"
}

# Background: a dark blue gradient with a soft light band.
png "$out/solvane/background.png" -size 1024x600 gradient:'#0b1d3a'-'#1f4f86' \
    \( -size 1024x600 radial-gradient:'#ffffff30'-'#ffffff00' \) -compose over -composite

# Cursor: a white arrow with a dark outline, hot spot at the top left.
png "$out/solvane/cursor.png" -size 16x24 xc:none -fill white -stroke '#202020' -strokewidth 1 \
    -draw 'polygon 0,0 0,19 5,15 9,23 12,22 8,14 14,14'

# Progress bar: an empty groove and a filled face of the same size.
png "$out/Tarnwick/ProgressBar_empty.png" -size 500x35 xc:none -fill '#1a2738' -stroke '#5d7896' \
    -strokewidth 2 -draw 'roundrectangle 1,1 498,33 12,12'
png "$out/Tarnwick/ProgressBar_full.png" -size 500x35 gradient:'#7fd4ff'-'#1f7fc8' \
    \( -size 500x35 xc:black -fill white -draw 'roundrectangle 1,1 498,33 12,12' \) \
    -alpha off -compose copy-opacity -composite

# Side-menu titles of the demo gallery: a picture a title row of the menu's
# strip (43 wide, 52 a row), and its "_hover" twin, brighter on a lit plate.
# title NAME DRAW...: the plain picture and the hovered one.
title() {
    name=$1
    shift
    png "$out/gallery/icons/$name.png" -size 43x52 xc:none "$@"
    png "$out/gallery/icons/${name}_hover.png" -size 43x52 xc:none -fill '#1f7fc8' -stroke none \
        -draw 'roundrectangle 2,4 40,47 8,8' -modulate 130 "$@"
}
# Garden: a five-petalled flower on its stem.
title garden -stroke '#3a9a3a' -strokewidth 3 -draw 'line 21,26 21,46' \
    -stroke none -fill '#ff7a2a' -draw 'circle 21,12 21,6' -draw 'circle 30,18 30,12' \
    -draw 'circle 27,28 27,22' -draw 'circle 15,28 15,22' -draw 'circle 12,18 12,12' \
    -fill '#ffd84a' -draw 'circle 21,20 21,16'
# My pictures: a framed picture with a hill and a sun.
title pictures -fill '#d8e4ee' -stroke none -draw 'rectangle 7,14 36,38' \
    -fill '#4f86b8' -draw 'rectangle 10,17 33,35' -fill '#3a9a3a' -draw 'polygon 10,35 19,24 26,31 33,26 33,35' \
    -fill '#ffd84a' -draw 'circle 27,21 27,19'
