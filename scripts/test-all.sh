#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build and its tests, and beside them (at a
# lower priority, so the Linux tests keep their pace) the same core built for Windows and
# tested under Wine, whose output follows when both are done.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything both builds need, in one installation.
scripts/install-deps.sh --windows
cmake --preset dev >/dev/null
cmake --build --preset dev

windows_log=$(mktemp)
trap 'rm -f "$windows_log"' EXIT
nice -n 19 scripts/test-windows.sh >"$windows_log" 2>&1 &
windows=$!
linux_status=0
ctest --preset dev || linux_status=$?
windows_status=0
wait "$windows" || windows_status=$?
echo "--- Windows build and tests under Wine"
cat "$windows_log"
if [ "$windows_status" -ne 0 ]; then
  echo "test-all.sh: the Windows build or its tests failed (status $windows_status)" >&2
fi
[ "$linux_status" -eq 0 ] && [ "$windows_status" -eq 0 ]
