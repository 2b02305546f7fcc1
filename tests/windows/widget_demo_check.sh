#!/usr/bin/env bash
# widget_demo.exe draw builds every scene and saves its top-level widgets;
# each picture is compared with its reference made under this wine, and
# every picture has one.
#   widget_demo_check.sh WINE_RUN WIDGET_DEMO
set -uo pipefail
run=$1 demo=$2
here=$(cd "$(dirname "$0")" && pwd)
references=$here/references/widget_demo
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-widget-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }
source "$here/../support/checks.sh"

cd "$here"
"$run" "$demo" draw "$(winpath "$work")"
check "widget_demo draw ends with 0" 0 $?

for picture in "$work"/*.png; do
  name=$(basename "$picture")
  check "$name has a reference" yes "$([[ -f $references/$name ]] && echo yes || echo no)"
done
for reference in "$references"/*.png; do
  name=$(basename "$reference")
  # Pixels differing by more than 8 % of the range; a few for the text's edges.
  differing=$(compare -metric AE -fuzz 8% "$work/$name" "$reference" null: 2>&1 | cut -d' ' -f1)
  check "$name matches its reference (at most 40 pixels differ)" yes \
    "$([[ $differing =~ ^[0-9]+$ && $differing -le 40 ]] && echo yes || echo "no: $differing")"
done

"$run" "$demo" draw "$(winpath "$work")" no-such-scene 2>/dev/null
check "an unknown scene is refused" 2 $?

checks_summary
