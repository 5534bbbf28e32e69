#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of CI). Extra arguments go to each one.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=build-bench BUILD_TYPE=Release tools/build.sh
for b in build-bench/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
