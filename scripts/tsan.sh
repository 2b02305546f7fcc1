#!/usr/bin/env bash
# A ThreadSanitizer build (build-tsan/, clang) of the gallery and plug-in
# tests, and their run. Reports wholly inside Mesa, DirectFB or pango are
# left out (tests/tsan-mesa.supp, tests/tsan-directfb.supp,
# tests/tsan-pango.supp, each entry with its reason); any other report fails
# its test.
#
#   scripts/tsan.sh [build|test] [cmake options]
#
# builds, or runs the tests of the build; both without a first argument.
# JOBS sets the build's jobs (default: the processors), TEST_JOBS the tests'
# (default: JOBS).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

phase=all
case ${1:-} in
  build | test) phase=$1; shift ;;
esac
jobs=${JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$jobs}
mkdir -p build-tsan
# One file: ThreadSanitizer reads a single suppression list.
cat tests/tsan-directfb.supp tests/tsan-mesa.supp tests/tsan-pango.supp > build-tsan/tsan.supp
# Also while building: the test lists are read by running the programs.
export TSAN_OPTIONS="suppressions=$root/build-tsan/tsan.supp halt_on_error=0 second_deadlock_stack=1"
# glib's slice allocator hands blocks between threads through its own
# futexes, which ThreadSanitizer does not see; with malloc it sees each
# block's owner.
export G_SLICE=always-malloc

if [ "$phase" != test ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    -DTAMBORO_BENCH=OFF "$@"
  # The tests' folders, and the programs the plug-in tests start.
  cmake --build build-tsan -j "$jobs" --target tests/gallery/all tests/plugin/all \
    tests/npharness/all tests/npplayer/all plugin/all
fi
[ "$phase" = build ] && exit 0
status=0
for dir in tests/gallery tests/plugin; do
  ctest --test-dir "build-tsan/$dir" -j "$test_jobs" --output-on-failure --timeout 900 || status=1
done
exit $status
