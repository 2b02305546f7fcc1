#!/usr/bin/env bash
# cmake --install of the plug-ins' component into a fresh prefix: both
# libraries and the picture folder in lib/mozilla/plugins, where browsers
# look.
# Usage: install_layout.sh BUILD_DIR
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component plugins >/dev/null || exit 1
dir=$prefix/lib/mozilla/plugins
status=0
for file in nplumera.so npcheckenv.so picture/bg.jpg picture/loading.png; do
  [[ -f $dir/$file ]] || { echo "FAIL $file is not in lib/mozilla/plugins"; status=1; }
done
exit $status
