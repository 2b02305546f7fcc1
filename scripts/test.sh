#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs all tests: a normal
# build (build/), the same as 32-bit x86 (build-i386/), an AddressSanitizer
# + UndefinedBehaviorSanitizer build with clang that also carries the fuzz
# targets (build-san/) and a ThreadSanitizer build of the gallery and plug-in
# tests (build-tsan/); then the Windows programs are cross-built (build-win/)
# and tested under wine, and cross-built again as 32-bit programs
# (build-win32/) tested under 32-bit wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
# Many tests spend their time waiting on X servers, wine and sockets, so twice
# as many run as there are cores; each waits for what it needs, not for time.
test_jobs=$((2 * jobs))
status=0
failed_suites=()
times=()
start=$SECONDS

record_time() {
  local dir=$1 began=$2 built=$3
  times+=("$(printf '%-12s build %5d s   tests %5d s' "$dir" $((built - began)) $((SECONDS - built)))")
}

run_suite() {
  local dir=$1; shift
  local began=$SECONDS built
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  built=$SECONDS
  if ! ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure --timeout 600; then
    status=1
    failed_suites+=("$dir")
  fi
  record_time "$dir" "$began" "$built"
}

# scripts/tsan.sh builds and runs the gallery and plug-in tests of
# build-tsan/, a test folder each.
run_tsan_suite() {
  local began=$SECONDS built
  JOBS=$jobs bash scripts/tsan.sh build "$@"
  built=$SECONDS
  if ! JOBS=$jobs TEST_JOBS=$test_jobs bash scripts/tsan.sh test; then
    status=1
    failed_suites+=(build-tsan/tests/gallery build-tsan/tests/plugin)
  fi
  record_time build-tsan "$began" "$built"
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

# The suites' builds carry line tables only (-g1): backtraces and sanitizer
# reports keep their functions, files and lines, and the compiler does about
# half the work of full debug information.
echo "== normal build =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

echo "== i386 build =="
# The normal suite on the target's word size. The benchmarks measure the
# 64-bit build and are left out here; no test needs them.
run_suite build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DTAMBORO_BENCH=OFF

echo "== sanitizer build (address, undefined) with fuzz targets =="
# The runtime's record of dynamic TLS blocks guesses their bounds from a header
# older C libraries put before them; on this one the guess can hand the leak
# checker a bogus range to scan (a crash at exit of a passed GL test). Blocks of
# dlopen()ed modules (Mesa, DirectFB's) are then not scanned for pointers.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-san -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DTAMBORO_SANITIZE=ON -DTAMBORO_FUZZ=ON -DTAMBORO_BENCH=OFF

echo "== ThreadSanitizer build of the gallery and plug-in tests =="
# Line tables only, as the other suites.
run_tsan_suite -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

echo "== Windows cross-build (mingw-w64), tests under wine =="
run_suite build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DTAMBORO_BENCH=OFF

echo "== 32-bit Windows cross-build (mingw-w64 i686), tests under 32-bit wine =="
# expat's sources are the ones build-win fetched: the build only reads them.
run_suite build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DTAMBORO_BENCH=OFF -DOB_EXPAT_DIR="$root/build-win/_deps/expat"

report_failures
echo "== times =="
printf '%s\n' "${times[@]}"
printf 'total %d s\n' $((SECONDS - start))
exit $status
