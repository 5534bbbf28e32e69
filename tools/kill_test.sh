#!/usr/bin/env bash
# The longer kill test of the resource update: the built client is started
# against the local file server serving the demo patch, killed (SIGKILL) at
# seeded random points of the update 100 times and started again each time on
# the same persistent folder, then let through to the login scene. The checks
# are those of the client tests' UpdateKill case (every kill leaves an install
# the client takes as current whole, each restart reports that version, the
# start after a promoted install takes it and updates nothing, the end is the
# server's list); ctest runs the same case with 20 kills.
#   tools/kill_test.sh                 # 100 kills, a fresh seed (printed)
#   tools/kill_test.sh 500 12345       # 500 kills with seed 12345
# ZQ_KILL_VERBOSE=1 prints each kill point and the state it left.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
kills=${1:-100}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
NINJA_ARGS="test_client client" tools/build.sh >/dev/null
echo "kill_test.sh: $kills kills, ZQ_KILL_SEED=$seed"
ZQ_KILL_COUNT=$kills ZQ_KILL_SEED=$seed "$BUILD_DIR/tests/test_client" \
  --gtest_filter='UpdateKill.*' --gtest_brief=1
