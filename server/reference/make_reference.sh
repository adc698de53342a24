#!/usr/bin/env bash
# Writes the simulated reference population of korvat-server: candidates of abilities evenly
# spread from weak (0.30) to strong (0.95) sit the first test of the bank through
# `korvat-bank simulate`, and each one's correct answers per question type, section marks and
# scaled score become one line of the CSV file.
#
#   make_reference.sh KORVAT-BANK STORE OUT.csv
#
# The same bank and the same seed give the same file. Run through CMake after a change of the
# bundled bank: cmake --build --preset dev --target reference_scores
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 KORVAT-BANK STORE OUT.csv" >&2
  exit 2
fi
bank_tool=$1 store=$2 out=$3
seed=1
abilities=$(awk 'BEGIN { for (i = 0; i <= 130; i++) printf "%s%.3f", (i ? "," : ""), 0.30 + i * 0.005 }')
report=$(mktemp)
trap 'rm -f "$report" "$out.tmp"' EXIT
"$bank_tool" simulate "$store" --tests 1 --seed "$seed" --verbose --abilities "$abilities" >"$report"
{
  echo "# SIMULATED candidates, not real scores: korvat-server shows them apart from the real"
  echo "# ones while fewer than 30 real scores are stored. Made by server/reference/make_reference.sh:"
  echo "# korvat-bank simulate on the sample bank, first test, seed $seed, 131 abilities 0.30 to 0.95."
  echo "sc,rc,cr,ps,ds,verbal,quant,total"
  awk '
    function flush() {
      if (have) printf "%d,%d,%d,%d,%d,%d,%d,%d\n", n["S"], n["C"], n["R"], n["P"], n["D"], verbal, quant, total
      have = 0; split("", n)
    }
    /^candidate / { flush() }
    /^  test 1: / {
      # "test 1: quantitative 37 answered, 18 right, marks 15; verbal ... marks 14; scaled score 415"
      split($0, part, ";"); q = part[1]; v = part[2]
      sub(/.* marks /, "", q); sub(/.* marks /, "", v)
      quant = q + 0; verbal = v + 0; total = $NF + 0; have = (total > 0)
    }
    / asked [0-9]+ found [0-9]+ (right|wrong)$/ {
      for (i = 1; i <= NF; i++) if ($i == "asked") id = $(i - 1)
      if ($NF == "right") n[substr(id, 1, 1)]++
    }
    END { flush() }
  ' "$report"
} >"$out.tmp"
lines=$(grep -vc '^#' "$out.tmp")
if [ "$lines" -lt 2 ]; then
  echo "$0: korvat-bank simulate gave no candidates" >&2
  exit 1
fi
mv "$out.tmp" "$out"
trap - EXIT
rm -f "$report"
echo "wrote $((lines - 1)) simulated candidates to $out"
