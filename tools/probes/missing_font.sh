#!/usr/bin/env bash
# With the font file missing, the client exits with a message naming the path.
set -u
client=${1:-build/src/client/client}
out=$("$client" --offline --data data --persistent "$(mktemp -d)" --frames 1 --font /nonexistent/fonts/missing.ttc 2>&1)
status=$?
echo "$out" | grep -F "/nonexistent/fonts/missing.ttc"
echo "status $status"
