#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zarn_install "${RUN_PACKAGES[@]}" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
zarn_configure -DZARN_BUILD_TESTS=ON -DZARN_BUILD_BENCH=ON
cmake --build build
# The fuzz targets build with all cores here, so their corpus replay under
# ctest only runs them.
if command -v clang++-14 >/dev/null 2>&1; then
    ZARN_FUZZ_BUILD="$PWD/build/fuzz" ZARN_FUZZ_JOBS="$(nproc)" scripts/fuzz.sh --build
fi
cd build
ctest -j"$(nproc)" --output-on-failure "$@"
