# Checks of the whole-program test scripts; sourced by them.
#   check NAME EXPECTED ACTUAL   counts a pass, or prints the failure
#   checks_summary               prints the counts; fails when one failed
failures=0 passes=0
check() {
  if [[ $2 == "$3" ]]; then
    passes=$((passes + 1))
  else
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
checks_summary() {
  echo "$passes passed, $failures failed"
  [[ $failures -eq 0 ]]
}
# Waits for the programs under wine and their windows (a minute at most).
#   wait_for_line FILE PATTERN   until the file has a line matching PATTERN
#   gdi_window PID               prints the visible universe window of the
#                                program (started through wine-run.sh, whose
#                                process is the program's), if it shows one
#   gdi_window_id PID            waits for that window and prints its id
# Other tests' programs may show windows on the same display: a window is
# known by its program's process (wine sets _NET_WM_PID).
wait_for_line() {
  for _ in $(seq 1 600); do
    tr -d '\r' <"$1" 2>/dev/null | grep -q "$2" && return 0
    sleep 0.1
  done
  return 1
}
gdi_window() {
  xdotool search --all --onlyvisible --pid "$1" --name '^GDI Application$' 2>/dev/null | head -n1
}
gdi_window_id() {
  for _ in $(seq 1 600); do
    local id
    id=$(gdi_window "$1")
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
