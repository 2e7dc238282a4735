#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zarn_install "${RUN_PACKAGES[@]}" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
zarn_configure -DZARN_BUILD_TESTS=ON -DZARN_BUILD_BENCH=ON
cmake --build build
cd build
ctest -j"$(nproc)" --output-on-failure "$@"
