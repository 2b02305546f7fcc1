#!/usr/bin/env bash
# Screenshots of gallery_demo's screens at 1024 x 600 on a private Xvfb:
# the wall, the bottom bar, a zoomed tile with its page, the single view, the
# side menu and the slideshow, as OUT/demo-NAME.png (small, for docs/); then
# the demo site's wall in npharness (scripts/run-gallery.sh) as
# OUT/site-wall.png.
#   scripts/make-screenshots.sh [--out DIR] [BUILD_DIR]
# The installer's screens come from scripts/make-setuvo-screenshots.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/docs/pictures build=$root/build
while [[ $# -gt 0 ]]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
if [[ -z ${MAKE_SCREENSHOTS_XVFB:-} ]]; then
  MAKE_SCREENSHOTS_XVFB=1 exec "$root/tests/support/with-xvfb.sh" --size 1024x600x24 "$0" --out "$out" "$build"
fi
demo=$build/tests/gallery/demo/gallery_demo
[[ -x $demo ]] || { echo "make-screenshots: no $demo (build it first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'echo quit >&3 2>/dev/null || true; rm -rf "$work"' EXIT
. "$root/tests/support/screen_checks.sh"
mkdir -p "$out" "$work/pictures"
# Twenty pictures of mixed shapes in colours around the circle.
make=()
for n in $(seq 1 20); do
  size=$(echo 160x90 90x160 120x120 200x100 | cut -d' ' -f$(((n - 1) % 4 + 1)))
  make+=(\( -size "$size" "xc:hsl($((n * 18)),80%,55%)" -write "$work/pictures/$(printf %02d "$n").png" \))
done
convert "${make[@]}" null:
start_demo "$demo" --dir "$work/pictures" --size 1024x600 --rows 3
# keep NAME: the screen, once two screenshots a second apart agree (at most a minute), made small.
keep() {
  local last=
  for _ in $(seq 1 60); do
    sleep 1
    screen now
    [[ -n $last ]] && [[ $(compare -metric AE "$work/now.png" "$last" null: 2>&1 || true) == 0 ]] && break
    cp "$work/now.png" "$work/last.png"; last=$work/last.png
  done
  convert "$work/now.png" -resize 640x -colors 128 -strip "$out/demo-$1.png"
  echo "make-screenshots: $out/demo-$1.png"
}
xdotool mousemove --window "$gallery" 700 60
keep wall
convert "$work/now.png" -crop 1024x80+0+520 +repage -strip "$out/demo-bottom-bar.png"
echo "make-screenshots: $out/demo-bottom-bar.png"
# A click on the middle tile zooms onto it; a double click opens the single
# view and Escape goes back to the zoomed tile with its page.
xdotool mousemove --window "$gallery" 512 260; drawn; xdotool click 1
keep zoomed
xdotool click --repeat 2 --delay 80 1
printed "^slideShowModeChanged 1" || fail "no single view"
keep single-view
xdotool key Escape
printed "^slideShowModeChanged 0" || fail "the single view did not end"
keep zoomed-page
# The page at the size it is shown, beside the small pictures.
convert "$work/now.png" -crop 200x64+416+350 +repage -strip "$out/demo-zoomed-page-text.png"
echo "make-screenshots: $out/demo-zoomed-page-text.png"
# Escape on the wall opens the side menu; the pointer over it keeps it open.
xdotool key Escape; xdotool mousemove --window "$gallery" 40 200
keep side-menu
# The slideshow button (x 1024 - 94, in the bar's lowest rows) opens the single view with the player.
xdotool mousemove --window "$gallery" 700 100; drawn
xdotool mousemove --window "$gallery" 948 581; drawn; xdotool click 1
printed "^slideShowModeChanged 1" || fail "the slideshow button did nothing"
xdotool mousemove --window "$gallery" 512 200
keep slideshow
echo quit >&3
# The site's first screen, once its pictures are in: the last of the
# screenshots run-gallery.sh keeps every five seconds.
bash "$root/scripts/run-gallery.sh" --headless --seconds 16 --no-build --out "$work/site" "$build" >/dev/null
last=$(ls "$work/site/shots/"*.png 2>/dev/null | tail -n 1)
[[ -n $last ]] || fail "run-gallery.sh kept no screenshot of the site"
convert "$last" -resize 640x -colors 128 -strip "$out/site-wall.png"
echo "make-screenshots: $out/site-wall.png"
