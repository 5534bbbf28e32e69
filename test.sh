#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
# Extra arguments go to ctest (for example: ./test.sh -L net).
# CMAKE_BUILD_PARALLEL_LEVEL sets the jobs of the build and of ctest.
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh
cd build
# A build directory that has never run the tests has no record of their
# times, and ctest would start them in the order they are listed: the
# slowest (about a minute) would start late and end the run alone. It starts
# with the record of the slowest ones (tests/ctest_costs.txt); ctest keeps
# its own from then on.
if [ ! -f Testing/Temporary/CTestCostData.txt ]; then
  mkdir -p Testing/Temporary
  cp ../tests/ctest_costs.txt Testing/Temporary/CTestCostData.txt
fi
ctest --output-on-failure --timeout 300 -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
