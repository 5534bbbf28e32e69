#!/usr/bin/env bash
# Configures (once) and builds everything into build/ (BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/tools/install-deps.sh"
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs (a small machine
# builds with fewer); otherwise one per core.
cmake --build "$BUILD_DIR" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -- ${NINJA_ARGS:-}
