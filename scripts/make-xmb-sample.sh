#!/bin/sh
# Draws the working folder of the cross-media-bar test host (sample/xmb/)
# with ImageMagick: category and item icons, the default photo and folder
# pictures the photo items use, the darker wallpaper of an open category and
# a few pictures to browse.
#
#     scripts/make-xmb-sample.sh [folder]
set -eu
out=${1:-$(dirname "$0")/../sample/xmb}
mkdir -p "$out/solvane" "$out/icons" "$out/data" "$out/Photos/Garden" "$out/Photos/Trips"

# png OUTPUT ARGS...: draws ARGS into the 32-bit PNG OUTPUT, byte-identical run to run.
png() {
    target=$1
    shift
    convert "$@" -strip -define png:exclude-chunks=date,time "PNG32:$target"
}
# jpg OUTPUT ARGS...
jpg() {
    target=$1
    shift
    convert "$@" -strip -quality 85 "$target"
}
# icon NAME COLOUR GLYPH: a rounded tile with a white mark, and its brighter active face.
icon() {
    png "$out/icons/$1.png" -size 108x120 xc:none -fill "$2" -stroke '#ffffff60' -strokewidth 3 \
        -draw 'roundrectangle 6,6 101,113 18,18' -fill white -stroke none -draw "$3"
    png "$out/icons/a_$1.png" -size 108x120 xc:none -fill "$2" -stroke white -strokewidth 5 \
        -draw 'roundrectangle 6,6 101,113 18,18' -fill '#ffff80' -stroke none -draw "$3"
}

icon photo '#2f7fd0' 'rectangle 26,40 82,80'
icon apps '#c05a28' 'circle 54,60 54,34'
icon settings '#3c9a4a' 'polygon 54,30 80,84 28,84'
icon notes '#7a4ab0' 'rectangle 30,36 78,44 rectangle 30,54 78,62 rectangle 30,72 66,80'

# Item pictures of the photo items (built-in names DefaultPhoto, FolderPhoto).
png "$out/solvane/default_photo.png" -size 108x120 xc:none -fill '#d0d8e0' -draw 'roundrectangle 4,10 103,109 8,8' \
    -fill '#6a8caf' -draw 'polygon 14,96 44,54 66,82 78,68 94,96'
png "$out/solvane/a_default_photo.png" -size 108x120 xc:none -fill '#ffffff' -draw 'roundrectangle 4,10 103,109 8,8' \
    -fill '#2f7fd0' -draw 'polygon 14,96 44,54 66,82 78,68 94,96'
png "$out/solvane/folder_photo.png" -size 72x70 xc:none -fill '#d9a640' -draw 'roundrectangle 2,14 69,66 6,6' \
    -draw 'roundrectangle 2,6 30,20 4,4'
png "$out/solvane/a_folder_photo.png" -size 72x70 xc:none -fill '#ffd060' -draw 'roundrectangle 2,14 69,66 6,6' \
    -draw 'roundrectangle 2,6 30,20 4,4'
png "$out/solvane/folder_root.png" -size 282x282 xc:none -fill '#2f7fd0' -draw 'roundrectangle 10,10 271,271 30,30'

# Wallpapers: the row's and the darker one of an open category.
png "$out/solvane/background.png" -size 1024x600 gradient:'#10284a'-'#2a5a8c'
jpg "$out/data/bg_sub_darker.jpg" -size 1024x600 gradient:'#050c18'-'#10243c'

# Pictures to browse: landscape, portrait and square, in two sub-folders.
jpg "$out/Photos/sunset.jpg" -size 800x600 gradient:'#ff9040'-'#402060'
jpg "$out/Photos/img2.jpg" -size 600x800 gradient:'#40c0ff'-'#104020'
jpg "$out/Photos/img10.JPG" -size 640x480 plasma:fractal -seed 7
png "$out/Photos/square.png" -size 400x400 radial-gradient:'#ffe080'-'#806000'
jpg "$out/Photos/Garden/rose.Jpeg" -size 480x360 radial-gradient:'#ff4060'-'#301018'
jpg "$out/Photos/Trips/road.jpg" -size 1200x400 gradient:'#a0d0ff'-'#606060'
