#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
# Extra arguments go to ctest (for example: ./test.sh -L net).
# CMAKE_BUILD_PARALLEL_LEVEL sets the jobs of the build and of ctest.
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh
cd build
ctest --output-on-failure --timeout 300 -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
