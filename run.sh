#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client's main job: a launch
# with a resource update. The demo's resources are packed twice (the shipped
# package, client version 1.0.0.1, and a newer patch, 1.0.0.2), the local
# file server serves the patch and the launch files on a port the OS picks,
# and the client runs headless through the logo scene and the update screen:
# it connects, finds the patch, asks, downloads and verifies the changed bundles,
# boots the framework and stops by itself (status 0) at the login scene.
# Arguments given are passed to the client instead of the default frame
# settings (for example: ./run.sh --dt 0.016666668, or ./run.sh --offline
# to boot without the launch).
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/zq_run.XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
tools/demo_patch.sh build "$work/demo" 1600000
build/src/devtools/fileserver --quiet "$work/demo/server" >"$work/fileserver.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^listening on' "$work/fileserver.out" 2>/dev/null && break
  sleep 0.05
done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/fileserver.out" | head -1)
if [ -z "$port" ]; then
  echo "run.sh: the file server did not start" >&2
  cat "$work/fileserver.out" >&2
  exit 1
fi
echo "run.sh: file server on 127.0.0.1:$port serving the patch 1.0.0.2"
if [ "$#" -eq 0 ]; then
  set -- --frames 36000 --dt 0.016666668
fi
build/src/client/client --data data --persistent "$work/persistent" --bundles "$work/demo/shipped" \
  --file-server "http://127.0.0.1:$port/" --exit-at-login --accept-patch "$@"
