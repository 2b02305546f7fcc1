#!/usr/bin/env bash
# input_demo.exe --replay for every case of replay/: NAME.rec is posted into
# its scene and the log must equal NAME.log line for line.
#   input_demo_check.sh WINE_RUN INPUT_DEMO
set -uo pipefail
run=$1 demo=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tamboro-input-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:${1//\//\\}"; }
source "$here/../support/checks.sh"

# The demo reads theme/demo.uix from here.
cd "$here"
cases=0
for rec in replay/*.rec; do
  name=$(basename "$rec" .rec)
  cases=$((cases + 1))
  # The clipboard program is the xclip stand-in on the search path; each
  # case starts with an empty clipboard of its own.
  WINEPATH=$(winpath "$(cd "$(dirname "$demo")" && pwd)/standins") OB_XCLIP_FILE=$(winpath "$work/$name.clip") \
    "$run" "$demo" --replay "$(winpath "$here/$rec")" >"$work/$name.raw" 2>"$work/$name.err"
  check "$name replays" 0 $?
  tr -d '\r' <"$work/$name.raw" >"$work/$name.log"
  if [[ ! -f replay/$name.log ]]; then
    check "$name has an expected log" yes no
  elif ! diff -u "replay/$name.log" "$work/$name.log" >"$work/$name.diff"; then
    check "$name logs as expected" same "different:"
    cat "$work/$name.diff" "$work/$name.err"
  else
    passes=$((passes + 1))
  fi
done
check "there are replay cases" yes "$([[ $cases -gt 0 ]] && echo yes || echo no)"

printf 'scene dialog\nkey Sapce\n' >"$work/bad.rec"
"$run" "$demo" --replay "$(winpath "$work/bad.rec")" >/dev/null 2>"$work/bad.err"
check "a replay file with an unknown key is refused" 2 $?
check "the refusal names the line" 1 "$(grep -c 'line 2:' "$work/bad.err")"
printf 'scene dialog\nshow nobody\n' >"$work/nobody.rec"
"$run" "$demo" --replay "$(winpath "$work/nobody.rec")" >/dev/null 2>&1
check "showing a widget the scene does not have fails the replay" 1 $?
printf 'scene dialog\nsettle nobody\n' >"$work/unsettled.rec"
"$run" "$demo" --replay "$(winpath "$work/unsettled.rec")" >/dev/null 2>&1
check "waiting for a widget the scene does not have fails the replay" 1 $?
printf 'scene nowhere\n' >"$work/none.rec"
"$run" "$demo" --replay "$(winpath "$work/none.rec")" >/dev/null 2>&1
check "an unknown scene is refused" 1 $?

# Changed records of the replay files into every scene: no crash, no hang,
# and every widget answers its style afterwards. INPUT_FUZZ_RECORDS changes
# the count.
seed=${INPUT_FUZZ_SEED:-$(( $(date +%s) % 100000 ))}
scenes=$("$run" "$demo" --list | tr -d '\r')
check "the demo lists its scenes" yes "$([[ -n $scenes ]] && echo yes || echo no)"
for scene in $scenes; do
  records=${INPUT_FUZZ_RECORDS:-100000}
  timeout 480 "$run" "$demo" --fuzz "$scene" "$seed" "$records" replay/*.rec >"$work/fuzz.out" 2>&1
  status=$?
  check "$scene takes $records changed records (INPUT_FUZZ_SEED=$seed$([[ $status == 124 ]] && echo ', hung'))" 0 "$status"
  [[ $status == 0 ]] || tail -n 5 "$work/fuzz.out"
done

checks_summary
