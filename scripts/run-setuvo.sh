#!/usr/bin/env bash
# Builds the Windows programs and runs Setuvo.exe under wine from
# build-win/run/ (a copy of sample/windows with Setuvo.exe, Welkara.exe and
# the network library stand-in), with a simulated installation disc in D:.
#   scripts/run-setuvo.sh [SETUVO OPTIONS...]
# With DISPLAY set the program opens on that display and is yours to drive.
# Without it the program runs on a private Xvfb, every screen it shows is
# saved as build-win/run/screens/screen-N.png, and Return is pressed for it
# once a screen has stayed for a second (a box waits for it; the installing
# window moves on by itself). SETUVO_UPDATE_FAILS=1 makes the update fail
# half-way (Scripts\update.fail).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-win
run=$build/run
disc=$build/run-disc
wine_run=$root/tests/windows/wine-run.sh
# The programs' own prefix, apart from the tests': its drive D: is the disc.
export TAMBORO_WINE_DIR=$build/run-prefix
source "$root/tests/support/checks.sh"
source "$root/tests/winshell/programs.sh"

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBORO_BENCH=OFF
fi
cmake --build "$build" -j4 --target Setuvo Welkara obnetlib_standin sh setup_standin

lay_out_run "$run" "$build/windows/Setuvo.exe" "$build/windows/Welkara.exe" \
  "$build/tests/netlib/libOBNetworkManager.so"
mkdir -p "$run/screens"
[[ -n ${SETUVO_UPDATE_FAILS:-} ]] && : >"$run/Scripts/update.fail"

# The disc: an installation image in "sources" and the setup stand-in at the root.
lay_out_disc "$disc" "$build/tests/winshell/setup_standin.exe" install

# The first call makes the prefix; wine reads the drive types when its
# server starts.
"$wine_run" reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f >/dev/null 2>&1 </dev/null
prefix=$TAMBORO_WINE_DIR/wine/prefix
ln -sfn "$disc" "$prefix/dosdevices/d:"
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
WINEPREFIX=$prefix wineserver -w
"$wine_run" start "$build/" >/dev/null
trap '"$wine_run" stop "$build/"' EXIT

# sh.exe and the other stand-ins log what the program starts.
export WINEPATH OB_SH_LOG OB_NETLIB_LOG OB_SETUP_LOG
WINEPATH=$(winpath "$build/tests/windows/standins")
OB_SETUP_LOG=$(winpath "$run/setup.log")
OB_SH_LOG=$(winpath "$run/Scripts/scripts.log")
OB_NETLIB_LOG=$(winpath "$run/netlib.log")

if [[ -n ${DISPLAY:-} ]]; then
  code=0
  "$wine_run" "$run/Setuvo.exe" "$@" || code=$?
  echo "Setuvo ended with $code; logs in $run"
  exit 0
fi

export DISPLAY=":$(head -n1 "$TAMBORO_WINE_DIR/wine/display")"
"$wine_run" "$run/Setuvo.exe" "$@" &
pid=$!
shots=0
for _ in $(seq 1 180); do
  kill -0 "$pid" 2>/dev/null || break
  id=$(gdi_window "$pid" || true)
  if [[ -n $id ]]; then
    import -window "$id" "$run/screens/now.png" 2>/dev/null || true
    if [[ -f $run/screens/now.png ]] && { [[ $shots -eq 0 ]] ||
      [[ $(compare -metric AE "$run/screens/now.png" "$run/screens/screen-$shots.png" null: 2>&1 | cut -d' ' -f1) != 0 ]]; }; then
      shots=$((shots + 1))
      mv "$run/screens/now.png" "$run/screens/screen-$shots.png"
      echo "screen $shots saved"
    elif [[ -f $run/screens/now.png ]]; then
      xdotool key --window "$id" Return 2>/dev/null || true
    fi
  fi
  sleep 1
done
kill "$pid" 2>/dev/null && echo "Setuvo did not end within three minutes"
code=0
wait "$pid" || code=$?
echo "Setuvo ended with $code; $shots screens in $run/screens, logs in $run"
