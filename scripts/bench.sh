#!/usr/bin/env bash
# Runs the benchmarks and prints one table: each measured path, its ratio
# (the smallest and the median of the runs), its aim and whether it is met.
#
#   scripts/bench.sh [--size tiny|default|large] [--runs N] [name ...]
#
# Names are the benchmarks' targets without "zarn_bench_" (list, receipts_windows,
# ...); without names every benchmark runs, those that start a calendar or mail
# server on loopback included. Benchmarks that read a practice read one made by
# make-practice at the chosen size (default: default), kept in
# build/bench-practice/; those that make their own data scale it to that size.
# Builds what is missing first. Exits non-zero, naming them, when a run failed
# (its exit status, a ratio the benchmark refused as work not done, a ratio
# that is no finite positive number, or no ratio printed) or a path missed
# its aim.
set -euo pipefail
cd "$(dirname "$0")/.."

size=default
runs=3
names=()
while [ $# -gt 0 ]; do
    case "$1" in
    --size) size="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) names+=("$1"); shift ;;
    esac
done

build="${ZARN_BUILD_DIR:-build}"
# Those that print ratios, quickest first; office ones need LibreOffice, the
# synchronisation, contact and e-mail ones start Radicale or Dovecot on
# loopback and fill them first (minutes at the default size).
all=(dictionary ledger pricing list matter_lists list_windows macros spend_money accrual_reports invoices time_billing
     day_book journal invoice_list_windows receipts_windows practice_reports reconciliation document_register
     verify conversion myob_post brevin_desk_import diary diary_window tasks office documents document_pack
     store matter_sync record_sync appointment_sync first_publish emails contact_properties)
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
export ZARN_BENCH_PRACTICE ZARN_BENCH_SIZE="$size"
ZARN_BENCH_PRACTICE="$(cd "$(dirname "$practice")" && pwd)/$(basename "$practice")"

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
failed=()
for n in "${names[@]}"; do
    for ((run = 1; run <= runs; run++)); do
        echo "$n: run $run of $runs" >&2
        log="$build/bench-practice/$n.$run.log"
        # From bin/, where the office benchmarks find the office library and templates.
        status=0
        (cd "$build/bin" && timeout "${ZARN_BENCH_TIMEOUT:-3600}" "./zarn_bench_$n") >"$log" 2>&1 || status=$?
        ratios="$(sed -n -E 's/^(.*): ratio ([^ ]+) aim ([0-9.]+) (met|not met)$/\1\t\2\t\3/p' "$log")"
        # A benchmark refuses a ratio of work not done ("PATH: refused, why");
        # a ratio that is no finite positive number (nan, inf, 0) fails too.
        refused="$(sed -n -E 's/^(.*: refused, .*)$/\1/p' "$log" | paste -sd';' - | sed 's/;/; /g')"
        bad="$(printf '%s\n' "$ratios" | awk -F'\t' 'NF && !($2 ~ /^[0-9]*[.]?[0-9]+([eE][-+]?[0-9]+)?$/ && $2 + 0 > 0) {
            printf "%s%s: ratio %s", sep, $1, $2; sep = "; " }')"
        # A run that failed, or printed no ratio, counts none of its ratios:
        # what it printed before failing may be of less work.
        if [ "$status" -ne 0 ] || [ -z "$ratios" ] || [ -n "$bad" ]; then
            why="exit status $status"
            [ -n "$refused" ] && why="$why: $refused"
            [ "$status" -eq 124 ] && why="timed out"
            [ "$status" -eq 0 ] && why="no ratio printed"
            [ "$status" -eq 0 ] && [ -n "$bad" ] && why="no finite positive ratio: $bad"
            echo "$n: run $run failed, $why (see $log)" >&2
            failed+=("$n run $run ($why, see $log)")
            printf '%s\t%s\t%s\t%s\n' "$n" "$n: run failed" "failed" "0" >>"$results"
            continue
        fi
        printf '%s\n' "$ratios" | awk -F'\t' -v b="$n" '{ print b "\t" $1 "\t" $2 "\t" $3 }' >>"$results"
    done
done

# One row a path, in the order first seen: min and median of its ratios; a
# path missing its aim is named again at the end.
missed="$(mktemp)"
trap 'rm -f "$results" "$missed"' EXIT
awk -F'\t' -v missed="$missed" '
{
    key = $1 "\t" $2
    if (!(key in count)) { order[++paths] = key; aim[key] = $4 }
    if ($3 == "failed") { failures[key]++; count[key] += 0; next }
    r[key, ++count[key]] = $3
}
END {
    printf "%-58s %9s %9s %6s  %s\n", "path", "min", "median", "aim", "met"
    for (p = 1; p <= paths; p++) {
        k = order[p]; n = count[k]
        split(k, parts, "\t")
        if (n == 0) {
            printf "%-58s %9s %9s %6s  %s\n", parts[2], "-", "-", "-", "FAILED (" failures[k] " runs)"
            continue
        }
        for (i = 1; i <= n; i++) v[i] = r[k, i] + 0
        for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
        med = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        met = med <= aim[k]
        printf "%-58s %9.3g %9.3g %6g  %s\n", parts[2], v[1], med, aim[k], met ? "met" : "not met"
        if (!met) printf "%s: median %.3g, aim %g\n", parts[2], med, aim[k] >>missed
    }
}' "$results"

status=0
if [ ${#failed[@]} -gt 0 ]; then
    echo >&2
    echo "failed runs:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    status=1
fi
if [ -s "$missed" ]; then
    echo >&2
    echo "aims missed:" >&2
    sed 's/^/  /' "$missed" >&2
    status=1
fi
exit "$status"
