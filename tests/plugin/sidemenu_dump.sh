#!/bin/sh
# sidemenu_dump over the built-in catalogue: a pick, a served list, two
# lists of one prefix, and a local folder with a blank in its name.
set -eu
dump=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; cat "$work/out"; exit 1; }

automotive='m%3Damazon%26ml%3DAutomotive'
"$dump" --catalogue --pick 0 > "$work/out"
[ "$(grep -c '^  event ' "$work/out")" = 1 ] || fail "one event for the pick"
grep -qx "  event onServeMenuList $automotive" "$work/out" || fail "the pick raises the first list"
grep -qx 'pick 0: Shopping > Amazon > Automotive' "$work/out" || fail "the pick descends to the first list"

"$dump" --catalogue --serve "#m=amazon&ml=Automotive" --update > "$work/out"
sed -n '/^update/,$p' "$work/out" > "$work/after"
grep -q '^   0 0 \* Shopping' "$work/after" || fail "Shopping open"
grep -q '^   1 1 \* Amazon' "$work/after" || fail "Amazon open"
grep -q "^   2 2 \* Automotive  $automotive\$" "$work/after" || fail "Automotive selected"
grep -q '^   3 2   Baby' "$work/after" || fail "the other lists follow"
grep -qx '  scroll 2 27' "$work/after" || fail "the lists scroll up to the second service"

"$dump" --catalogue --serve "#m=amazon&ml=Musical%20Instruments" --update > "$work/out"
sed -n '/^update/,$p' "$work/out" > "$work/after"
grep -q '^  17 2 \* Musical Instruments' "$work/after" || fail "the longer list opens"
grep -q '^  16 2   Music ' "$work/after" || fail "its prefix stays closed"

mkdir -p "$work/x/a b/inner" "$work/x/a b/other"
"$dump" --catalogue --folder "$work/x" --serve "#m=localfile&ml=$work/x/a b" --update > "$work/out"
sed -n '/^update/,$p' "$work/out" > "$work/after"
grep -q '^   4 0 \* My Computer' "$work/after" || fail "the folder entry opens"
grep -q '^   6 1 \* a b  m%3Dlocalfile%26ml%3D' "$work/after" || fail "the folder is the open row"
grep -q '^   7 2   inner' "$work/after" || fail "its sub-folders follow"
grep -q '^   8 2   other' "$work/after" || fail "all of them"
echo "sidemenu_dump: ok"
