#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of its own (build-sanitize/, or the folder given as first argument)
# and runs every test there. The first report of either sanitizer ends the
# program that made it, so its test fails with the report in its output.
# It takes long: every file is compiled anew, and the tests run several times
# slower than in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
jobs=$(nproc 2>/dev/null || echo 2)
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")} CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1 keeps the build and the tests bearable and the reports' stacks readable.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
  -DNUV_GUI=ON -DNUV_TESTS=ON -DNUV_BENCH=OFF "${launcher[@]}"
cmake --build "$build" -j "$jobs"

# halt_on_error: the first report ends the program. Leaks are not looked for:
# the toolkit and its font and display libraries keep caches to the end of the
# process that LeakSanitizer would report as leaks of every window test.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1800 -E '^python_'
# The Python module is loaded by an interpreter built without the sanitizers:
# their run-time libraries must come first in the process.
asan=$(${CXX:-c++} -print-file-name=libasan.so)
ubsan=$(${CXX:-c++} -print-file-name=libubsan.so)
LD_PRELOAD="$asan $ubsan" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1800 -R '^python_'
