#!/usr/bin/env bash
# npharness against the two real plug-ins without a window: --info, the
# check method under each obVV value, unknown methods and refused tables.
# Usage: harness_cli.sh NPHARNESS NPLUMERA NPCHECKENV POINTER_SIZE
set -uo pipefail
harness=$1 lumera=$2 checkenv=$3 pointer=$4
# npcheckenv needs the browser table up to the end of its construct slot
# (slot 44 after the size and version words, which a pointer's alignment
# pads): one byte short of it is refused on either word size (183 or 367).
first=$((pointer > 4 ? 8 : 4))
short=$((first + 45 * pointer - 1))
unset DISPLAY
fail=0
expect() {  # expect WHAT PATTERN COMMAND...
  local what=$1 pattern=$2; shift 2
  local out
  out=$("$@" --log /dev/null 2>&1)
  if ! grep -qxE "$pattern" <<<"$out"; then
    echo "FAIL $what: no line matching '$pattern' in:"; echo "$out"; fail=1
  else
    echo "ok $what"
  fi
}

expect "nplumera mime" 'mime: application/x-lumera-plugin:LUMERA:Lumera Plugin Type' "$harness" --plugin "$lumera" --info
expect "nplumera name" 'name: Lumera Plugin' "$harness" --plugin "$lumera" --info
expect "nplumera description" 'description: Lumera Plugin by Lumera Studio 0\.1\.20\.0' "$harness" --plugin "$lumera" --info
expect "nplumera version" 'version: 0\.1\.20\.0' "$harness" --plugin "$lumera" --info
expect "nplumera xembed" 'needs-xembed: true' "$harness" --plugin "$lumera" --info
expect "npcheckenv mime" 'mime: application/x-orbilan-checkenv:none:none' "$harness" --plugin "$checkenv" --info
expect "npcheckenv name" 'name: Orbilan Check Environment Plugin' "$harness" --plugin "$checkenv" --info
expect "npcheckenv xembed" 'needs-xembed: true' "$harness" --plugin "$checkenv" --info

mime=application/x-orbilan-checkenv
while read -r value answer; do
  expect "check with obVV=$value" "$answer" env obVV="$value" "$harness" --plugin "$checkenv" --mime $mime --no-window --call check
done <<'CASES'
SIS false
VIA false
sis true
via true
SISX true
VIAX true
Intel true
CASES
expect "check with obVV unset" true env -u obVV "$harness" --plugin "$checkenv" --mime $mime --no-window --call check
expect "check with obVV empty" true env obVV= "$harness" --plugin "$checkenv" --mime $mime --no-window --call check
expect "other methods fail" 'script error: .*not callable.*' "$harness" --plugin "$checkenv" --no-window --call PluginType
expect "nplumera unknown method" 'script error: .*not callable.*' "$harness" --plugin "$lumera" --no-window --call check
expect "nplumera getVersion" '0\.1\.20\.0' "$harness" --plugin "$lumera" --no-window --call getVersion

while read -r plugin option result; do
  name=$([[ $plugin == L ]] && echo nplumera || echo npcheckenv)
  lib=$([[ $plugin == L ]] && echo "$lumera" || echo "$checkenv")
  expect "$name with $option" "NP_Initialize: $result" "$harness" --plugin "$lib" --no-window ${option/=/ }
done <<CASES
C --table-size=0 3
C --table-size=183 3
C --table-size=$short 3
C --table-version=0x116 8
C --table-version=0x013 0
L --table-size=0 3
L --table-size=100 0
L --table-version=0x116 8
L --table-version=0x009 0
CASES
exit $fail
