#!/usr/bin/env bash
# theme_gallery.exe draws the gallery theme as a user's widgets would show
# it; the picture is compared with a reference made under this wine.
#   theme_gallery_check.sh WINE_RUN THEME_GALLERY
set -uo pipefail
run=$1 gallery=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-theme-gallery.XXXXXX")
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }
source "$here/../support/checks.sh"

"$run" "$gallery" "$(winpath "$here/fixtures/theme/gallery.uix")" "$(winpath "$work/gallery.png")"
check "theme_gallery ends with 0" 0 $?
# Pixels differing by more than 8 % of the range; a few for the text's edges.
differing=$(compare -metric AE -fuzz 8% "$work/gallery.png" "$here/references/theme_gallery.png" null: 2>&1 |
  cut -d' ' -f1)
check "the gallery matches its reference (at most 40 pixels differ)" yes \
  "$([[ $differing =~ ^[0-9]+$ && $differing -le 40 ]] && echo yes || echo "no: $differing")"

"$run" "$gallery" "$(winpath "$here/fixtures/theme/absent.uix")" "$(winpath "$work/none.png")" 2>"$work/err.txt"
check "a theme file that is not there is refused" 1 $?
check "and nothing is written" no "$([[ -e $work/none.png ]] && echo yes || echo no)"

checks_summary
