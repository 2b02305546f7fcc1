#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need.
# Package lists live in scripts/packages/*.txt, one name a line ('#' starts a comment).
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

# Lists that name :i386 packages need Debian's multiarch for i386; apt must
# know the architecture before those names can be looked at or installed.
add_i386=0
for name in "${wanted[@]}"; do
  if [[ "$name" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386=1
    break
  fi
done

missing=()
for name in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$name")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "install-deps: these packages are missing and installing them needs root; as root run:" >&2
      ((add_i386)) && echo "  dpkg --add-architecture i386" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      echo "then run this command again." >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  if ((add_i386)); then
    echo "install-deps: adding the i386 architecture"
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "install-deps: all packages present"
fi
