#!/usr/bin/env bash
# Setuvo.exe and Welkara.exe as a user runs them, under wine and Xvfb, each
# from a copy of sample/windows with the network library stand-in beside it
# and the sh.exe stand-in on the search path: the usage text, the start-up
# and shut-down steps in their order, the settings file, the window size and
# the button a message box returns.
#   program_checks.sh WINE_RUN SETUVO WELKARA NETLIB STANDINS_FOLDER QUEUE_REQUEST
# Run through with-discs.sh, which sets TAMBORO_WINE_DIR, OB_DISCS and DISPLAY.
set -uo pipefail
run=$1 setuvo=$2 welkara=$3 netlib=$4 standins=$5 queue=$6
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-program-checks.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$root/tests/support/checks.sh"
WINE_RUN=$run WORK=$work
source "$here/programs.sh"
# No disc: a confirmed installation finds nothing to run.
lay_out_disc "$OB_DISCS/d" "" empty
lay_out_disc "$OB_DISCS/e" "" empty

export WINEPATH OB_SH_LOG OB_NETLIB_LOG
WINEPATH=$(winpath "$standins")
config=$(settings_file)

# A fresh folder the programs run in; the scripts and the stand-ins log
# into its files.
lay_out() {  # lay_out FOLDER
  lay_out_run "$1" "$setuvo" "$welkara" "$netlib"
  OB_SH_LOG=$(winpath "$1/Scripts/scripts.log")
  OB_NETLIB_LOG=$(winpath "$1/netlib.log")
}

# --- usage text ---
"$run" "$setuvo" --help >"$work/setuvo-help.txt" 2>/dev/null
check "Setuvo --help ends with 0" 0 $?
check "Setuvo --help is its 87 lines" 0 "$(cmp -s "$work/setuvo-help.txt" "$root/tests/shell/usage_setuvo.txt"; echo $?)"
"$run" "$welkara" --help >"$work/welkara-help.txt" 2>/dev/null
check "Welkara --help is its 77 lines" 0 "$(cmp -s "$work/welkara-help.txt" "$root/tests/shell/usage_welkara.txt"; echo $?)"
check "the usage files hold 87 and 77 lines" "87 77" \
  "$(wc -l <"$root/tests/shell/usage_setuvo.txt") $(wc -l <"$root/tests/shell/usage_welkara.txt")"

# Cancel at the installer's confirmation ends the program. Should the keys
# come as the box opens, Return may confirm: Setuvo's disc search box then
# gets the next Cancel, Welkara runs its setup script and the progress to
# its Done box, which the next Return closes. So the checks look at the
# start-up and shut-down steps only; win_e2e tells the courses apart.
cancel_install() { answer Right Return; }
steps_run() {
  lines "$1" | tr '|' '\n' | grep -E '^(Scripts\\Startup\.cmd|sh \./Scripts/(PostStartup|Terminate)\.sh)$' | tr '\n' '|'
}

# --- start-up and shut-down steps ---
folder=$work/run
mkdir -p "$(dirname "$config")"
# Both programs run the same steps; the network library hears each one's
# shut-down code.
for entry in "Setuvo 18" "Welkara 15"; do
  read -r program code <<<"$entry"
  lay_out "$folder"
  rm -f "$config"
  start "$folder/$program.exe"
  cancel_install
  check "$program ends with 0" 0 $?
  check "$program's scripts ran in order" \
    'Scripts\Startup.cmd|sh ./Scripts/PostStartup.sh|sh ./Scripts/Terminate.sh|' \
    "$(steps_run "$folder/Scripts/scripts.log")"
  check "$program started the network library, notified it with $code and stopped it" \
    "create|slot19|notify $code 0 0 0|slot20|release|" "$(lines "$folder/netlib.log")"
  check "$program saved the settings" 0 "$(test -s "$config"; echo $?)"
  if [[ $program == Setuvo ]]; then
    check "the settings hold the wallpaper and its style" "<Wallpaper |<WallpaperStyle " \
      "$(grep -oE '<Wallpaper(Style)? ' "$config" | sort | tr '\n' '|' | sed 's/|$//')"
  fi
done

# The window: the display's size, or what --resolution gives. The
# post-start-up script, which runs while the window is up, holds the program.
export OB_SH_HOLD
OB_SH_HOLD=$(winpath "$work/hold")
lay_out "$folder"
display=$(xdotool getdisplaygeometry | tr ' ' x)
for entry in "--resolution 800x480=800x480" "=$display" "--resolution wide=$display"; do
  args=${entry%=*}
  : >"$work/hold"
  # shellcheck disable=SC2086
  start "$folder/Setuvo.exe" $args
  id=$(gdi_window_id "$pid")
  size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/^ *Geometry: //p')
  check "the window with [$args] is ${entry#*=}" "${entry#*=}" "$size"
  rm -f "$work/hold"
  cancel_install
done
OB_SH_HOLD=

# --- requests sent as the program starts ---
# The start-up script holds the program after its command queue opened and
# before its settings exist: 100 sets sent then are all kept, and gets sent
# then are answered with the values, not with empty texts.
lay_out "$folder"
printf 'sh hold_settings\r\n' >>"$folder/Scripts/Startup.cmd"
OB_SH_HOLD=$(winpath "$work/hold")
: >"$work/hold"
start "$folder/Setuvo.exe"
"$run" "$queue" set 100
check "100 sets are sent before the settings exist" 0 $?
"$run" "$queue" get 100 >"$work/gets.txt" 2>&1 &
gets=$!
wait_for_line "$work/gets.txt" '^asked$'
rm -f "$work/hold"
wait "$gets"
check "the 100 early sets are kept and the early gets answered with them" "asked|100|" "$(lines "$work/gets.txt")"
OB_SH_HOLD=
cancel_install

# --- a message box ends with the program that asked for it ---
# The box is another Setuvo.exe, in message-box mode. Once its window is
# up the program that asked for it is killed; the box ends too.
box_process() {
  ps -eo pid=,args= | grep -F "$(basename "$work")" | grep -F -e '--mode message_box' | awk '{print $1}' | head -n1
}
# A process that ended but was not reaped yet has ended.
box_alive() { [[ -n $box && -r /proc/$box/stat && $(awk '{print $3}' "/proc/$box/stat" 2>/dev/null) != Z ]]; }
lay_out "$folder"
start "$folder/Setuvo.exe"
"$run" "$queue" box Confirm_Message_Title "Asked for by a program that is then killed"
box=
for _ in $(seq 1 600); do
  box=$(box_process)
  [[ -n $box ]] && break
  sleep 0.1
done
check "the box is open" yes "$([[ -n $box ]] && gdi_window_id "$box" >/dev/null && echo yes)"
kill -9 "$pid"
{ wait "$pid"; } 2>/dev/null
for _ in $(seq 1 600); do
  box_alive || break
  sleep 0.1
done
check "the box ended with the program" yes "$([[ -n $box ]] && ! box_alive && echo yes)"
[[ -n $box ]] && kill "$box" 2>/dev/null

# The settings file stays as it was when the options ask for no saving, and
# in message-box mode, which holds none of the user's settings.
kept='<MenuSetting>
  <Keep value="1"/>
</MenuSetting>'
for args in "--dont_save_config 1" "--mode message_box --mb_title Keep"; do
  lay_out "$folder"
  printf '%s\n' "$kept" >"$config"
  # shellcheck disable=SC2086
  start "$folder/Setuvo.exe" $args
  if [[ $args == --mode* ]]; then answer Return; else cancel_install; fi
  check "the settings file is kept with $args" "$kept" "$(cat "$config")"
done
check "message-box mode runs only the post-start-up script and loads no network library" \
  'sh ./Scripts/PostStartup.sh||' "$(lines "$folder/Scripts/scripts.log")|$(lines "$folder/netlib.log")"

# --- message-box mode: the chosen button is the exit code ---
# Once the box is up (something is drawn on a window that a background
# picture that does not load leaves black, and two screenshots in a row
# agree: the buttons and their focus come after the first pixels; a minute
# at most) the keys are pressed once; the program ends with the button they
# chose. The window is looked up by the program's process each time: its id
# is known only while the program runs. What the wait last saw says why a
# box was not seen.
box_up() {
  local drawn=no until=$((SECONDS + 60)) id
  seen="no window"
  while ((SECONDS < until)); do
    if ! running; then
      wait "$pid"
      seen="the program ended with $? before its box was seen"
      return 1
    fi
    id=$(gdi_window "$pid")
    # import can hang on a window that goes while it reads it: bounded, so
    # the loop's own bound holds.
    if [[ -n $id ]] && timeout 20 import -window "$id" "$work/shot.png" 2>/dev/null; then
      seen="a black window"
      if [[ $(convert "$work/shot.png" -format '%[fx:maxima>0.2]' info: 2>/dev/null) == 1 ]]; then
        seen="a box that kept changing"
        [[ $drawn == yes ]] && compare -metric AE "$work/shot.png" "$work/last.png" null: 2>/dev/null && return 0
        drawn=yes
        cp "$work/shot.png" "$work/last.png"
      fi
    fi
    sleep 0.2
  done
  return 1
}
choose() {  # choose PROGRAM STYLE MESSAGE KEYS...
  local program=$1 style=$2 message=$3 id seen
  shift 3
  local args=(--mode message_box --mb_title Confirm_Message_Title --mb_message "$message" --background none.png)
  [[ -n $style ]] && args+=(--mb_style "$style")
  start "$folder/$program.exe" "${args[@]}"
  if ! box_up; then
    kill "$pid" 2>/dev/null
    wait "$pid"
    echo "no box: $seen"
    return
  fi
  press_keys "$(gdi_window "$pid")" "$@"
  for _ in $(seq 1 600); do
    running || break
    sleep 0.1
  done
  if running; then
    kill "$pid"
    wait "$pid"
    echo "still open"
    return
  fi
  wait "$pid"
  echo $?
}
lay_out "$folder"
# program;style;message;keys;exit code
while IFS=';' read -r program style message keys expected; do
  # shellcheck disable=SC2086
  check "$program box [$style] with $keys" "$expected" "$(choose "$program" "$style" "$message" $keys)"
done <<'CASES'
Setuvo;;Without a style the box has OK;Return;0
Setuvo;okcancel;Go on?;Right Return;3
Setuvo;abortretryignore;The disc cannot be read.;Right Right Return;6
Setuvo;yesno;Restart now?;Return;1
Setuvo;retrycancel;The disc cannot be read.;Return;5
Setuvo;custom;[Now|Later|Never] Restart the computer?;Right Return;8
Welkara;yesnocancel;Keep the changes?;Right Return;2
Welkara;custom;[Now|Later] This build shows OK instead;Return;0
CASES

checks_summary
