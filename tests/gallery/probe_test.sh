#!/bin/sh
# Runs gallery_folder_probe on a folder made here and checks what it prints.
set -eu
probe=$1
dir=$(mktemp -d /tmp/gallery-probe-XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/top/sub1" "$dir/top/sub2"
convert -size 12x8 xc:red "$dir/top/b.png"
convert -size 8x12 xc:blue "$dir/top/a.jpg"
echo text > "$dir/top/c.txt"
touch -d '2020-01-02 03:04:05 UTC' "$dir/top/b.png"

out=$("$probe" "$dir/top" --request 1 --select 0)
echo "$out"
expect() {
  printf '%s\n' "$out" | grep -qF -- "$1" || { echo "missing: $1"; exit 1; }
}
expect "current folder: $dir/top"
expect "pass 1: 0 media"
expect "pass 2: 2 media"
expect "request 1: $dir/top/b.png (preview 1)"
expect "  title b.png"
expect "  path $dir/top/b.png"
expect "  modified 1577934245.000000000"
expect "  template 3 timing 1 mode 1 scrollbar 1"
expect "level 0 * top -> $dir/top"
expect "level 1   sub1 -> $dir/top/sub1"
expect "selected row 0: current folder $dir"
expect "level 1   top -> $dir/top"
[ "$(printf '%s\n' "$out" | grep -c '^pass')" = 2 ] || { echo "wrong pass count"; exit 1; }
"$probe" "$dir/top" --passes 1 | grep -qx 'pass 1: 0 media'
echo "probe output as expected"
