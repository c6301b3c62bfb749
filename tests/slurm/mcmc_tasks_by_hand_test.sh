#!/usr/bin/env bash
# The job array of a Bayesian calibration's chains, run by hand without Slurm:
# its script is run once per task with SLURM_ARRAY_TASK_ID set, in a folder
# whose name holds a blank, a quote, a '$' and a '%'. The task that ends last
# merges the parts; the merged sample holds every chain's draws; the job
# array written again with more draws goes on from the parts, and the merged
# sample goes on with --resume.
#   mcmc_tasks_by_hand_test.sh PROGRAM SOURCE_DIR
set -euo pipefail
prog=$1
src=$2
ex="$src/examples/nuv2005d"
work=$(mktemp -d /tmp/nuv_mcmc_tasks.XXXXXX)
trap 'rm -rf "$work"' EXIT
dir="$work/it's a \$(touch PWNED) 50% run"
mkdir -p "$dir"

fit=("$prog" fit "$ex/temperate_forest.par" "$ex/temperate_forest.drr" --stop 730
     --free ggc:0.2:1 --free ma:0.001:0.01 --observed "$src/examples/fit/nuv2005d_biomass.csv"
     --method mcmc --chains 4 --burn-in 20 --seed 9
     --samples "$dir/draws.csv" --out "$dir/posterior.par")
"${fit[@]}" --draws 30 --slurm --tasks 2 --sbatch "--time=00:10:00" >"$work/wrote.txt"
grep -q "a job array of 2 tasks" "$work/wrote.txt"
script="$dir/draws.sbatch"
grep -q '^#SBATCH --array=0-1$' "$script"
grep -q '^#SBATCH "--time=00:10:00"$' "$script"

for task in 1 0; do
  status=0
  (cd "$work" && SLURM_ARRAY_TASK_ID=$task sh "$script") >"$work/task$task.txt" 2>&1 || status=$?
  # The merging task ends 0 or, with chains this short, 3 (not converged).
  if [ "$status" != 0 ] && [ "$status" != 3 ]; then
    cat "$work/task$task.txt" >&2
    echo "task $task ended with status $status" >&2
    exit 1
  fi
  if [ $task = 1 ] && [ -e "$dir/draws.csv" ]; then
    echo "the first task to end merged the parts before the second had run" >&2
    exit 1
  fi
done
test ! -e "$work/PWNED"
test -f "$dir/posterior.par"
# 4 chains of 30 kept draws under one header.
test "$(wc -l <"$dir/draws.csv")" = 121
test "$(cut -d, -f1 "$dir/draws.csv" | sort -u | tr '\n' ' ')" = "1 2 3 4 chain "

# The job array written again with more draws: each task goes on from its part.
"${fit[@]}" --draws 40 --slurm --tasks 2 >/dev/null
for task in 0 1; do
  status=0
  (cd "$work" && SLURM_ARRAY_TASK_ID=$task sh "$script") >"$work/again$task.txt" 2>&1 || status=$?
  if [ "$status" != 0 ] && [ "$status" != 3 ]; then
    cat "$work/again$task.txt" >&2
    exit 1
  fi
done
test "$(wc -l <"$dir/draws.csv")" = 161

# The merged chains go on here, each group with its own stream.
status=0
"${fit[@]}" --resume --draws 10 --quiet >"$work/resumed.txt" 2>&1 || status=$?
if [ "$status" != 0 ] && [ "$status" != 3 ]; then
  cat "$work/resumed.txt" >&2
  exit 1
fi
test "$(wc -l <"$dir/draws.csv")" = 201
echo "ok"
