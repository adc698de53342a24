#!/usr/bin/env bash
# Builds the program and starts it on the bundled sample bank.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release -DKORVAT_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release --target korvat
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Run this on a desktop, or under a virtual one: xvfb-run -a $0" >&2
  exit 1
fi
exec build/release/front/qt/korvat "$@"
