#!/usr/bin/env bash
# Builds (the normal build, with the flags the client ships with) and runs the
# benchmarks; not part of CI. Extra arguments go to each benchmark, for
# example: ./bench.sh --benchmark_filter=Frame --benchmark_repetitions=5
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
