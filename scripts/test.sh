#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs all tests twice:
# a normal build (build/) and an AddressSanitizer + UndefinedBehaviorSanitizer
# build with clang that also carries the fuzz targets (build-san/); then the
# Windows programs are cross-built (build-win/) and tested under wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
status=0
failed_suites=()

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  if ! ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600; then
    status=1
    failed_suites+=("$dir")
  fi
}

# The last lines of each failed test's output, said again at the very end
# where a short tail of the log still shows them.
report_failures() {
  local dir
  for dir in "${failed_suites[@]}"; do
    awk -v suite="$dir" '
      /^[0-9]+\/[0-9]+ Test: / { name = $3 }
      /^Output:/ { out = 1; n = 0; next }
      /^<end of output>/ { out = 0; next }
      out { lines[n++] = $0; next }
      /^Test [A-Z][a-z]+/ && !/^Test (Passed|time)/ {
        printf "== %s: %s (%s) ==\n", suite, name, $0
        for (i = (n > 40 ? n - 40 : 0); i < n; i++) print lines[i]
      }' "$dir/Testing/Temporary/LastTest.log"
  done
}

echo "== normal build =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== sanitizer build (address, undefined) with fuzz targets =="
# The runtime's record of dynamic TLS blocks guesses their bounds from a header
# older C libraries put before them; on this one the guess can hand the leak
# checker a bogus range to scan (a crash at exit of a passed GL test). Blocks of
# dlopen()ed modules (Mesa, DirectFB's) are then not scanned for pointers.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-san -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTAMBORO_SANITIZE=ON -DTAMBORO_FUZZ=ON -DTAMBORO_BENCH=OFF

echo "== Windows cross-build (mingw-w64), tests under wine =="
run_suite build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMBORO_BENCH=OFF

report_failures
exit $status
