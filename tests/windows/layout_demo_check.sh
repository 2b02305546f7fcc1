#!/usr/bin/env bash
# layout_demo.exe builds the layout of every kind from its file: the printed
# tree matches the golden dump and the saved picture its reference made
# under this wine; a source that is no layout is refused. The scripted
# layout's window runs its script once its children exist, and its Apply
# button's function changes both labels, the other button and itself.
#   layout_demo_check.sh WINE_RUN LAYOUT_DEMO
set -uo pipefail
run=$1 demo=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-layout-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }
source "$here/../support/checks.sh"

cd "$here"
"$run" "$demo" layouts/every_kind.xml --dump --png "$(winpath "$work/every_kind.png")" </dev/null \
  | tr -d '\r' >"$work/every_kind.dump"
check "layout_demo ends with 0" 0 "${PIPESTATUS[0]}"
check "the tree matches its golden dump" same \
  "$(cmp -s "$work/every_kind.dump" layouts/every_kind.dump && echo same || diff layouts/every_kind.dump "$work/every_kind.dump")"
# Pixels differing by more than 8 % of the range; a few for the text's edges.
differing=$(compare -metric AE -fuzz 8% "$work/every_kind.png" references/layout_demo/every_kind.png null: 2>&1 | cut -d' ' -f1)
check "the picture matches its reference (at most 40 pixels differ)" yes \
  "$([[ $differing =~ ^[0-9]+$ && $differing -le 40 ]] && echo yes || echo "no: $differing")"

before=$("$run" "$demo" layouts/scripted.xml --dump </dev/null | tr -d '\r')
check "the window's script ran when its children existed" yes \
  "$(grep -q 'id=5 text="ready"' <<<"$before" && echo yes || echo "no: $before")"
"$run" "$demo" layouts/scripted.xml --dump --run-button 2 </dev/null | tr -d '\r' >"$work/scripted.dump"
check "the Apply function gives the golden tree" same \
  "$(cmp -s "$work/scripted.dump" layouts/scripted.dump && echo same || diff layouts/scripted.dump "$work/scripted.dump")"
"$run" "$demo" layouts/scripted.xml --dump --run-button 3 </dev/null >/dev/null 2>&1
check "a button without a function runs nothing" 1 $?

"$run" "$demo" "<Label text='no position'/>" --dump </dev/null >/dev/null 2>&1
check "a layout that builds nothing is refused" 1 $?

checks_summary
