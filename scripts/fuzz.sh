#!/usr/bin/env bash
# Builds the fuzz targets (clang-14, libFuzzer, address and undefined-behaviour
# sanitizers) into their own folder and runs them.
#
#   scripts/fuzz.sh NAME [SECONDS]   fuzz one target (default 300 s)
#   scripts/fuzz.sh --runs N NAME    fuzz one target for N inputs
#   scripts/fuzz.sh                  fuzz each target for 30 s
#   scripts/fuzz.sh --replay         run every instrumented target over its corpus once
#   scripts/fuzz.sh --build          build every target, run none
#   scripts/fuzz.sh --list           the targets
#
# Targets: fuzz/NAME.cpp, its sources in fuzz/Targets.cmake; seeds in fuzz/corpus/NAME/, tokens in fuzz/NAME.dict.
# New inputs go to $ZARN_FUZZ_BUILD/corpus/NAME/ (default build-fuzz/), a
# failing input to $ZARN_FUZZ_BUILD/artifacts/. An input that found a fault
# belongs in fuzz/corpus/NAME/ once it is fixed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${ZARN_FUZZ_BUILD:-$root/build-fuzz}"
targets=()
for f in "$root"/fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done

build() {
    # shellcheck source=setup.sh
    source "$root/scripts/setup.sh"
    zarn_install "${FUZZ_PACKAGES[@]}"
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    [ -f "$out/CMakeCache.txt" ] || cmake -S "$root/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    cmake --build "$out" -j"${ZARN_FUZZ_JOBS:-4}" --target "${@/#/fuzz_}"
}

# One input over 1 s is a hang (ZARN_FUZZ_TIMEOUT on a loaded machine: the
# final stats give the slowest); a leak, sanitizer report or failed property a crash.
timeout="${ZARN_FUZZ_TIMEOUT:-1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

fuzz() {
    local name=$1
    shift
    mkdir -p "$out/corpus/$name" "$out/artifacts"
    local dict=()
    [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
    "$out/bin/fuzz_$name" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$out/artifacts/$name-" "$@" "$out/corpus/$name" "$root/fuzz/corpus/$name"
}

replay() {
    local name=$1
    local files=("$root/fuzz/corpus/$name"/*)
    [ -e "${files[0]}" ] || { echo "fuzz.sh: no corpus for $name" >&2; return 1; }
    "$out/bin/fuzz_$name" -timeout="$timeout" -rss_limit_mb=2048 "${files[@]}" >"$out/replay-$name.log" 2>&1 \
        || { cat "$out/replay-$name.log" >&2; echo "fuzz.sh: $name failed on its corpus" >&2; return 1; }
    echo "$name: ${#files[@]} inputs clean"
}

case "${1:-}" in
--list)
    printf '%s\n' "${targets[@]}" ;;
--build)
    build "${targets[@]}" ;;
--replay)
    build "${targets[@]}"
    failed=0
    for t in "${targets[@]}"; do replay "$t" || failed=1; done
    exit $failed ;;
--runs)
    [ $# -eq 3 ] || { echo "usage: fuzz.sh --runs N NAME" >&2; exit 2; }
    build "$3"
    fuzz "$3" -runs="$2" ;;
"")
    build "${targets[@]}"
    for t in "${targets[@]}"; do fuzz "$t" -max_total_time=30; done ;;
*)
    [ -f "$root/fuzz/$1.cpp" ] || { echo "fuzz.sh: no target $1 (scripts/fuzz.sh --list)" >&2; exit 2; }
    build "$1"
    fuzz "$1" -max_total_time="${2:-300}" ;;
esac
