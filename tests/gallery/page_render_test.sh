#!/bin/sh
# Runs gallery_page_render for a page of each template and checks the sizes
# it reports and saves, and that it refuses a call without a template.
set -eu
render=$1
dir=$(mktemp -d /tmp/gallery-page-render-XXXXXX)
trap 'rm -rf "$dir"' EXIT

page() {
  size=$1; shift
  out=$("$render" "$@" --out "$dir/page.png")
  printf '%s\n' "$out" | grep -qxF "page: $size" || { echo "expected page: $size"; echo "$out"; exit 1; }
  [ "$(identify -format '%wx%h' "$dir/page.png")" = "$size" ]
}
page 1536x128 --template 0 --full --title "Harbour" --author "Mira" --bytes 1536 --media 1920x1080 --quad 1.5
page 320x40 --template 2 --title "Night train" --duration 3725
page 1400x800 --template 1 --full --title "Lamp" --price '$49' --list-price '$65' --rating 3.5 --feature "Walnut"
page 400x300 --template 1 --title "Lamp" --price '$49' --rating 5
# The shopping card is white where no text stands.
[ "$(convert "$dir/page.png" -crop 1x1+100+100 -format '%[fx:int(255*u.r)]' info:)" = 255 ]

if "$render" --title "no template" --out "$dir/x.png" 2>"$dir/log"; then echo "accepted"; exit 1; fi
grep -q usage "$dir/log"
echo "page render output as expected"
