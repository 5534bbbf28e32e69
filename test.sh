#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest (one
# test per process), then every test binary whole (all its tests in one
# process), since state that one test leaves to the next shows only there.
# Extra arguments go to ctest (for example: ./test.sh -L net); the whole
# runs are those of the binaries that hold the tests ctest selected.
# CMAKE_BUILD_PARALLEL_LEVEL sets the jobs of the build, of ctest and of the
# whole runs. The GPU tests fail where EGL cannot start; on a machine without
# a GPU stack say so with ZQ_NO_GPU=1 and they are skipped.
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh
cd build
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# A build directory that has never run the tests has no record of their
# times, and ctest would start them in the order they are listed: the
# slowest (about a minute) would start late and end the run alone. It starts
# with the record of the slowest ones (tests/ctest_costs.txt); ctest keeps
# its own from then on.
if [ ! -f Testing/Temporary/CTestCostData.txt ]; then
  mkdir -p Testing/Temporary
  cp ../tests/ctest_costs.txt Testing/Temporary/CTestCostData.txt
fi
status=0
ctest --output-on-failure --timeout 300 -j"$jobs" "$@" | tee ctest.log || status=1

# The binaries of the selected tests, each run whole, in parallel.
rm -rf whole && mkdir -p whole
ctest --show-only=json-v1 "$@" 2>/dev/null |
  awk '/"command" :/ { getline; getline; print }' | sed -E 's/^ *"(.*)",?$/\1/' | sort -u >whole/binaries.txt
# Each in the folder ctest runs its tests in (the binary's own).
run_whole() {
  local exe=$1 out name
  out=$(pwd)/whole
  name=$(basename "$exe")
  if (cd "$(dirname "$exe")" && timeout 1800 "$exe" >"$out/$name.log" 2>&1); then
    echo passed >"$out/$name.status"
  else
    echo failed >"$out/$name.status"
  fi
}
export -f run_whole
xargs -a whole/binaries.txt -P "$jobs" -I{} bash -c 'run_whole "$1"' _ {}
passed=0
failed=0
while read -r exe; do
  name=$(basename "$exe")
  if [ "$(cat "whole/$name.status" 2>/dev/null)" = passed ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "test.sh: $name failed run whole as one process (build/whole/$name.log):"
    grep -E '^\[  FAILED  \]|Failure$|^Segmentation fault|^Aborted' "whole/$name.log" | head -n 20 || tail -n 20 "whole/$name.log"
  fi
done <whole/binaries.txt
echo "test.sh: test binaries run whole: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
if [ "${ZQ_NO_GPU:-}" = 1 ]; then echo "test.sh: ZQ_NO_GPU=1: the GPU tests were skipped"; fi
# ctest's count closes the run.
grep -E '^[0-9]+% tests passed|^Total Test time' ctest.log || true
exit $status
