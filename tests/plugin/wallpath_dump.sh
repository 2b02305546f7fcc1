#!/usr/bin/env bash
# wallpath_dump prints every point exactly: the line counts of the six
# styles, the wall's and the square's points, the circle's first point with
# the float of sin(2 pi), and the wall for styles outside 0 to 5.
# Usage: wallpath_dump.sh WALLPATH_DUMP
set -uo pipefail
dump=$1
fail=0
check() {  # check WHAT EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL $1: expected"; echo "$2"; echo "got"; echo "$3"; fail=1
  else
    echo "ok $1"
  fi
}
for pair in 0:2 1:13 2:16 3:40 4:37 5:5 6:2 -1:2; do
  check "style ${pair%%:*} lines" "${pair##*:}" "$("$dump" "${pair%%:*}" | wc -l)"
done
check "wall" $'0x0p+0 0x0p+0 0x0p+0\n0x1p+0 0x0p+0 0x0p+0' "$("$dump" 0)"
check "square" $'0x0p+0 0x0p+0 -0x1p+0\n0x0p+0 0x0p+0 0x0p+0\n0x1p+0 0x0p+0 0x0p+0\n0x1p+0 0x0p+0 -0x1p+0\n0x0p+0 0x0p+0 -0x1p+0' "$("$dump" 5)"
check "circle first" "0x1p+0 0x0p+0 -0x1.1a6264p-52" "$("$dump" 4 | head -1)"
check "circle last" "0x1p+0 0x0p+0 0x0p+0" "$("$dump" 4 | tail -1)"
check "wave joints" "3" "$("$dump" 3 | uniq -d | wc -l)"
"$dump" 2>/dev/null; check "usage" "2" "$?"
exit $fail
