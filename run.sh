#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client's main job.
# Extra arguments go to the client (for example: ./run.sh --frames 600).
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh
exec build/src/client/client --data data "$@"
