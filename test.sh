#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#
#   ./test.sh [CTEST ARGS]              the Release build in build/, as CI runs it
#   ./test.sh --sanitize [CTEST ARGS]   a build of its own in build-sanitize/ with the
#                                       address and undefined-behaviour sanitizers
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zarn_install "${RUN_PACKAGES[@]}" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# The store tests start their own calendar and mail servers on loopback; the
# packaged system services stay off.
if [ -d /run/systemd/system ]; then
    systemctl disable --now radicale dovecot >/dev/null 2>&1 || true
fi

if [ "${1:-}" = "--sanitize" ]; then
    shift
    # Its own folder, so the Release build stays as it is. No benchmarks.
    # Set before the build: build steps (the templates, the example practice)
    # run instrumented tools of our own.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1:halt_on_error=1:print_stacktrace=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
    # -O1 with line tables only, as the sanitizers advise: their reports still
    # name file and line, and the build costs far less than -O2 with full
    # debugging information.
    ZARN_BUILD_DIR=build-sanitize zarn_configure -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DZARN_SANITIZE=ON \
        -DZARN_BUILD_TESTS=ON -DZARN_BUILD_BENCH=OFF
    cmake --build build-sanitize -j"${ZARN_JOBS:-$(nproc)}"
    cd build-sanitize
    # The office tests load LibreOffice's own libraries into the process; they
    # are not built with the sanitizers and report their own faults, not ours.
    # Every test has a time limit of its own; --timeout is the fallback for any
    # that has none, so the run always ends with ctest's summary.
    ctest -j"${ZARN_JOBS:-$(nproc)}" --output-on-failure --timeout 1500 -E '_office$' "$@"
    exit
fi

zarn_configure -DZARN_BUILD_TESTS=ON -DZARN_BUILD_BENCH=ON
cmake --build build
cd build
ctest -j"$(nproc)" --output-on-failure "$@"
