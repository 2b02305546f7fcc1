#!/usr/bin/env bash
# Runs Windows programs of the cross-build under wine, in a private prefix
# kept in the build folder.
#   wine-run.sh start            make the prefix (once), start one persistent
#                                wineserver and, without DISPLAY, a private Xvfb
#   wine-run.sh stop             end that wineserver and Xvfb
#   wine-run.sh PROGRAM ARGS...  run PROGRAM; its exit code is ours (the low
#                                8 bits: -1 comes back as 255)
# The build folder is TAMBORO_WINE_DIR, else the nearest folder above PROGRAM
# that holds CMakeCache.txt, else the current folder.
set -euo pipefail

find_build_dir() {
  if [[ -n ${TAMBORO_WINE_DIR:-} ]]; then echo "$TAMBORO_WINE_DIR"; return; fi
  local dir
  if [[ -d $1 ]]; then
    dir=$(cd "$1" && pwd)
  else
    dir=$(cd "$(dirname "$1")" 2>/dev/null && pwd) || dir=$PWD
  fi
  while [[ $dir != / ]]; do
    [[ -f $dir/CMakeCache.txt ]] && { echo "$dir"; return; }
    dir=$(dirname "$dir")
  done
  echo "$PWD"
}

command=${1:?usage: wine-run.sh start|stop|PROGRAM ARGS...}
case $command in
start | stop) build=$(find_build_dir "${2:-./}") ;;
*) build=$(find_build_dir "$command") ;;
esac
state=$build/wine
export WINEPREFIX=$state/prefix
# A 64-bit prefix's programs get the 64-bit loader: with the 32-bit one
# installed beside it, "wine" takes that, which starts a 64-bit program
# through start.exe as another process (not the one whose id the window
# checks look for), and its reg.exe writes HKLM\Software in the 32-bit view.
wine=wine
if [[ ${WINEARCH:-win64} != win32 && -x /usr/lib/wine/wine64 ]]; then
  wine=/usr/lib/wine/wine64
  export WINELOADER=$wine
fi
export WINEDEBUG=-all
# Wine turns file names and arguments into Unix text with the locale's
# character set; the programs' text is UTF-8, so wine runs under a UTF-8
# locale whatever the caller's (a bare root has none set).
if [[ $(locale charmap 2>/dev/null) != UTF-8 ]]; then export LC_ALL=C.UTF-8; fi
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$state"

make_prefix() {
  # Several tests may start at once: one of them makes the prefix.
  exec 9>"$state/lock"
  flock 9
  if [[ ! -f $state/prefix.done ]]; then
    rm -rf "$WINEPREFIX"
    DISPLAY= wineboot -i >"$state/wineboot.log" 2>&1 </dev/null
    # A crashing program ends with its exception code instead of waiting
    # in the debugger.
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f \
      >>"$state/wineboot.log" 2>&1 </dev/null
    # The programs' font family is drawn with its metric-compatible stand-in.
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' /d 'Liberation Serif' /f \
      >>"$state/wineboot.log" 2>&1 </dev/null
    wineserver -w
    touch "$state/prefix.done"
  fi
  flock -u 9
}

case $command in
start)
  make_prefix
  # The folder the programs download into.
  mkdir -p "$WINEPREFIX/drive_c/tmp"
  # Daemons keep no descriptor of the caller, which waits for its output to end.
  wineserver -p >"$state/wineserver.log" 2>&1 </dev/null
  if [[ -z ${DISPLAY:-} ]] && command -v Xvfb >/dev/null; then
    rm -f "$state/display"
    exec 3>"$state/display.tmp"
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$state/xvfb.pid"
    exec 3>&-
    for _ in $(seq 1 100); do
      [[ $(wc -l <"$state/display.tmp") -ge 1 ]] && break
      sleep 0.05
    done
    mv "$state/display.tmp" "$state/display"
  fi
  if [[ -z ${DISPLAY:-} && -s $state/display ]]; then
    export DISPLAY=":$(head -n1 "$state/display")"
  fi
  # The system processes start with the first program: start them here, so
  # they do not hold a test's output open after the test ended, and after
  # the display, so that the desktop they make has one.
  "$wine" cmd /c exit 0 >>"$state/wineserver.log" 2>&1 </dev/null
  ;;
stop)
  wineserver -k 2>/dev/null || true
  if [[ -f $state/xvfb.pid ]]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid" "$state/display"
  fi
  ;;
*)
  [[ -f $state/prefix.done ]] || make_prefix
  if [[ -z ${DISPLAY:-} && -s $state/display ]]; then
    export DISPLAY=":$(head -n1 "$state/display")"
  fi
  exec "$wine" "$@"
  ;;
esac
