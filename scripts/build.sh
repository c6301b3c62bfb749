#!/usr/bin/env bash
# Configures and builds the suite (programs, tests, benchmarks) in build/
# (or in the folder given as first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)
launcher=()
# A compiler cache, where one is installed, lets several checkouts of the
# project share their compiled objects.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")} CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUV_GUI=ON -DNUV_TESTS=ON -DNUV_BENCH=ON "${launcher[@]}"
cmake --build "$build" -j "$jobs"
