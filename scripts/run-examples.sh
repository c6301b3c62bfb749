#!/usr/bin/env bash
# One headless run of every built program on its example files.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/runs
run() {  # program par drr [options]
  local prog=$1 par=$2 drr=$3; shift 3
  if [ -x "build/programs/$prog" ] && [ -f "$par" ] && [ -f "$drr" ]; then
    echo "== $prog"
    "build/programs/$prog" run "$par" "$drr" "build/runs/$prog.out" --quiet "$@"
    echo "   wrote build/runs/$prog.out ($(wc -l < "build/runs/$prog.out") lines)"
  fi
}
run nuviv_r2 examples/nuviv_r2/temperate_forest.par examples/nuviv_r2/temperate_forest.drr --start 1 --stop 3650
run nuviv_r1 examples/nuviv_r1/temperate_forest.par examples/nuviv_r1/temperate_forest.drr --start 1 --stop 3650
run nuv2005d examples/nuv2005d/temperate_forest.par examples/nuv2005d/temperate_forest.drr --start 1 --stop 3650
run nuvspecies examples/nuvspecies/species3.par examples/nuvspecies/species.drr --species 3 --start 0 --stop 500 --seed 7
