#!/usr/bin/env bash
# Builds the test executables of the layers that run work off the main thread
# (the connection's I/O thread, downloads and their hashing, the background
# file writer, picture decoding, sound streaming, FTP transfers, the
# publisher's requests, the thread manager) with clang and ThreadSanitizer
# into build-tsan/ (TSAN_BUILD_DIR), then runs each whole, its output in
# build-tsan/tsan-logs/<test>.log. Any data race, lock inversion or other
# report fails the run. The normal build is not touched.
#   tools/tsan.sh                      # the usual executables
#   tools/tsan.sh test_net test_core   # those only
# CMAKE_BUILD_PARALLEL_LEVEL sets the jobs of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
tools/install-deps.sh --fuzz
BUILD_DIR=${TSAN_BUILD_DIR:-build-tsan}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
tests=("$@")
if [ ${#tests[@]} -eq 0 ]; then
  tests=(test_net test_core test_util test_launch test_assets test_engine test_audio test_sdk
         test_devtools test_login test_config test_state test_script test_scenes test_story)
fi
# Line tables only: a report names files and lines, the build stays small.
FLAGS="-fsanitize=thread -gline-tables-only -O1"
# Some test executables replace the global allocation functions (to watch or
# refuse allocations), which the sanitizer's static runtime defines too. The
# runtime's come first and are kept (the sanitizer must see every block):
# those tests then watch nothing, which none of the executables below minds.
LINK="-fsanitize=thread -Wl,--allow-multiple-definition"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=None -DZQ_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LINK" -DCMAKE_SHARED_LINKER_FLAGS="$LINK" \
  -DCMAKE_JOB_POOLS="link=2" -DCMAKE_JOB_POOL_LINK=link >/dev/null
targets=()
for t in "${tests[@]}"; do
  [ -n "$(cd "$BUILD_DIR" && ninja -t query "tests/$t" 2>/dev/null | head -n 1)" ] && targets+=("$t")
done
cmake --build "$BUILD_DIR" -j"$jobs" --target "${targets[@]}"

# What the sanitizer changes, not the client:
# - the native heap's figures come from glibc's allocator, which the
#   sanitizer's replaces (they read 0);
# - a child that limits its address space cannot map the sanitizer's shadow;
# - the flood of 120 MB through one connection runs some ten times slower
#   than its 10 s allow.
skip="BlockPool.APoolThatGoesGivesItsRunsBackToTheHeap:ProfilerTest.MemoryFiguresInMegabytes"
skip="$skip:VoronoiDemo.AnOutputThatCannotBeWrittenWholeLeavesTheEarlierFileAsItWas"
skip="$skip:VoronoiDemo.ALineWithoutEndIsRefusedAtTheLineLimit"
skip="$skip:TcpClientFloodTest.AStalledClientStopsReadingAtItsBoundAndLosesNoFrame"
# A forked child that starts the file writer's thread goes on (the tests
# that fork do so to set limits of their own).
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 die_after_fork=0 suppressions=$ROOT/tools/tsan.supp"
logs="$BUILD_DIR/tsan-logs"
mkdir -p "$logs"
status=0
for t in "${targets[@]}"; do
  log="$logs/$t.log"
  if ! (cd "$BUILD_DIR" && "./tests/$t" --gtest_brief=1 --gtest_filter="-$skip") >"$log" 2>&1; then
    echo "tsan: $t failed, see $log"
    status=1
  fi
  n=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
  [ "$n" -gt 0 ] && { echo "tsan: $t: $n reports, see $log"; status=1; }
  echo "tsan: $t done"
done
exit $status
