#!/usr/bin/env bash
# Setuvo.exe and Welkara.exe through whole installations under wine and
# Xvfb, as their users run them: each case in a fresh copy of the programs'
# folder, with discs in the CD drives D: and E: of a prefix of its own
# (tests/winshell/with-discs.sh), the stand-ins of the network library, sh
# and the disc's setup.exe logging what the program does, and xdotool or
# the program's command queue pressing the keys of each box once it shows.
#   e2e.sh WINE_RUN SETUVO WELKARA NETLIB STANDINS_FOLDER SETUP QUEUE_POST POINTER_AT
# Boxes are known by their pictures in tests/windows/references/e2e/, made
# under this wine (E2E_UPDATE_GOLDEN=1 writes them anew from the window);
# hint and start_bar are parts of the installing window cut
# from a screenshot at 1024 x 600, hint_768 and confirm_768 at 1024 x 768
# (convert -crop, which keeps their place as the picture's offset).
# The progress script of each run folder prints the line the case writes
# into Scripts\progress.txt.
set -uo pipefail
run=$1 setuvo=$2 welkara=$3 netlib=$4 standins=$5 setup=$6 queue_post=$7 pointer_at=$8
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
golden=$root/tests/windows/references/e2e
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$root/tests/support/checks.sh"
WINE_RUN=$run WORK=$work
source "$root/tests/winshell/programs.sh"

export WINEPATH OB_SH_LOG OB_NETLIB_LOG OB_SETUP_LOG
WINEPATH=$(winpath "$standins")
config=$(settings_file)
mkdir -p "$(dirname "$config")"
folder=$work/run
pid=

# --- what the program's window shows (at 1024 x 600) ---
shoot() {
  local id
  id=$(gdi_window "$pid")
  # bounded: import can hang on a window that goes while it reads it
  [[ -n $id ]] && timeout 20 import -window "$id" "$work/$1.png" 2>/dev/null
}
# Columns of the progress bar's middle row that show its blue fill.
bar_width() {
  convert "$work/$1.png" -crop 350x1+308+303 +repage -fx 'b>0.6 && r<0.6 ? 1 : 0' \
    -format '%[fx:round(mean*w)]' info: 2>/dev/null
}
# The percent label as its own picture, and its white text pixels.
label() { convert "$work/$1.png" -crop 60x25+668+261 +repage "$work/$1-label.png" 2>/dev/null; }
label_text() {
  convert "$work/$1-label.png" -fx 'r>0.7 && g>0.7 && b>0.7 ? 1 : 0' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# Waits (a minute and a half at most) until the window shows the box of
# that picture (shows: any part of the window that a picture holds): the
# part of the window it covers differs in at most 1 % of its pixels.
box() {
  [[ -n ${E2E_UPDATE_GOLDEN:-} ]] && { write_golden "$1"; return; }
  shows "$1"
}
shows() {
  local geometry pixels off=
  geometry=$(identify -format '%wx%h%X%Y' "$golden/$1.png") || return 1
  pixels=$(identify -format '%[fx:w*h]' "$golden/$1.png")
  local until=$((SECONDS + 90))
  while ((SECONDS < until)); do
    running || return 1
    if shoot screen && convert "$work/screen.png" -crop "$geometry" +repage "$work/part.png" 2>/dev/null; then
      off=$(compare -metric AE -fuzz 25% "$work/part.png" "$golden/$1.png" null: 2>&1)
      [[ ${off%.*} =~ ^[0-9]+$ && ${off%.*} -le $((pixels / 100)) ]] && return 0
    fi
    sleep 0.25
  done
  echo "box $1: ${off:-no picture} of $pixels pixels differ"
  # The last look stays beside the test's output, to see what differed.
  if [[ -f $work/part.png ]]; then
    cp "$work/part.png" "$PWD/differing-$1.png" && echo "box $1: last look in $PWD/differing-$1.png"
  fi
  return 1
}
# The box's picture: the frames' orange bounds once the window stayed
# unchanged for three seconds.
write_golden() {
  local same=0 bounds
  for _ in $(seq 1 600); do
    shoot now
    if [[ -f $work/last.png ]] && compare -metric AE "$work/now.png" "$work/last.png" null: 2>/dev/null; then
      same=$((same + 1))
    else
      same=0
    fi
    mv "$work/now.png" "$work/last.png"
    [[ $same -ge 12 ]] && break
    sleep 0.25
  done
  bounds=$(convert "$work/last.png" -fx 'r>0.6 && b<0.45 ? 1 : 0' -bordercolor black -border 1 -trim \
    -format '%wx%h+%[fx:page.x-1]+%[fx:page.y-1]' info:)
  mkdir -p "$golden"
  convert "$work/last.png" -crop "$bounds" "$golden/$1.png"
  echo "wrote $golden/$1.png ($bounds)"
}

# The line the progress script prints from now on (renamed into place:
# the script never reads half of it).
progress_line() {
  printf '%s\r\n' "$1" >"$folder/Scripts/progress.new"
  mv "$folder/Scripts/progress.new" "$folder/Scripts/progress.txt"
}
# Waits (a minute and a half at most) for the bar at the line's percentage
# (within 15 of its 350 columns) and the label showing a text it did not
# show before.
shows_progress() {
  local want=$(($1 * 350 / 100)) width until=$((SECONDS + 90))
  while ((SECONDS < until)); do
    running || return 1
    if shoot screen && width=$(bar_width screen) && [[ $width =~ ^[0-9]+$ ]] &&
      ((width >= want - 15 && width <= want + 15)) && label screen &&
      [[ $(label_text screen) -gt 10 ]] &&
      ! compare -metric AE "$work/screen-label.png" "$work/shown-label.png" null: 2>/dev/null; then
      cp "$work/screen-label.png" "$work/shown-label.png"
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# The program at that resolution, with the pointer resting where its one
# record cannot change a box. Wine sends a window that appears a mouse move
# at its own idea of the pointer, which stays in the middle of the screen
# unless a wine program moves it, and it comes when wine gets to it, before
# or after the first box shows; in the middle of a box, off its buttons, it
# takes the hover and with it the look of the focused button. So the pointer
# rests below the window; a window as large as the display leaves no such
# place, and there it rests on the OK button of the confirmation box, the
# button that box focuses (its place at 1024 x 768, from confirm_768).
launch() {
  local width height screen_width screen_height
  IFS=x read -r width height <<<"$1"
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  if ((height < screen_height)); then
    "$run" "$pointer_at" $((screen_width - 1)) $((screen_height - 1))
  else
    "$run" "$pointer_at" 510 480
  fi
  start "$folder/$program.exe" --resolution "$1"
  started_scripts
}

# Until the post-start-up script has logged (a minute and a half at most):
# the program starts it once its first frame shows, and on a busy machine
# its process can come after the first box has been answered, so the order
# of what ran is decided here, before any key.
started_scripts() {
  local until=$((SECONDS + 90))
  while ((SECONDS < until)); do
    grep -q 'PostStartup' "$folder/Scripts/scripts.log" 2>/dev/null && return 0
    running || return 1
    sleep 0.1
  done
  return 1
}

keys() {
  local id
  id=$(gdi_window_id "$pid") || return 1
  # shellcheck disable=SC2046
  press_keys "$id" $(tr ',' ' ' <<<"$1")
}
# A press and a release of Return (its character, 13) as records of type 1.
queue_return() { "$run" "$queue_post" 0d000000 ff0d0000 >>"$work/queue.log" 2>&1; }

# Until the program ends (two minutes at most): CODE is its exit code, or
# a word. "stop" ends it at once.
ended() {
  [[ -n $pid ]] || return 0
  for _ in $(seq 1 1200); do
    [[ ${1:-} == stop ]] || ! running && break
    sleep 0.1
  done
  if running; then
    kill "$pid"
    wait "$pid"
    code="still running"
    return
  fi
  wait "$pid"
  code=$?
}

# NAME=VALUE: the layout's attribute of that name takes the value.
set_attribute() {
  local name=${1%%=*} value=${1#*=}
  grep -q "\b$name=\"" "$folder/Config/Moravel.uix" &&
    sed -i "s|\b$name=\"[^\"]*\"|$name=\"$value\"|" "$folder/Config/Moravel.uix"
}

# One step of a case; false when it did not come about.
step() {
  case $1 in
  uix:*) sed -i "s|<MainMenu |<MainMenu ${1#uix:} |" "$folder/Config/Moravel.uix" ;;
  start) launch 1024x600 ;;
  start:*) launch "${1#start:}" ;;
  set:*) set_attribute "${1#set:}" ;;
  box:*) box "${1#box:}" ;;
  shows:*) shows "${1#shows:}" ;;
  key:*) keys "${1#key:}" ;;
  queue:Return) queue_return ;;
  disc:*) lay_out_disc "$OB_DISCS/${1:5:1}" "$setup" "${1#disc:?:}" ;;
  progress:*) progress_line "${1#progress:}" && shows_progress "${1#progress:}" ;;
  line:*) progress_line "${1#line:}" ;;
  answer:*) answer "${1#answer:}"; code=$? ;;
  end) ended ;;
  *) echo "no step $1" && return 1 ;;
  esac
}

# Each case: a fresh folder and discs, its steps in order (the first that
# does not come about ends the case), then the exit code and the logs.
# The log of what ran has runs of one line squeezed to one.
# name;program;disc D;disc E;steps;what ran
setup_d='command=D:\setup.exe /unattend:X:\unattend.xml|folder=D:\|'
begin='Scripts\Startup.cmd|sh ./Scripts/PostStartup.sh|'
end='sh ./Scripts/Terminate.sh|'
while IFS=';' read -r name program disc_d disc_e steps ran; do
  [[ -z $name || $name == \#* ]] && continue
  began=$SECONDS
  lay_out_run "$folder" "$setuvo" "$welkara" "$netlib"
  printf '@echo off\r\nif exist Scripts\\progress.txt type Scripts\\progress.txt\r\n' >"$folder/Scripts/TaskUpdate.cmd"
  OB_SH_LOG=$(winpath "$folder/Scripts/scripts.log")
  OB_NETLIB_LOG=$(winpath "$folder/netlib.log")
  # One log of what ran, in order: the disc's setup logs there too.
  OB_SETUP_LOG=$OB_SH_LOG
  lay_out_disc "$OB_DISCS/d" "$setup" "$disc_d"
  lay_out_disc "$OB_DISCS/e" "$setup" "$disc_e"
  rm -f "$config" "$work/shown-label.png"
  code="not run" pid= failed=
  for s in $steps; do
    step "$s" || { failed=$s; break; }
  done
  check "$name: every step came about" "" "$failed"
  if [[ -n $failed ]]; then
    ended stop
    echo "$name: the program's output:" && cat "$work/out.log"
  fi
  check "$name: the program ends with 0" 0 "$code"
  eval "expected=\"$ran\""
  what_ran=$(lines "$folder/Scripts/scripts.log" | tr '|' '\n' | uniq | tr '\n' '|')
  check "$name: the scripts and the setup ran in order" "$expected" "$what_ran"
  [[ -z $failed && $what_ran != "$expected" ]] && echo "$name: the program's output:" && cat "$work/out.log"
  notify=18
  [[ $program == Welkara ]] && notify=15
  check "$name: the network library was started, notified with $notify and stopped" \
    "create|slot19|notify $notify 0 0 0|slot20|release|" "$(lines "$folder/netlib.log")"
  if [[ $name == install ]]; then
    check "$name: the settings hold the wallpaper and its style" "<Wallpaper |<WallpaperStyle " \
      "$(grep -oE '<Wallpaper(Style)? ' "$config" 2>/dev/null | sort | tr '\n' '|' | sed 's/|$//')"
  fi
  echo "$name: $((SECONDS - began)) s"
done <<'CASES'
# The whole installation: confirmed, the disc's setup and the cancel script, the bar and label rising, Done.
# Before the first progress line the window shows the whole hint and the bar's empty track.
install;Setuvo;install;empty;start box:confirm key:Return shows:hint shows:start_bar progress:30 progress:60 line:done box:done key:Return end;${begin}${setup_d}Scripts\\TaskCancel.cmd|$end
# Where the text grows taller than the width, the hint still shows whole (no Done box: the boxes' pictures are at 1024 x 600).
hint at 1024 x 768;Setuvo;install;empty;set:DoneMessage=0 start:1024x768 shows:confirm_768 key:Return shows:hint_768 line:done end;${begin}${setup_d}Scripts\\TaskCancel.cmd|$end
cancel at the confirmation;Setuvo;install;empty;start box:confirm key:Right,Return end;$begin$end
# No disc: Ok searches again and finds the data disc put in meanwhile; Cancel runs the cancel script.
no disc, then a data disc;Setuvo;empty;empty;start box:confirm key:Return box:no_disc disc:d:data key:Return box:not_install_disc key:Right,Return end;${begin}Scripts\\TaskCancel.cmd|$end
refused disc;Setuvo;refused;empty;start box:confirm key:Return box:not_install_disc key:Right,Return end;${begin}Scripts\\TaskCancel.cmd|$end
INSTALL.WIM in capitals;Setuvo;capitals;empty;start box:confirm key:Return box:not_install_disc key:Right,Return end;${begin}Scripts\\TaskCancel.cmd|$end
two discs;Setuvo;install;install;start box:confirm key:Return line:done box:done key:Return end;${begin}${setup_d}Scripts\\TaskCancel.cmd|$end
failed line;Setuvo;install;empty;start box:confirm key:Return progress:30 line:failed box:failed key:Return end;${begin}${setup_d}Scripts\\TaskCancel.cmd|$end
update list;Setuvo;install;empty;uix:UpdateByXml="Config/UpdateList.xml" start box:confirm key:Return box:done key:Return end;${begin}${setup_d}Scripts\\TaskCancel.cmd|Scripts\\UpdateStep.cmd drivers|Scripts\\UpdateStep.cmd updates|Scripts\\UpdateStep.cmd cleanup|$end
# Type 1 records from another process confirm the boxes.
queue input;Setuvo;install;empty;start box:confirm queue:Return line:done box:done queue:Return end;${begin}${setup_d}Scripts\\TaskCancel.cmd|$end
# The earlier build runs its setup script in place of the disc search; its boxes are answered until it ends.
earlier build;Welkara;install;empty;line:done start answer:Return;${begin}Scripts\\setup.cmd|$end
CASES

checks_summary
