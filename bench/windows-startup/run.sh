#!/usr/bin/env bash
# Builds the start-up benchmark and runs it under wine on a private Xvfb,
# pinned to two cores: Setuvo.exe in a run folder laid out as
# scripts/run-setuvo.sh lays out build-win/run/, against the minimal GDI+
# program.
#   bench/windows-startup/run.sh [BENCH OPTIONS...]   (--runs N, --idle-seconds S)
# BENCH_CPUS picks the cores (default 4,5), SETUVO another Setuvo.exe than
# the build's (to compare two builds). The build folder is build-win/,
# configured with -DTAMBORO_BENCH=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-win
here=$build/bench/windows-startup
run=$here/run
wine_run=$root/tests/windows/wine-run.sh
cpus=${BENCH_CPUS:-4,5}
# A prefix and a display of the benchmark's own, apart from the tests'.
export TAMBORO_WINE_DIR=$here/prefix
unset DISPLAY
source "$root/tests/winshell/programs.sh"

cmake --build "$build" -j4 --target bench_windows_startup Welkara

lay_out_run "$run" "$build/windows/Setuvo.exe" "$build/windows/Welkara.exe" \
  "$build/tests/netlib/libOBNetworkManager.so"
[[ -n ${SETUVO:-} ]] && cp "$SETUVO" "$run/Setuvo.exe"

# The wineserver, the display and wine's own processes on the same cores.
taskset -c "$cpus" "$wine_run" start "$build/" >/dev/null
trap '"$wine_run" stop "$build/"' EXIT
export WINEPATH OB_SH_LOG OB_NETLIB_LOG
WINEPATH=$(winpath "$build/tests/windows/standins")
OB_SH_LOG=$(winpath "$run/Scripts/scripts.log")
OB_NETLIB_LOG=$(winpath "$run/netlib.log")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
taskset -c "$cpus" "$wine_run" "$here/bench_windows_startup.exe" "$(winpath "$run")" \
  "$(winpath "$here/bench_startup_peer.exe")" "$@"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
