# shellcheck shell=bash
# The Windows programs run as a user runs them: from a folder of their own
# (a copy of sample/windows with Setuvo.exe, Welkara.exe and the network
# library stand-in), with simulated discs; sourced by scripts/run-setuvo.sh
# and the program tests.
#   winpath PATH                          the path as the programs see it
#   lay_out_run FOLDER SETUVO WELKARA NETLIB
#   lay_out_disc FOLDER SETUP KIND        KIND: empty, install (the image in
#                                         "sources" and SETUP as setup.exe),
#                                         data, refused (a Vista entry beside
#                                         the image), capitals (INSTALL.WIM)
# With WINE_RUN (tests/windows/wine-run.sh) and WORK (a scratch folder) set,
# and tests/support/checks.sh sourced:
#   start PROGRAM ARGS...                 runs it in the background (PID)
#   running                               whether it still runs
#   press_keys WINDOW KEYS...             presses the keys on the window
#   answer KEYS...                        presses the keys until it ends
#   lines FILE                            the file's lines joined by "|"
#   settings_file                         the programs' config.xml in the
#                                         prefix of TAMBORO_WINE_DIR
programs_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

winpath() { echo "Z:${1//\//\\}"; }

lay_out_run() {
  rm -rf "$1"
  cp -rL "$programs_root/sample/windows" "$1"
  cp "$2" "$3" "$1/"
  cp "$4" "$1/libOBNetworkManager.so"
}

lay_out_disc() {
  local folder=$1 setup=$2 kind=$3
  rm -rf "${folder:?}"/* "$folder"/.[!.]* 2>/dev/null
  mkdir -p "$folder"
  case $kind in
  empty) return 0 ;;
  data) echo "photos" >"$folder/readme.txt"; return 0 ;;
  install) mkdir -p "$folder/sources"; : >"$folder/sources/install.wim" ;;
  refused) mkdir -p "$folder/sources"; : >"$folder/sources/install.wim"; : >"$folder/sources/install_Windows Vista.clg" ;;
  capitals) mkdir -p "$folder/sources"; : >"$folder/sources/INSTALL.WIM" ;;
  *) echo "no disc kind $kind" >&2; return 1 ;;
  esac
  [[ -n $setup && -f $setup ]] && cp "$setup" "$folder/setup.exe"
  return 0
}

start() {
  "$WINE_RUN" "$@" >"$WORK/out.log" 2>&1 &
  pid=$!
}
running() { kill -0 "$pid" 2>/dev/null; }
# Presses the keys on the window, 150 ms apart. xdotool types a key through
# the X test extension while the window has the focus and sends it to the
# window otherwise: a box that closes on a press (Welkara's) has its
# release sent to a window that went, the key stays down on the X server
# and repeats into the next program's box. So each key is let go through
# the test extension afterwards (the server drops a release of a key that
# is up).
press_keys() {  # press_keys WINDOW KEYS...
  local id=$1
  shift
  xdotool windowfocus "$id" 2>/dev/null
  xdotool key --window "$id" --delay 150 "$@" 2>/dev/null
  xdotool keyup "$@" 2>/dev/null
}
# Until the program ends (two minutes at most), presses the keys on its
# window every half second: a key sent before a box is up reaches the
# screen, which ignores it. Then the program's exit code.
answer() {
  local id
  for _ in $(seq 1 240); do
    running || break
    id=$(gdi_window "$pid")
    [[ -n $id ]] && press_keys "$id" "$@"
    sleep 0.5
  done
  running && { kill "$pid"; echo "the program did not end"; }
  wait "$pid"
}
lines() { [[ -f $1 ]] && tr -d '\r' <"$1" | tr '\n' '|'; }
# In the user's application-data folder of the prefix ("C:\users\...").
settings_file() {
  local appdata
  appdata=$("$WINE_RUN" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
  appdata=${appdata#[Cc]:}
  echo "$TAMBORO_WINE_DIR/wine/prefix/drive_c${appdata//\\//}/orbilan/config.xml"
}
