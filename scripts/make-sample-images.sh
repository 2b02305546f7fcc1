#!/bin/sh
# Draws the pictures of the sample working folder with ImageMagick:
# the background and cursor (sample/solvane/) and the two progress bar
# faces (sample/Tarnwick/).
#
#     scripts/make-sample-images.sh [sample folder]
set -eu
out=${1:-$(dirname "$0")/../sample}
mkdir -p "$out/solvane" "$out/Tarnwick"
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
