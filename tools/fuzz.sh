#!/usr/bin/env bash
# Builds one libFuzzer executable per fuzz target (tests/fuzz/targets/) with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, and
# with --run SECONDS fuzzes every target (or those named after it) for that
# long, starting from its seed corpus. New inputs go to
# build-fuzz/fuzz-corpus/<target>/, crashes (a leak among them: memory an input
# leaves behind) to build-fuzz/fuzz-artifacts/<target>/;
# a crash worth keeping becomes a file under tests/fuzz/corpus/<target>/,
# which the normal build's test_fuzz runs as a regression test.
#   tools/fuzz.sh                    # build only
#   tools/fuzz.sh --check            # build only, unoptimised and without debug
#                                    # information, into build-fuzz-check/ (CI's
#                                    # check that clang builds the targets)
#   tools/fuzz.sh --run 60           # one minute per target
#   tools/fuzz.sh --run 60 zip frame # those two only
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
tools/install-deps.sh --fuzz
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
BUILD_TYPE=RelWithDebInfo
DEBUG_FLAGS="-g"
if [ "${1:-}" = "--check" ]; then
  # Only whether clang builds them matters here: -O0 without -g builds in
  # about two thirds of the time.
  BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz-check}
  BUILD_TYPE=None
  DEBUG_FLAGS="-O0"
fi
# clang 14 cannot emit the function-type check of UBSan in coroutine frames
# together with the fuzzer's coverage ("Cannot represent a difference across
# sections"); that one check is left out.
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined"
FLAGS="$FLAGS -fno-omit-frame-pointer $DEBUG_FLAGS"
# Each executable links the client's libraries with the sanitizers' runtime,
# about 1.8 GB in the linker: four links at a time whatever the jobs, so that
# the build beside ./test.sh (as .ci/run runs it) stays within the memory.
cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_JOB_POOLS="link=4" -DCMAKE_JOB_POOL_LINK=link \
  -DCMAKE_BUILD_TYPE=$BUILD_TYPE -DZQ_FUZZ=ON -DZQ_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs (as for tools/build.sh).
cmake --build "$BUILD_DIR" --target fuzz_all -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

[ "${1:-}" = "--run" ] || exit 0
SECONDS_EACH=${2:?--run needs the seconds per target}
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
# libFuzzer's longest input defaults to the longest seed's. These three keep a
# 200 KB regression seed (JSON nested past the readers' 256 levels): at that
# length they ran about 100 inputs a second, capped they run about seven times
# as many, and a seed cut to the cap still nests past the limit.
declare -A MAX_LEN=([emoji_text]=16384 [stored_records]=16384 [word_filter]=16384)
status=0
for t in "${targets[@]}"; do
  max_len=()
  [ -n "${MAX_LEN[$t]:-}" ] && max_len=(-max_len="${MAX_LEN[$t]}")
  mkdir -p "$BUILD_DIR/fuzz-corpus/$t" "$BUILD_DIR/fuzz-artifacts/$t"
  echo "fuzz: $t for ${SECONDS_EACH}s"
  # Each run works in its own folder: the zip target unpacks below the temporary folder.
  if ! (cd "$BUILD_DIR/fuzz-artifacts/$t" &&
        ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
        "$ROOT/$BUILD_DIR/tests/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=4096 "${max_len[@]}" \
          -timeout=20 -print_final_stats=1 -artifact_prefix="$ROOT/$BUILD_DIR/fuzz-artifacts/$t/" \
          "$ROOT/$BUILD_DIR/fuzz-corpus/$t" "$ROOT/tests/fuzz/corpus/$t" \
          >"$ROOT/$BUILD_DIR/fuzz-artifacts/$t/log.txt" 2>&1); then
    echo "fuzz: $t FAILED, see $BUILD_DIR/fuzz-artifacts/$t/log.txt"
    status=1
  fi
  tail -n 12 "$BUILD_DIR/fuzz-artifacts/$t/log.txt" | grep -E "stat::number_of_executed_units|SUMMARY|Done" || true
done
exit $status
