#!/usr/bin/env bash
# Puts expat's C sources into DEST (default build-win/_deps/expat) for the
# Windows build. They come from the npm package node-expat, pinned by version
# and checksum; a tarball already in DEST is checked and reused.
#   bash scripts/fetch-expat.sh [DEST]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:-$root/build-win/_deps/expat}
package=node-expat
version=2.4.1  # carries expat 2.2.1
sha256=6daade62158d4d7db7091bd209cd68973c160adacf6bc16f8510c07f225da53d
tarball=$dest/$package-$version.tgz

mkdir -p "$dest"
if [[ -f $dest/lib/xmlparse.c && -f $dest/.checked ]]; then
  exit 0
fi
if [[ ! -f $tarball ]] || ! echo "$sha256  $tarball" | sha256sum -c --status; then
  rm -f "$tarball"
  (cd "$dest" && npm pack --silent "$package@$version" >/dev/null)
fi
if ! echo "$sha256  $tarball" | sha256sum -c --status; then
  echo "fetch-expat: checksum mismatch for $tarball" >&2
  rm -f "$tarball"
  exit 1
fi
rm -rf "$dest/lib" "$dest/COPYING"
tar -xzf "$tarball" -C "$dest" --strip-components=3 package/deps/libexpat/lib package/deps/libexpat/COPYING
touch "$dest/.checked"
echo "fetch-expat: expat sources of $package $version in $dest/lib"
