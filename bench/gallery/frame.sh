#!/usr/bin/env bash
# Frame time of the wall with 30, 120 and 240 tiles at 1024x600 against
# bench_gallery_minimal drawing the same quads with bare GL, on a private
# Xvfb (Mesa llvmpipe); medians, minima and the ratio of the medians
# (goal: at most 1.5, and 240 tiles in 1/60 s or less).
#   bench/gallery/frame.sh [BUILD_DIR] [FRAMES] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
frames=${2:-100}
seconds=${3:-60}
if [[ -z ${FRAME_BENCH_XVFB:-} ]]; then
  FRAME_BENCH_XVFB=1 exec "$root/tests/support/with-xvfb.sh" "$0" "$build" "$frames" "$seconds"
fi
wall=$("$build/bench/gallery/gallery_frame_bench" --frames "$frames" --seconds "$seconds")
minimal=$("$build/bench/gallery/bench_gallery_minimal" --frames "$frames")
echo "$wall"
echo "$minimal"
# Lines: NAME tiles N median M ms min X ms ...
awk 'NR == FNR { wall[$3] = $5; next }
     { printf "tiles %d: ratio of medians %.2f (goal: at most 1.5)%s\n", $3, wall[$3] / $5,
         $3 == 240 ? sprintf(", wall %.1f frames a second (goal: 60)", 1000 / wall[$3]) : "" }' \
  <(echo "$wall") <(echo "$minimal")
