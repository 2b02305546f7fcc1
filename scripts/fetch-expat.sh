#!/usr/bin/env bash
# Puts expat's C sources into DEST (default build-win/_deps/expat) for the
# Windows builds: Debian's own source package, with the distribution's patches
# applied, from the Debian mirrors this machine's apt sources already name.
# apt checks every file against the archive's signed source index, which is the
# proof of origin; a pinned checksum would break at the next security update.
# The apt state lives in DEST/apt, so the machine's own sources stay as they are.
#   bash scripts/fetch-expat.sh [DEST]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:-$root/build-win/_deps/expat}

if [[ -f $dest/lib/xmlparse.c && -f $dest/.checked ]]; then
  exit 0
fi
for tool in apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "fetch-expat: $tool is missing (packages apt and dpkg-dev)" >&2
    exit 1
  fi
done

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
if [[ -z $codename || ! -f $keyring ]]; then
  echo "fetch-expat: needs a Debian system with debian-archive-keyring" >&2
  exit 1
fi

state=$dest/apt
rm -rf "$state" "$dest/src" "$dest/lib" "$dest/COPYING" "$dest/.checked"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts" "$state/pool"

# The source lines: each Debian mirror and suite (the release, its updates and
# its security archive) among the machine's binary sources.
apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' | sort -u |
  while read -r uri suite; do
    case $suite in
      "$codename" | "$codename-updates" | "$codename-security")
        echo "deb-src [signed-by=$keyring] $uri $suite main" ;;
    esac
  done > "$state/sources.list"
if [[ ! -s $state/sources.list ]]; then
  echo "fetch-expat: the apt sources name no Debian $codename mirror" >&2
  exit 1
fi

apt_private=(
  -o Dir::Etc::SourceList="$state/sources.list"
  -o Dir::Etc::SourceParts="$state/parts"
  -o Dir::State="$state"
  -o Dir::State::Lists="$state/lists"
  -o Dir::State::status="$state/status"
  -o Dir::Cache="$state/cache"
  -o Debug::NoLocking=1
)
touch "$state/status"
apt-get "${apt_private[@]}" -qq update
# The newest version first; a mirror may list a source it does not serve (a
# security archive whose pool holds only the binaries), so the next is tried.
mapfile -t versions < <(apt-cache "${apt_private[@]}" showsrc expat | sed -n 's/^Version: //p' |
  sort -u | sort -r -V)
dsc=
for version in "${versions[@]}"; do
  if (cd "$state/pool" && apt-get "${apt_private[@]}" -qq source --download-only "expat=$version" \
      >/dev/null 2>"$state/last-error"); then
    dsc=$(ls "$state"/pool/expat_*.dsc)
    break
  fi
  echo "fetch-expat: expat $version is listed but could not be downloaded; trying the next" >&2
  rm -f "$state"/pool/*
done
if [[ -z $dsc ]]; then
  cat "$state/last-error" >&2
  echo "fetch-expat: no expat source could be downloaded" >&2
  exit 1
fi
# dpkg-source would also check the uploader's signature, with a keyring this
# machine need not have; apt has already checked the files against the index.
if ! dpkg-source --no-copy -x "$dsc" "$dest/src" >"$state/unpack.log" 2>&1; then
  cat "$state/unpack.log" >&2
  exit 1
fi

cp -r "$dest/src/expat/lib" "$dest/lib"
cp "$dest/src/expat/COPYING" "$dest/COPYING"
touch "$dest/.checked"
echo "fetch-expat: expat $(basename "$dsc" .dsc | cut -d_ -f2) from Debian's sources in $dest/lib"
