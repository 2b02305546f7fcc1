#!/usr/bin/env bash
# The main job: installs what is needed, builds, and runs the shell's programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
# Until the shell program stands, the main job runs the test programs.
ctest --test-dir build -j "$(nproc)" --output-on-failure
