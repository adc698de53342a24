#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of the tree, on the
# compile commands of the dev build (configured here when missing). Fails on any finding.
#   scripts/tidy.sh [FILE...]   (default: every .cpp file the git tree holds)
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-tidy >/dev/null || ! command -v run-clang-tidy >/dev/null; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends clang-tidy
fi
[ -f build/dev/compile_commands.json ] || cmake --preset dev >/dev/null
# The Qt front end's generated sources need their moc files; a build makes them.
cmake --build --preset dev --target korvat_qt_autogen >/dev/null 2>&1 || true
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.cpp' | grep -v '^fuzz/')
else
  files=("$@")
fi
run-clang-tidy -quiet -p build/dev -j "${KORVAT_TIDY_JOBS:-2}" "${files[@]/#/$PWD/}"
