#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of the tree, on the
# compile commands of the dev build (configured here when missing). Fails on any finding.
#   scripts/tidy.sh [FILE...]        (default: every .cpp file the git tree holds)
#   scripts/tidy.sh --changed [REV]  the source files changed since REV (default: the last
#                                    commit older than a day), and those beside a changed
#                                    header; at most KORVAT_TIDY_MAX (40) of them, the most
#                                    recently changed first, so the run stays short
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
if [ "${1:-}" = --changed ]; then
  base=${2:-$(git rev-list -n1 --before='24 hours ago' HEAD)}
  [ -n "$base" ] || base=$(git rev-list --max-parents=0 HEAD)
  mapfile -t files < <(git log --format= --name-only "$base"..HEAD -- '*.cpp' '*.h' |
    sed 's/\.h$/.cpp/' | grep -v '^fuzz/' | awk '!seen[$0]++' |
    while read -r f; do [ -f "$f" ] && echo "$f"; done | head -n "${KORVAT_TIDY_MAX:-40}")
  if [ ${#files[@]} -eq 0 ]; then
    echo "No source file changed since $base."
    exit 0
  fi
  echo "clang-tidy on ${#files[@]} files changed since $(git rev-parse --short "$base")"
elif [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.cpp' | grep -v '^fuzz/')
else
  files=("$@")
fi
run-clang-tidy -quiet -p build/dev -j "${KORVAT_TIDY_JOBS:-2}" "${files[@]/#/$PWD/}"
