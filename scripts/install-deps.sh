#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need.
# Package lists live in scripts/packages/*.txt, one name a line ('#' starts a comment);
# a name with an architecture (wine32:i386) has dpkg add that architecture first.
# Already installed packages are skipped, so a second run is fast.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

wanted=()
for list in "$here"/packages/*.txt; do
  while read -r name _; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    wanted+=("$name")
  done < "$list"
done

missing=()
for name in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$name")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  # The foreign architectures the missing packages name, for dpkg to know
  # before apt reads the archive's indexes.
  native=$(dpkg --print-architecture)
  archs=()
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
    if [[ $arch != "$native" ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      archs+=("$arch")
    fi
  done
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "install-deps: these packages are missing and installing them needs root; as root run:" >&2
      for arch in "${archs[@]}"; do echo "  dpkg --add-architecture $arch" >&2; done
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      echo "then run this command again." >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  for arch in "${archs[@]}"; do
    echo "install-deps: adding the architecture $arch"
    "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
  done
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "install-deps: all packages present"
fi
