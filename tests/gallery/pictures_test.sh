#!/bin/sh
# Checks the plug-in's picture folder that the build draws: every name of
# the icon table, the 81 navigation-bar frames, the folder and store pictures, their
# sizes, and that the script draws the same bytes again.
set -eu
folder=$1
script=$2
named=$(ls "$folder"/*.png | wc -l)
frames=$(ls "$folder"/navigation_bar/*.png | wc -l)
[ "$named" -eq 98 ] || { echo "expected 94 named, 2 folder and 2 store pictures, found $named"; exit 1; }
[ "$frames" -eq 81 ] || { echo "expected 81 frames, found $frames"; exit 1; }
for f in navigation_bar/1.png navigation_bar/81.png; do [ -s "$folder/$f" ]; done
size() { [ "$(identify -format '%wx%h' "$folder/$1")" = "$2" ] || { echo "$1 is not $2"; exit 1; }; }
size bottom_bar_background_center.png 418x51
size navigation_bar/40.png 240x56
size loading.png 64x48
size star.png 16x16
size back_folder.png 64x64
size folder.png 64x64
dir=$(mktemp -d /tmp/gallery-pictures-XXXXXX)
trap 'rm -rf "$dir"' EXIT
python3 "$script" "$dir"
diff -r "$folder" "$dir" >/dev/null || { echo "the script drew other bytes the second time"; exit 1; }
echo "picture folder as expected"
