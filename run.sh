#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zarn_install "${RUN_PACKAGES[@]}" "${BUILD_PACKAGES[@]}"
zarn_configure -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF
cmake --build build --target zarn

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    zarn_install xvfb xauth
    echo "No display found: running Zarn under xvfb-run."
    exec xvfb-run -a build/bin/zarn "$@"
fi
exec build/bin/zarn "$@"
