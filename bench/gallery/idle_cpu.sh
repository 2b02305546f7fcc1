#!/usr/bin/env bash
# CPU use of gallery_demo while its wall stands still: 40 pictures shown,
# then the process's user and system time over a quiet stretch, as percent
# of one core (goal: under 2 %). Runs on a private Xvfb.
#   bench/gallery/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-20}
if [[ -z ${IDLE_CPU_XVFB:-} ]]; then
  IDLE_CPU_XVFB=1 exec "$root/tests/support/with-xvfb.sh" "$0" "$build" "$seconds"
fi
work=$(mktemp -d /tmp/gallery-idle-XXXXXX)
trap 'rm -rf "$work"' EXIT
for n in $(seq -w 1 40); do convert -size 160x90 "xc:rgb($((10#$n * 6)),90,160)" "$work/$n.png"; done
mkfifo "$work/in"
"$build/tests/gallery/demo/gallery_demo" --dir "$work" --size 1024x600 --rows 3 < "$work/in" > "$work/log.txt" 2>&1 &
pid=$!
exec 3> "$work/in"
# The pictures load and the camera settles.
sleep 15
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
echo quit >&3
exec 3>&-
wait "$pid"
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "gallery_demo idle: %.2f %% of a core over %d s (goal: under 2 %%)\n", 100 * t / hz / s, s }'
grep "^frame rate" "$work/log.txt"
