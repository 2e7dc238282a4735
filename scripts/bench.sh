#!/usr/bin/env bash
# Runs the benchmarks and prints one table: each measured path, its ratio
# (the smallest and the median of the runs), its aim and whether it is met.
#
#   scripts/bench.sh [--size tiny|default|large] [--runs N] [name ...]
#
# Names are the benchmarks' targets without "zarn_bench_" (list, receipts_windows,
# ...); without names every benchmark runs. Benchmarks that read a practice read
# one made by make-practice at the chosen size (default: default), kept in
# build/bench-practice/ for the next run. Builds what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

size=default
runs=3
names=()
while [ $# -gt 0 ]; do
    case "$1" in
    --size) size="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) names+=("$1"); shift ;;
    esac
done

build="${ZARN_BUILD_DIR:-build}"
# Those that print ratios, quickest first; office ones need LibreOffice. The
# contact properties and e-mails fill a server with thousands of items first
# (minutes): name them to run them.
all=(dictionary ledger pricing list matter_lists macros spend_money accrual_reports invoices time_billing
     day_book journal invoice_list_windows receipts_windows practice_reports reconciliation document_register
     verify conversion myob_post brevin_desk_import diary diary_window tasks store office documents document_pack)
[ ${#names[@]} -eq 0 ] && names=("${all[@]}")

if [ ! -f "$build/build.ninja" ]; then
    # shellcheck source=scripts/setup.sh
    source scripts/setup.sh
    zarn_configure -DZARN_BUILD_BENCH=ON >/dev/null
fi
targets=(make-practice)
for n in "${names[@]}"; do targets+=("zarn_bench_$n"); done
buildlog="$(mktemp)"
if ! cmake --build "$build" -j"${ZARN_BUILD_JOBS:-3}" --target "${targets[@]}" >"$buildlog" 2>&1; then
    grep -E "error|FAILED" "$buildlog" >&2 || tail -20 "$buildlog" >&2
    rm -f "$buildlog"
    exit 1
fi
rm -f "$buildlog"

practice="$build/bench-practice/$size.ZRN"
if [ ! -f "$practice" ]; then
    mkdir -p "$build/bench-practice"
    echo "making a $size practice in $practice ..." >&2
    "$build/bin/make-practice" --size "$size" "$practice" >&2
fi
export ZARN_BENCH_PRACTICE
ZARN_BENCH_PRACTICE="$(cd "$(dirname "$practice")" && pwd)/$(basename "$practice")"

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for n in "${names[@]}"; do
    for ((run = 1; run <= runs; run++)); do
        echo "$n: run $run of $runs" >&2
        log="$build/bench-practice/$n.$run.log"
        # From bin/, where the office benchmarks find the office library and templates.
        if ! (cd "$build/bin" && timeout "${ZARN_BENCH_TIMEOUT:-3600}" "./zarn_bench_$n") >"$log" 2>&1; then
            echo "$n: run $run failed (see $log)" >&2
        fi
        sed -n -E 's/^(.*): ratio ([0-9.eE+-]+) aim ([0-9.]+) (met|not met)$/\1\t\2\t\3/p' "$log" |
            awk -F'\t' -v b="$n" '{ print b "\t" $1 "\t" $2 "\t" $3 }' >>"$results"
    done
done

# One row a path, in the order first seen: min and median of its ratios.
awk -F'\t' '
{
    key = $1 "\t" $2
    if (!(key in count)) { order[++paths] = key; aim[key] = $4 }
    r[key, ++count[key]] = $3
}
END {
    printf "%-58s %9s %9s %6s  %s\n", "path", "min", "median", "aim", "met"
    for (p = 1; p <= paths; p++) {
        k = order[p]; n = count[k]
        for (i = 1; i <= n; i++) v[i] = r[k, i] + 0
        for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
        med = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        split(k, parts, "\t")
        printf "%-58s %9.3g %9.3g %6g  %s\n", parts[2], v[1], med, aim[k], med <= aim[k] ? "met" : "not met"
    }
}' "$results"
