#!/usr/bin/env bash
# Prints which folder includes which: one line "FROM -> TO (N includes)" per pair of folders
# (sections/* and front/* count as folders of their own; tests, benchmarks and fuzzers are left
# out unless --tests is given), then the folders from the bottom layer up, or the cycle that
# keeps them from having one.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=no
[ "${1:-}" = --tests ] && tests=yes

# The folder a repository path belongs to.
unit() {
  case "$1" in
    sections/*/* | front/*/* | tests/*/*) echo "$1" | cut -d/ -f1-2 ;;
    */*) echo "${1%%/*}" ;;
    *) echo . ;;
  esac
}

edges=$(
  git ls-files '*.h' '*.cpp' | while read -r file; do
    case "$file" in
      */tests/* | tests/* | bench/* | fuzz/*) [ $tests = yes ] || continue ;;
    esac
    from=$(unit "$file")
    sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | while read -r inc; do
      to=$(unit "$inc")
      [ "$to" = "$from" ] || echo "$from $to"
    done
  done | sort | uniq -c | awk '{ printf "%s -> %s (%d)\n", $2, $3, $1 }'
)
echo "$edges"
echo
# tsort wants "before after" pairs: what is included comes first.
if order=$(echo "$edges" | awk '{ print $3, $1 }' | tsort 2>/tmp/include-graph.$$); then
  echo "layers, bottom first: $(echo $order)"
  rm -f /tmp/include-graph.$$
else
  echo "no order: the includes run in a cycle"
  grep -v '^tsort: input contains a loop' /tmp/include-graph.$$ | sed 's/^tsort: /  /'
  rm -f /tmp/include-graph.$$
  exit 1
fi
