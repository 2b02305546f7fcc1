#!/usr/bin/env bash
# Frame time of the wall at 1024x600 against bench_gallery_minimal drawing
# the same quads with bare GL, on a private Xvfb (Mesa llvmpipe): for 60,
# 240 and 960 tiles, ROUNDS rounds (default 7) of one wall run and one bare
# run, each a fresh process, alternated so that the machine's load falls on
# both alike. Per size it prints the medians of the rounds, the ratio of
# each round's medians (minimum, median, maximum) and the wall's frame rate.
# Goals: at 240 tiles a ratio of at most 1.3 in every round; at 960 tiles
# 60 frames a second or more in every round. PEER_FLAGS are passed to the
# bare program (--compressed: its textures stored as the wall's are).
#   [PEER_FLAGS=...] bench/gallery/frame.sh [BUILD_DIR] [ROUNDS] [FRAMES] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-7}
frames=${3:-100}
seconds=${4:-60}
if [[ -z ${FRAME_BENCH_XVFB:-} ]]; then
  FRAME_BENCH_XVFB=1 exec "$root/tests/support/with-xvfb.sh" "$0" "$build" "$rounds" "$frames" "$seconds"
fi
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
bench=$build/bench/gallery
for tiles in 60 240 960; do
  lines=()
  for ((round = 1; round <= rounds; ++round)); do
    # Lines: NAME tiles N median M ms min X ms ...
    wall=$("$bench/gallery_frame_bench" --tiles "$tiles" --frames "$frames" --seconds "$seconds" \
      --folder "$pictures/$tiles" 2>/dev/null)
    # shellcheck disable=SC2086 # the flags split into words
    bare=$("$bench/bench_gallery_minimal" --tiles "$tiles" --frames "$frames" ${PEER_FLAGS:-} 2>/dev/null)
    echo "round $round: $wall; $bare"
    lines+=("$(awk '{ print $5, $8 }' <<<"$wall") $(awk '{ print $5, $8 }' <<<"$bare")")
  done
  printf '%s\n' "${lines[@]}" | awk -v tiles="$tiles" '
    function sort(a, n,   i, j, t) {
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    }
    function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    { ++n; wall[n] = $1; wallMin[n] = $2; bare[n] = $3; bareMin[n] = $4; ratio[n] = $1 / $3 }
    END {
      sort(wall, n); sort(wallMin, n); sort(bare, n); sort(bareMin, n); sort(ratio, n)
      printf "tiles %d, %d rounds: wall median %.2f ms (lowest minimum %.2f ms), bare quads median %.2f ms (lowest minimum %.2f ms)\n",
        tiles, n, median(wall, n), wallMin[1], median(bare, n), bareMin[1]
      printf "tiles %d: ratio of the medians by round min %.2f, median %.2f, max %.2f%s\n", tiles,
        ratio[1], median(ratio, n), ratio[n], tiles == 240 ? " (goal: at most 1.3 in every round)" : ""
      printf "tiles %d: wall %.1f frames a second (median round), %.1f (slowest round)%s\n", tiles,
        1000 / median(wall, n), 1000 / wall[n], tiles == 960 ? " (goal: 60 in every round)" : ""
    }'
done
