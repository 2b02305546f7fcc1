#!/usr/bin/env bash
# Runs a Windows test program in a wine prefix of its own whose drives D: and
# E: are CD drives; their discs are the folders d and e that the program
# finds through OB_DISCS and lays out itself.
#   with-discs.sh STATE_DIR WINE_RUN PROGRAM ARGS...
#   with-discs.sh STATE_DIR WINE_RUN --script SCRIPT ARGS...
# The second form runs a script of this system that starts the programs
# itself (TAMBORO_WINE_DIR and OB_DISCS set, the display in DISPLAY).
# STATE_DIR holds the prefix (made once) and the disc folders; WINE_RUN is
# tests/windows/wine-run.sh.
set -euo pipefail
state=$1
run=$2
shift 2
export TAMBORO_WINE_DIR=$state
export OB_DISCS=$state/discs
prefix=$state/wine/prefix
mkdir -p "$OB_DISCS/d" "$OB_DISCS/e"

# The first call makes the prefix.
for drive in d: e:; do
  "$run" reg add 'HKLM\Software\Wine\Drives' /v "$drive" /d cdrom /f >>"$state/drives.log" 2>&1 </dev/null
done
ln -sfn "$OB_DISCS/d" "$prefix/dosdevices/d:"
ln -sfn "$OB_DISCS/e" "$prefix/dosdevices/e:"
# Drive types are read when the wine server starts.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
WINEPREFIX=$prefix wineserver -w

trap '"$run" stop "$state"' EXIT
"$run" start "$state"
if [[ $1 == --script ]]; then
  shift
  [[ -z ${DISPLAY:-} && -s $state/wine/display ]] && export DISPLAY=":$(head -n1 "$state/wine/display")"
  bash "$@"
else
  "$run" "$@"
fi
