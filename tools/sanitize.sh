#!/usr/bin/env bash
# Builds the client and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (SAN_BUILD_DIR), runs every test
# under them (LeakSanitizer at each test's exit too), then plays the demo
# (./run.sh) with the sanitized client. Any report fails the run: a bad read
# or write, undefined behaviour, or memory a test or the demo leaves behind.
#   tools/sanitize.sh              # everything
#   tools/sanitize.sh -R BlockPool # the tests these ctest arguments select, then the demo
# CMAKE_BUILD_PARALLEL_LEVEL sets the jobs of the build and of ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
tools/install-deps.sh
BUILD_DIR=${SAN_BUILD_DIR:-build-asan}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer"
# Without debug information (with it the build takes some 50 GB of disk,
# without it 30): a report names the functions but not their lines. A test
# binary linked with these takes about 6 GB in the linker: two links at a
# time, whatever the jobs of the compiles.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="$FLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$FLAGS" \
  -DCMAKE_JOB_POOLS="link=2" -DCMAKE_JOB_POOL_LINK=link >/dev/null
cmake --build "$BUILD_DIR" -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1
# The threads' local storage is not read for pointers: walking the driver's
# threads' storage crashes LeakSanitizer's tracer at some tests' exit
# (signal 11). Blocks that only a library's thread-local storage holds then
# look lost; tools/lsan.supp names those libraries.
# print_suppressions=0: the tests that read a program's error output see only its own.
export LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:use_tls=0:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Three tests measure what the sanitizers change:
# - the native heap's figures and a dropped block pool's bytes come from
#   glibc's allocator (mallinfo2), which the sanitizer's own allocator
#   replaces: they read 0;
# - a bounded client's resident set: freed blocks wait in the sanitizer's
#   quarantine (256 MB), so that one runs again without it.
bounded="PublisherReplies.AnEndlessReplyToAnyRequestIsRefusedOnceAndTheClientStaysSmall"
measured="ProfilerTest.MemoryFiguresInMegabytes|BlockPool.APoolThatGoesGivesItsRunsBackToTheHeap|$bounded"
status=0
cd "$BUILD_DIR"
if [ ! -f Testing/Temporary/CTestCostData.txt ]; then
  mkdir -p Testing/Temporary
  cp "$ROOT/tests/ctest_costs.txt" Testing/Temporary/CTestCostData.txt
fi
ctest --output-on-failure --timeout 900 -j"$jobs" -E "$measured" "$@" | tee ctest.log || status=1
if [ $# -eq 0 ]; then
  ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0 \
    ctest --output-on-failure --timeout 900 -R "^$bounded\$" |
    tee -a ctest.log || status=1
fi
cd "$ROOT"
if ! env BUILD_DIR="$BUILD_DIR" RUN_OUT="$BUILD_DIR/run" ./run.sh >"$BUILD_DIR/run.log" 2>&1; then
  echo "sanitize: the demo failed, see $BUILD_DIR/run.log and $BUILD_DIR/run/client.log"
  status=1
fi
if grep -lE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$BUILD_DIR/run.log" "$BUILD_DIR/run/client.log"; then
  echo "sanitize: the demo's run has a sanitizer's report"
  status=1
fi
tail -n 1 "$BUILD_DIR/run.log"
exit $status
