#!/bin/sh
# Runs gallery_wall_probe over folders made here and checks what it prints.
set -eu
probe=$1
dir=$(mktemp -d /tmp/gallery-wall-probe-XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/first" "$dir/second"
for i in 0 1 2 3 4 5 6 7 8 9; do convert -size 300x200 xc:steelblue "$dir/first/p$i.png"; done
for i in 0 1 2; do convert -size 40x60 xc:orange "$dir/second/q$i.jpg"; done
echo text > "$dir/first/notes.txt"

out=$("$probe" --dir "$dir/first" --rows 2 --moves R,R,L --switch "$dir/second" \
  --property PROPERTY_FONT_SCALE=1.5 --seconds 3)
echo "$out"
expect() {
  printf '%s\n' "$out" | grep -qxF -- "$1" || { echo "missing: $1"; exit 1; }
}
expect "propertyChanged PROPERTY_LAST_FONT_SCALE=1.5"
expect "propertyChanged GALLERY_PROPERTY_WALL_ROWS=2"
expect "mediaSourceActivated none -> folder"
expect "call folder.cancelAll on request"
expect "call folder.requestMedia 0 preview=1 state=0 on event"
expect "call folder.requestMedia 9 preview=1 state=0 on event"
# After R, R, L with 2 rows: column 1, row 1.
expect "rows 2 window start 0 cursor 3 column 1 row 1"
expect "target id 1"
expect "media count 10"
expect "tiles 10: 0=300x200 1=300x200 2=300x200 3=300x200 4=300x200 5=300x200 6=300x200 7=300x200 8=300x200 9=300x200"
expect "mediaSourceActivated folder -> switched"
expect "call folder.stop on host"
expect "media count 3"
expect "tiles 3: 0=40x60 1=40x60 2=40x60"
expect "pending:"
expect "requested:"
expect "mediaSourceActivated switched -> none"
expect "call switched.stop on host"
printf '%s\n' "$out" | grep -q '^polled folder: getLastUpdateTime on request x' || { echo "missing polls"; exit 1; }
"$probe" --rows 2 >/dev/null 2>&1 && { echo "a probe without --dir must fail"; exit 1; }
echo "probe output as expected"
