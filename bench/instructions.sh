#!/bin/sh
# Instructions per unit of one benchmark case, counted by callgrind (repeatable
# where wall-clock figures are not, e.g. on a shared machine). Only the
# instructions run inside FUNCTION (a callgrind --toggle-collect pattern; by
# default the counting host's read of one document, bench_docs.h) are counted.
#   bench/instructions.sh build/bench_scaling 'BM_Clips/10000$' 10000
#   bench/instructions.sh build/bench_text_path 'pages:1000/two_byte:1' 2480000 'kord::ExtractText*'
set -eu
[ $# -ge 3 ] || { echo "usage: $0 PROGRAM FILTER UNITS [FUNCTION]" >&2; exit 2; }
program=$1 filter=$2 units=$3 function=${4:-kord::bench::ReadCounting*}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
valgrind --tool=callgrind --toggle-collect="$function" --callgrind-out-file="$tmp/out" \
    "$program" --benchmark_filter="$filter" --benchmark_min_time=0.000001 \
    --benchmark_format=json > "$tmp/run.json" 2> "$tmp/valgrind.log"
iterations=$(sed -n 's/.*"iterations": \([0-9]*\).*/\1/p' "$tmp/run.json" | head -1)
total=$(callgrind_annotate "$tmp/out" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
[ -n "$iterations" ] && [ -n "$total" ] || { echo "$0: no run matched $filter" >&2; exit 1; }
awk -v t="$total" -v i="$iterations" -v u="$units" -v f="$filter" \
    'BEGIN { printf "%s: %.0f instructions per unit (%d iterations)\n", f, t / i / u, i }'
