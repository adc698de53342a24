#!/usr/bin/env bash
# Prints which folder includes which: one line "FROM -> TO (N includes)" per pair of folders
# (sections/* and front/* count as folders of their own), then the folders from the bottom layer
# up, or the cycle that keeps them from having one. Tests, benchmarks and fuzzers are left out
# unless --tests is given; then each tests/ folder counts as a folder of its own.
#   scripts/include-graph.sh [--tests] [REVISION]   (default: the files as they are now)
set -euo pipefail
cd "$(dirname "$0")/.."
tests=no
if [ "${1:-}" = --tests ]; then
  tests=yes
  shift
fi
revision=${1:-}

# The folder a repository path belongs to.
unit() {
  case "$1" in
    */tests/*) echo "${1%%/tests/*}/tests" ;;
    tests/*/* | sections/*/* | front/*/*) echo "$1" | cut -d/ -f1-2 ;;
    */*) echo "${1%%/*}" ;;
    *) echo . ;;
  esac
}

files() {
  if [ -n "$revision" ]; then
    git ls-tree -r --name-only "$revision"
  else
    git ls-files
  fi | grep -E '\.(h|cpp)$'
}

contents() {
  if [ -n "$revision" ]; then
    git show "$revision:$1"
  else
    cat "$1"
  fi
}

edges=$(
  files | while read -r file; do
    case "$file" in
      */tests/* | tests/* | bench/* | fuzz/*) [ $tests = yes ] || continue ;;
    esac
    from=$(unit "$file")
    contents "$file" | sed -n 's/^#include "\([^"]*\)".*/\1/p' | while read -r inc; do
      to=$(unit "$inc")
      [ "$to" = "$from" ] || echo "$from $to"
    done
  done | sort | uniq -c | awk '{ printf "%s -> %s (%d)\n", $2, $3, $1 }'
)
echo "$edges"
echo
# tsort wants "before after" pairs: what is included comes first.
loops=$(mktemp)
trap 'rm -f "$loops"' EXIT
if order=$(echo "$edges" | awk '{ print $3, $1 }' | tsort 2>"$loops"); then
  echo "layers, bottom first:" $order
else
  echo "no order: the includes run in a cycle through"
  grep -v 'input contains a loop' "$loops" | sed 's/^tsort: /  /'
  exit 1
fi
