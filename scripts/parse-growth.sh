#!/usr/bin/env bash
# Growth of the filter and condition parsers with the number of terms,
# counted in instructions (valgrind's callgrind), which a loaded or virtual
# machine does not disturb the way it disturbs timings. One iteration per
# size; the instructions of an empty run (start-up) are subtracted.
# Needs valgrind (apt-get install valgrind).
# Usage: scripts/parse-growth.sh [build-dir]
set -euo pipefail
BIN=${1:-build}/bin/parse_benchmark
count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$BIN" --benchmark_filter="$1" \
    --benchmark_min_time=0.000001 2>&1 | awk '/Collected/ {print $4}'
}
base=$(count '^none$')
printf '%-22s %7s %14s %14s\n' benchmark terms instructions per_term
for b in BM_FilterOrChain BM_ConditionAndChain; do
  for n in 1000 2000 5000 10000 20000; do
    ins=$(count "^$b/$n\$")
    printf '%-22s %7d %14d %14d\n' "$b" "$n" "$ins" $(((ins - base) / n))
  done
done
