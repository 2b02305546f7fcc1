#!/usr/bin/env bash
# Whole-program checks under wine: Mutelaunch's exit codes, and the settings
# file that platform_demo.exe saves, read back with Python's XML parser.
#   demo_checks.sh WINE_RUN PLATFORM_DEMO MUTELAUNCH
set -uo pipefail
run=$1 demo=$2 mutelaunch=$3
source "$(dirname "$0")/../support/checks.sh"

"$run" "$mutelaunch" cmd /c exit 3
check "Mutelaunch passes the exit code on" 3 $?
"$run" "$mutelaunch" 'C:\no\such\program.exe' 1
check "Mutelaunch of a missing program" 255 $?
"$run" "$mutelaunch"
check "Mutelaunch without a command line" 255 $?

"$run" "$demo" run cmd /c exit 4 >/dev/null
check "platform_demo run" 4 $?

config=$("$run" "$demo" folder 2 | tr -d '\r')
check "folder 2 is orbilan in the application data" orbilan "${config##*\\}"
"$run" "$demo" folder 7 2>/dev/null
check "folder 7 does not exist" 1 $?

value='a"<b'"&'>"
saved=$("$run" "$demo" set Foo "$value" | tr -d '\r')
check "the settings file is config.xml in folder 2" "$config\\config.xml" "$saved"
unix=$("$run" winepath.exe -u "$saved" 2>/dev/null | tr -d '\r')
read_back=$(python3 -c '
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag + "|" + root.find("Foo").get("value"))' "$unix" 2>&1)
check "config.xml reads back with the value intact" "MenuSetting|$value" "$read_back"

checks_summary
