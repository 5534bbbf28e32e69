#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client's main job.
# Without arguments the client runs 600 frames of 1/60 s (ten seconds of game
# time, done in well under a second) and exits; arguments given replace
# those (for example: ./run.sh --frames 120, or ./run.sh --dt 0.016666668 to
# run until the game quits).
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh
if [ "$#" -eq 0 ]; then
  set -- --frames 600 --dt 0.016666668
fi
exec build/src/client/client --data data "$@"
