#!/usr/bin/env bash
# Instructions of one render cycle, counted by callgrind.
# Usage: bench/render/callgrind.sh path/to/bench_render [benchmark filter]
set -euo pipefail
bench=${1:?path to bench_render}
filter=${2:-.}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for name in $("$bench" --benchmark_list_tests --benchmark_filter="$filter"); do
  file="$out/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect='*MeasuredCycle*' \
    "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time=0 --benchmark_repetitions=1 --benchmark_format=json \
    >"$out/result.json" 2>/dev/null
  total=$(awk '/^summary:/ {print $2}' "$file")
  cycles=$(awk -F'[:,]' '/"iterations"/ {gsub(/ /, "", $2); print $2; exit}' "$out/result.json")
  echo "$name: $((total / cycles)) instructions per cycle ($cycles cycles)"
done
