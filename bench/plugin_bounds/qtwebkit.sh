#!/usr/bin/env bash
# The page calls of bench_plugin_bounds in QtWebKit (bounds.html), through
# the project's small browser under a private Xvfb:
#   qtwebkit.sh NPLUMERA [RUNS]
# NPLUMERA is a built nplumera.so with its picture folder beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
nplumera=$(realpath "$1")
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugins"
cp "$nplumera" "$work/plugins/"
cp -r "$(dirname "$nplumera")/picture" "$work/plugins/"
export QTWEBKIT_PLUGIN_PATH=$work/plugins LIBGL_ALWAYS_SOFTWARE=1 XDG_RUNTIME_DIR=$work
"$root/tests/support/with-xvfb.sh" --size 1024x600x24 /usr/bin/python3 "$root/tests/qtwebkit/qtbrowser.py" \
  "file://$here/bounds.html" --limit 600 --wait "document.readyState == 'complete'" \
  --wait "typeof plugin.setSideMenu == 'function'" --print "measure($runs)"
