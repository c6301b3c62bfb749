#!/usr/bin/env bash
# A small nuv2005d design run as a 4-task Slurm job array on a single-node
# cluster started for the test, gathered, and compared number for number with
# the same batch run locally. The cluster is stopped on every way out.
#   slurm_array_test.sh PROGRAM SOURCE_DIR
# Exit 77 (skipped) when Slurm or munge is not installed.
set -euo pipefail
prog=$1
src=$2
ex="$src/examples/nuv2005d"
work=$(mktemp -d /tmp/nuv_slurm_test.XXXXXX)
cluster="$work/cluster"

cleanup() {
  bash "$src/scripts/slurm-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/ranges.csv" <<'CSV'
parameter,low,high,scale
Bamax,400,800
qmin,25,45
Allometric parameter,0.05,0.2,log
CSV
"$prog" design --method lhs --ranges "$work/ranges.csv" --n 8 --seed 3 --out "$work/design.csv"
run_options=(--stop 60 --seed 1 --quiet --columns "Bc,Bn" --at 30,60)
"$prog" batch "$work/design.csv" "$ex/temperate_forest.par" "$ex/temperate_forest.drr" "$work/local" \
  "${run_options[@]}" --jobs 2

status=0
bash "$src/scripts/slurm-cluster.sh" start "$cluster" >"$work/start.txt" || status=$?
if [ "$status" = 77 ]; then exit 77; fi
if [ "$status" != 0 ]; then
  echo "the cluster did not start" >&2
  exit 1
fi
export SLURM_CONF="$cluster/slurm.conf"

# The job array's folder has a blank, a quote and a '%' in its name: sbatch
# must read the script's paths whole, and the logs must land in that folder.
array="$work/array 'q' 50%"
"$prog" batch "$work/design.csv" "$ex/temperate_forest.par" "$ex/temperate_forest.drr" "$array" \
  "${run_options[@]}" --slurm --tasks 4 >/dev/null
sbatch --test-only "$array/batch.sbatch"
out=$("$prog" batch "$work/design.csv" "$ex/temperate_forest.par" "$ex/temperate_forest.drr" "$array" \
  "${run_options[@]}" --slurm --tasks 4 --submit)
echo "$out"
job=$(sed -n 's/^Submitted job \([0-9]*\)\..*/\1/p' <<<"$out")
[ -n "$job" ] || { echo "no job id in: $out" >&2; exit 1; }

# Bounded wait for every task of the array to leave the queue.
for _ in $(seq 600); do
  [ -z "$(squeue -h -j "$job" -o %i 2>/dev/null)" ] && break
  sleep 0.1
done
if [ -n "$(squeue -h -j "$job" -o %i 2>/dev/null)" ]; then
  echo "the job array did not finish in 60 s" >&2
  squeue -t all >&2 || true
  exit 1
fi

"$prog" gather "$array"
if ! cmp "$work/local/summary.csv" "$array/summary.csv"; then
  diff "$work/local/summary.csv" "$array/summary.csv" >&2 || true
  cat "$array/parts/"slurm-*.log >&2 || true
  exit 1
fi
logs=$(find "$array/parts" -name "slurm-${job}_*.log" | wc -l)
if [ "$logs" != 4 ]; then
  echo "expected the 4 tasks' logs in $array/parts, found $logs" >&2
  ls -la "$array/parts" >&2
  exit 1
fi
echo "the job array's summary equals the local batch's: $(($(wc -l <"$work/local/summary.csv") - 1)) runs"
