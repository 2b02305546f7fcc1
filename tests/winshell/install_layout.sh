#!/usr/bin/env bash
# cmake --install of the Windows build into a fresh folder: the three
# programs with the sample folder beside them, nothing else of the build.
# Usage: install_layout.sh CMAKE BUILD_DIR SAMPLE_DIR
set -uo pipefail
cmake=$1 build=$2 sample=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || exit 1
status=0
for file in Setuvo.exe Welkara.exe Mutelaunch.exe; do
  [[ -f $prefix/$file ]] || { echo "FAIL $file is not in the folder"; status=1; }
done
# The sample folder, file for file, its linked folders copied: a link means
# nothing on the machine the folder is copied to.
while read -r file; do
  [[ -f $prefix/$file && ! -L $prefix/$file ]] && cmp -s "$sample/$file" "$prefix/$file" ||
    { echo "FAIL $file differs or is missing"; status=1; }
done < <(cd "$sample" && find -L . -type f)
links=$(cd "$prefix" && find . -type l)
[[ -z $links ]] || { echo "FAIL links in the folder: $links"; status=1; }
extra=$(cd "$prefix" && find . -type f ! -name '*.exe' | while read -r f; do [[ -f $sample/$f ]] || echo "$f"; done)
[[ -z $extra ]] || { echo "FAIL files that are no deliverable: $extra"; status=1; }
[[ $status == 0 ]] && echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
exit $status
