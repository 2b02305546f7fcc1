#!/usr/bin/env bash
# The real plug-in in npharness under a page that hands over far more than
# the plug-in's bounds (pages/bounds.js): the plug-in's log says each bound
# once, and the page finds the plug-in working afterwards.
# Usage: bounds_page.sh NPHARNESS PLUGIN PAGE  (under with-xvfb.sh)
set -uo pipefail
harness=$1 plugin=$2 page=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/../support/checks.sh"
export LIBGL_ALWAYS_SOFTWARE=1
: >"$dir/index.html"
"$harness" --plugin "$plugin" --page "$page" --url "http://127.0.0.1:1/site/index.html" \
  --serve "http://127.0.0.1:1/site/=$dir" --size 400x300 --timeout 600 --log /dev/null \
  >"$dir/out" 2>"$dir/err"
rc=$?
check "npharness exit status" 0 "$rc"
[[ $rc -eq 0 ]] || { cat "$dir/out"; tail -20 "$dir/err"; }
grep '^FAIL' "$dir/out"
check "the page's checks" 2 "$(grep -c '^ok ' "$dir/out")"
said() { grep -c "^$1\$" "$dir/out"; }
check "the side menu's rows" 1 "$(said 'side menu past 1000 rows: the rest is left out')"
check "the search menu's groups and entries" 1 \
  "$(said 'search menu past 1000 groups and entries: the rest is left out')"
keys=$(said 'page object of more than 1000 keys: only the first 1000 are read')
check "objects of too many keys said (the menu, the texts, the settings)" yes \
  "$( ((keys >= 3)) && echo yes || echo "no ($keys)")"
check "the serve's items, once" 1 "$(said 'serve past 100000 items: later ones are refused')"
check "counters left after the destroy" "" \
  "$(awk '$1 == "after-destroy" && $3 != ($2 == "NPP_ModuleObjectCount" ? 1 : 0)' "$dir/out")"
checks_summary
