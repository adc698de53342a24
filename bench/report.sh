#!/usr/bin/env bash
# Builds the release preset, runs the benchmarks and writes bench/report/README.md: every
# measurement beside its floor with the ratio and target, the time per answer as the banks
# grow, through korvat-drive and through five tests of korvat-bank simulate (plotted with
# gnuplot into bench/report/answer_time.png), a whole test against the floor of its durable
# writes (bench/report/durable_test.png), and the start-up of korvat against an empty Qt
# window.
#
#   bench/report.sh          everything (also the server under load, below)
#   bench/report.sh server   only korvat-server under load (bench/load_bench, about two
#                            minutes), into bench/report/server_load.md
#
# KORVAT_BUILD_DIR   build folder (default: build-perf in the source tree)
# KORVAT_BENCH_SIZES bank sizes, e.g. "0,1000" for a quick run (default 0,1000,10000,100000;
#                    0 is the sample store)
# KORVAT_BENCH_REPS  repetitions of each measurement (default 7, 3 at 100,000 questions)
# KORVAT_DURABLE_SIZES bank sizes of the whole test against its durable floor
#                    (default 200,10000,100000)
#
# A full run takes a quarter of an hour or more and needs about 3 GB of disk beside the build
# for the generated banks of 100,000 questions.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVAT_BUILD_DIR:-$root/build-perf}
report=$root/bench/report
results=$build/bench-results
work=$build/bench-work

if ! command -v gnuplot > /dev/null; then
  echo "report.sh: installing gnuplot (Debian package gnuplot-nox)"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y gnuplot-nox > /dev/null ||
    { $sudo apt-get update > /dev/null && $sudo apt-get install -y gnuplot-nox > /dev/null; }
fi

cmake --preset release -B "$build" > /dev/null
if [ "${1:-}" = server ]; then
  cmake --build "$build" -j2 --target load_bench korvat-server make_report
  mkdir -p "$results" "$report"
  echo "report.sh: running load"
  "$build/bench/load_bench" --out "$results/load.json"
  "$build/bench/make_report" --server "$results" "$report"
  echo "report.sh: wrote $report/server_load.md"
  exit 0
fi
targets=(confirm_bench store_bench whole_test_bench durable_test_bench korvat-drive series_bench korvat-bank make_report
  load_bench korvat-server)
if grep -q '^KORVAT_BUILD_QT:BOOL=ON' "$build/CMakeCache.txt"; then
  targets+=(startup_bench)
fi
cmake --build "$build" -j2 --target "${targets[@]}"

rm -rf "$results" "$work"
mkdir -p "$results" "$work" "$report"
export KORVAT_BENCH_DIR=$work

# Runs one benchmark program, its JSON results into $results/NAME.json; a failing program
# leaves its part of the report empty rather than stopping the others.
run() {
  local name=$1 program=$2
  echo "report.sh: running $name"
  (cd "$work" && "$program" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json \
    --benchmark_counters_tabular=true) || echo "report.sh: $name failed" >&2
}

run confirm "$build/bench/confirm_bench"
run store "$build/bench/store_bench"
run whole_test "$build/bench/whole_test_bench"
run series "$build/bench/series_bench"
# The whole test against its durable floor runs at the sizes its target names (200, 10,000
# and 100,000) unless KORVAT_BENCH_SIZES says otherwise.
KORVAT_BENCH_SIZES=${KORVAT_DURABLE_SIZES:-200,10000,100000} run durable "$build/bench/durable_test_bench"
if [ -x "$build/bench/startup_bench" ]; then
  run startup "$build/bench/startup_bench"
fi
echo "report.sh: running load"
"$build/bench/load_bench" --out "$results/load.json" || echo "report.sh: load failed" >&2

"$build/bench/make_report" "$results" "$report"
(cd "$report" && gnuplot answer_time.gp && gnuplot durable_test.gp)
echo "report.sh: wrote $report/README.md and $report/answer_time.png"
