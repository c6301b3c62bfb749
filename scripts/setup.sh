#!/usr/bin/env bash
# Fresh Debian machine, as root: install what is needed, build everything, and
# make a ten-year run of each program on its example files (outputs in build/runs/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bash scripts/run-examples.sh
