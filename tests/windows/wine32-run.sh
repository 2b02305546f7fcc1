#!/usr/bin/env bash
# wine-run.sh for the 32-bit programs (build-win32): their prefixes are made
# 32-bit, which also keeps wine from building the 64-bit half of the system
# the programs never call.
#   wine32-run.sh start|stop|PROGRAM ARGS...   as wine-run.sh
set -euo pipefail
export WINEARCH=win32
exec "$(dirname "$0")/wine-run.sh" "$@"
