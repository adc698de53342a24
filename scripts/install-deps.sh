#!/usr/bin/env bash
# Installs what building KORVAT Diagnostic needs on Debian 12 (as root, or through sudo).
# With --windows also what building for Windows and testing under Wine needs.
set -euo pipefail
# qt6-charts-dev draws the progress view's charts; Debian 12's package leaves out the OpenGL
# development files its CMake package looks for, hence libqt6opengl6-dev. korvat-server stores
# in PostgreSQL through libpq (libpq-dev); its tests start a PostgreSQL 15 server of their own.
# Its HTTP layer is Boost.Beast (libboost-dev, header-only); cpp-httplib remains the client of
# korvat-bank stats and of the tests. The hostile-client tests start an nginx of their own.
packages=(build-essential cmake pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev
  libyaml-cpp-dev nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libboost-dev libsqlite3-dev libpq-dev postgresql-15 chromium nginx)
if [ "${1:-}" = "--windows" ]; then
  # The MinGW-w64 cross compiler (posix threads model), Wine to run what it builds, and the
  # GoogleTest sources it compiles the tests against.
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The browser checks run axe-core in Chromium through playwright-core (which downloads no
# browser), both from npm at the versions of tests/browser/package-lock.json.
command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
browser_tests="$(dirname "$0")/../tests/browser"
if [ ! -d "$browser_tests/node_modules/axe-core" ] || [ ! -d "$browser_tests/node_modules/playwright-core" ]; then
  npm ci --prefix "$browser_tests" --no-audit --no-fund --loglevel=error >/dev/null
fi
