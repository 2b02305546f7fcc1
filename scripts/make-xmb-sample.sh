#!/bin/sh
# Draws the working folder of the cross-media-bar test host (sample/xmb/)
# with ImageMagick: category and item icons, the default photo, folder and
# music pictures the items use, the darker wallpaper of an open category and
# a few pictures to browse; and with ffmpeg a few short songs with tags.
#
#     scripts/make-xmb-sample.sh [folder]
set -eu
out=${1:-$(dirname "$0")/../sample/xmb}
mkdir -p "$out/solvane" "$out/icons" "$out/data" "$out/Photos/Garden" "$out/Photos/Trips" "$out/Music"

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
icon music '#b03a70' 'circle 40,80 40,68 circle 72,72 72,60 rectangle 48,36 52,80 rectangle 80,28 84,72'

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

# The default music picture (built-in name DefaultMusic).
png "$out/solvane/a_default_music.png" -size 120x120 xc:none -fill '#3a3a48' -draw 'roundrectangle 4,4 115,115 10,10' \
    -fill '#d0d0e0' -draw 'circle 44,84 44,72 circle 80,76 80,64 rectangle 52,30 56,84 rectangle 88,22 92,76'

# Songs: two seconds of a tone each. The first carries its cover, the WMA
# its attributes; the folder cover serves the songs without a picture.
tone() {
    frequency=$1
    shift
    ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=$frequency:duration=2" "$@"
}
png "$out/Music/cover.png" -size 300x300 gradient:'#e05050'-'#402040'
tone 440 -i "$out/Music/cover.png" -map 0:a -map 1:v -c:v copy -disposition:v:0 attached_pic -c:a libmp3lame \
    -b:a 64k -ac 1 -id3v2_version 3 -metadata title='Morning Tone' -metadata album='Sample Tones' \
    -metadata artist='The Sine Waves' -metadata genre='(52)' -metadata date=2009 -fflags +bitexact \
    "$out/Music/morning.mp3"
rm "$out/Music/cover.png"
tone 330 -c:a wmav2 -b:a 32k -ac 1 -metadata title='Evening Tone' -metadata album='Sample Tones' \
    -metadata artist='The Sine Waves' -fflags +bitexact "$out/Music/evening.wma"
tone 220 -ar 8000 -ac 1 -c:a pcm_u8 -fflags +bitexact -map_metadata -1 "$out/Music/low.wav"
jpg "$out/Music/folder.jpg" -size 300x300 gradient:'#50a0e0'-'#203040'

