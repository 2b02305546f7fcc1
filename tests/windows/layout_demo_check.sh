#!/usr/bin/env bash
# layout_demo.exe builds the layout of every kind from its file: the printed
# tree matches the golden dump and the saved picture its reference made
# under this wine; a source that is no layout is refused. The scripted
# layout's window runs its script once its children exist; a pointer press
# and release on its Apply button, posted through the input provider, run
# the button's function, which changes both labels, the other button and
# itself. Other presses and releases run nothing.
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
# The window lies at 100,50 with borders 12,31: Apply's middle is at
# 212,121, Sound's at 212,181.
"$run" "$demo" layouts/scripted.xml --dump --post "press 212 121" --post "release 212 121" </dev/null \
  | tr -d '\r' >"$work/scripted.dump"
check "releasing Apply runs its function: the golden tree" same \
  "$(cmp -s "$work/scripted.dump" layouts/scripted.dump && echo same || diff layouts/scripted.dump "$work/scripted.dump")"
# Each: the press (none for a lone release), the release and the case; the
# labels keep their texts.
while IFS='|' read -r press release name; do
  args=()
  [[ -n $press ]] && args+=(--post "press $press")
  args+=(--post "release $release")
  after=$("$run" "$demo" layouts/scripted.xml --dump "${args[@]}" </dev/null | tr -d '\r')
  check "$name runs nothing" yes \
    "$(grep -q 'id=4 text="typed name"' <<<"$after" && grep -q 'id=5 text="ready"' <<<"$after" && echo yes ||
      echo "no: $after")"
done <<'CASES'
212 181|212 181|a release on the button without a function
212 121|212 181|a press on Apply released over Sound
|212 121|a release on Apply without its press
CASES
"$run" "$demo" layouts/scripted.xml --dump --post "show 2" </dev/null >/dev/null 2>&1
check "--post takes records only" 2 $?

"$run" "$demo" "<Label text='no position'/>" --dump </dev/null >/dev/null 2>&1
check "a layout that builds nothing is refused" 1 $?

checks_summary
