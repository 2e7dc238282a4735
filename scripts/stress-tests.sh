#!/usr/bin/env bash
# Runs the test suite of a build N times in a row, each with ctest's full
# parallelism while busy loops load the cores beside it, and prints each
# failure with its test and output, then which tests failed in which run.
# Exits non-zero when any run failed.
#
#   scripts/stress-tests.sh [N] [CTEST ARGS]
#
# N runs (default 5) of the tests in $ZARN_BUILD_DIR (default build/, built
# already, as ./test.sh leaves it); $ZARN_STRESS_LOAD busy loops (default one a
# core, 0 for none), started here and ended on exit or Ctrl-C. Extra arguments
# go to ctest: scripts/stress-tests.sh 3 -R Diary
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
case "${1:-}" in
-h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
"" | -*) ;;
*)
    [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "stress-tests.sh: N is a number of runs, not \"$1\"" >&2; exit 2; }
    runs=$1
    shift ;;
esac

build="${ZARN_BUILD_DIR:-build}"
load="${ZARN_STRESS_LOAD:-$(nproc)}"
[[ "$load" =~ ^[0-9]+$ ]] || { echo "stress-tests.sh: ZARN_STRESS_LOAD is a number, not \"$load\"" >&2; exit 2; }
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "stress-tests.sh: no tests in $build/ (build them first: ./test.sh)" >&2
    exit 2
fi

logs="$(mktemp -d)"
loaders=()
# shellcheck disable=SC2317 # run by the trap
finish() {
    for pid in "${loaders[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$logs"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each busy loop also ends by itself once this script is gone, however it ended.
for ((i = 0; i < load; i++)); do
    while kill -0 $$ 2>/dev/null; do :; done &
    loaders+=($!)
done

failed=0
summary=()
for ((run = 1; run <= runs; run++)); do
    echo "stress-tests.sh: run $run of $runs, ctest -j$(nproc) beside $load busy loops" >&2
    log="$logs/run$run.log"
    if (cd "$build" && ctest -j"$(nproc)" --output-on-failure --no-tests=error "$@") 2>&1 | tee "$log"; then
        summary+=("run $run: passed")
        continue
    fi
    failed=1
    # ctest ends with "The following tests FAILED:" and one "N - name (why)" a line.
    summary+=("run $run: failed")
    while IFS= read -r name; do
        summary+=("  $name")
    done < <(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -n -E 's/^[[:space:]]+[0-9]+ - //p')
done

echo
echo "stress-tests.sh: $runs runs of $build/ beside $load busy loops"
printf '  %s\n' "${summary[@]}"
exit $failed
