#!/usr/bin/env bash
# Builds the program and its results server and starts both on the bundled sample bank:
# korvat-server on a free loopback port with its database in the candidate's data folder,
# and korvat with --server pointing at it, so Compare after a test opens a real comparison.
# Arguments go to korvat (for instance --data-dir DIR).
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release -DKORVAT_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release --target korvat korvat-server
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Run this on a desktop, or under a virtual one: xvfb-run -a $0" >&2
  exit 1
fi

# The candidate's data folder, as korvat chooses it: --data-dir (relative to where this script
# was started), else the per-user folder.
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/korvat"
absolute() { case $1 in /*) echo "$1" ;; *) echo "$caller_dir/$1" ;; esac }
args=()
folder_next=0
explicit=0
for a in "$@"; do
  if [ "$folder_next" = 1 ]; then
    a=$(absolute "$a") data_dir=$a folder_next=0 explicit=1
  elif [ "$a" = --data-dir ]; then
    folder_next=1
  elif [[ $a == --data-dir=* ]]; then
    data_dir=$(absolute "${a#--data-dir=}") a="--data-dir=$data_dir" explicit=1
  fi
  args+=("$a")
done
if [ "$explicit" = 1 ] && [ ! -d "$data_dir" ]; then
  echo "The folder $data_dir does not exist." >&2
  exit 1
fi
mkdir -p "$data_dir"

server_out=$(mktemp)
build/release/server/korvat-server --listen 127.0.0.1:0 --db "$data_dir/results.sqlite" \
  >"$server_out" 2>>"$data_dir/results-server.log" &
server_pid=$!
address=""
for _ in $(seq 50); do
  address=$(sed -n 's/^korvat-server: listening on \(http:[^ ]*\).*/\1/p' "$server_out")
  [ -n "$address" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
rm -f "$server_out"
if [ -z "$address" ]; then
  echo "korvat-server did not start; see $data_dir/results-server.log" >&2
  kill "$server_pid" 2>/dev/null || true
  exit 1
fi
echo "Results server: $address (database $data_dir/results.sqlite)"

status=0
build/release/front/qt/korvat --server "$address" "${args[@]}" || status=$?
# A comparison page may still be loading when korvat ends: the server stays a minute more.
(sleep 60; kill "$server_pid" 2>/dev/null) >/dev/null 2>&1 &
disown
exit "$status"
