#!/bin/sh
# Runs gallery_image_probe on pictures made here and checks what it prints and
# the texture it saves. Runs under with-xvfb.sh.
set -eu
probe=$1
dir=$(mktemp -d /tmp/gallery-image-probe-XXXXXX)
trap 'rm -rf "$dir"' EXIT
convert -size 300x200 gradient:red-blue "$dir/wide.jpg"
convert -size 40x30 xc:'rgba(0,128,255,0.5)' "$dir/half.png"

expect() {
  printf '%s\n' "$out" | grep -qxF -- "$1" || { echo "missing: $1"; echo "$out"; exit 1; }
}
out=$("$probe" "$dir/wide.jpg" --out "$dir/wide-tex.png")
expect "natural: 300x200"
expect "decoded: 300x200, 3 channels"
expect "uploaded: 300x200"
expect "internal format: 0x8051 GL_RGB8"
[ "$(identify -format '%wx%h' "$dir/wide-tex.png")" = 300x200 ]
# The gradient runs top (red) to bottom (blue): rows come back in their order.
[ "$(convert "$dir/wide-tex.png" -crop 1x1+150+0 -format '%[fx:int(255*u.r)]' info:)" -gt 200 ]
[ "$(convert "$dir/wide-tex.png" -crop 1x1+150+199 -format '%[fx:int(255*u.b)]' info:)" -gt 200 ]

out=$("$probe" "$dir/wide.jpg" --box 64 64 --out "$dir/box.png")
expect "natural: 300x200"
expect "decoded: 64x64, 3 channels"
[ "$(identify -format '%wx%h' "$dir/box.png")" = 64x64 ]

out=$(MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two "$probe" "$dir/half.png" --out "$dir/half-tex.png")
expect "non-power-of-two: no"
expect "natural: 40x30"
expect "decoded: 32x16, 4 channels"
expect "internal format: 0x8058 GL_RGBA8"
[ "$(convert "$dir/half-tex.png" -crop 1x1+5+5 -format '%[fx:int(255*u.a+0.5)]' info:)" = 128 ]

echo text > "$dir/plain.txt"
if "$probe" "$dir/plain.txt" --out "$dir/x.png" >"$dir/log"; then echo "text decoded"; exit 1; fi
grep -qx "not decoded" "$dir/log"
echo "image probe output as expected"
