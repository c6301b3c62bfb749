#!/usr/bin/env bash
# Takes the pictures of the main window, the options dialog, the parameter
# editor (and, when built, the output display's chart, the Experiments window
# and fit results) shown in the README: starts a program on its example files under a
# virtual X server and lets it save its own windows into docs/.
#   bash scripts/screenshots.sh [build-folder] [program]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prog=${2:-nuviv_r2}
exe="$build/programs/$prog"
if [ ! -x "$exe" ]; then
  echo "no $exe: build the programs first (bash scripts/build.sh)" >&2
  exit 1
fi
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (package xvfb)" >&2; exit 1; }

exe="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"
root="$PWD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Copies of the example files when there are any; otherwise the program
# creates both files itself.
cp "examples/$prog/temperate_forest.par" "examples/$prog/temperate_forest.drr" "$work/" 2>/dev/null || true

mkdir -p docs
(
  cd "$work"
  NUV_SCREENSHOT_DIR="$root/docs" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" temperate_forest.par temperate_forest.drr run.out
)
ls -l docs/main-window.png docs/options-dialog.png docs/parameter-editor.png

# The Experiments window and the fit results (nuv2005d), when the picture tool
# is built: cmake --build build --target experimentshot.
shot="$build/tools/experimentshot"
if [ -x "$shot" ]; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24" "$shot" examples docs "$work/experiments"
  ls -l docs/experiments-*.png docs/fit-*.png
else
  echo "no $shot: the Experiments window's pictures were not taken (cmake --build $build --target experimentshot)"
fi

# The output display's chart of ten years of nuv2005d's example forest, when
# the picture tool is built: cmake --build build --target chartshot.
chart="$build/tools/chartshot"
if [ -x "$chart" ] && [ -x "$build/programs/nuv2005d" ]; then
  "$build/programs/nuv2005d" run examples/nuv2005d/temperate_forest.par examples/nuv2005d/temperate_forest.drr \
    "$work/chart.out" --stop 3650 --quiet
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$chart" "$work/chart.out" docs/chart.png 0 \
    --par examples/nuv2005d/temperate_forest.par "C: Biomass" "C: Detrital"
  ls -l docs/chart.png
else
  echo "no $chart or nuv2005d: the chart's picture was not taken (cmake --build $build --target chartshot nuv2005d)"
fi
