#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the `fuzz` preset: clang with the address and undefined
# behaviour sanitizers) and runs each one for SECONDS (default 60) from its corpus in
# fuzz/corpus/<name>/, with fuzz/<name>.dict when there is one. Every harness the build makes
# (any <build>/fuzz/*_fuzz, so also one added later for the bank sources) is run. New inputs
# go to a scratch folder, not into the corpus; a finding fails the script with its input saved
# as <build>/findings/<name>-crash-... (rerun it with <build>/fuzz/<name>_fuzz FILE).
# <build> is build/fuzz, or the folder KORVAT_FUZZ_BUILD names.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${KORVAT_FUZZ_BUILD:-build/fuzz}

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzzers -j2

# The script harness starts the program on a fresh store for every input, and the program
# flushes every file it saves: a memory-backed scratch folder keeps that from the disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
findings=$build/findings
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for harness in "$build"/fuzz/*_fuzz; do
  [ -x "$harness" ] || continue
  name=$(basename "$harness" _fuzz)
  mkdir -p "$scratch/$name"
  args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$findings/$name-" "$scratch/$name")
  [ -d "fuzz/corpus/$name" ] && args+=("fuzz/corpus/$name")
  [ -f "fuzz/$name.dict" ] && args=(-dict="fuzz/$name.dict" "${args[@]}")
  log=$build/$name.log
  mkdir -p "$scratch/tmp"
  if TMPDIR="$scratch/tmp" "$harness" "${args[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
    echo "fuzz $name: ${runs:-?} inputs in ${seconds}s, ${added:-?} new, no findings"
  else
    echo "fuzz $name: FINDING (full log: $log)"
    grep -E "ERROR|SUMMARY|Test unit written|==[0-9]+==" "$log" | head -20 || tail -30 "$log"
    status=1
  fi
done
exit $status
