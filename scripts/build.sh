#!/usr/bin/env bash
# Configures and builds the suite (programs, tests, benchmarks) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUV_GUI=ON -DNUV_TESTS=ON -DNUV_BENCH=ON
cmake --build build -j "$jobs"
