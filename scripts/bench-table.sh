#!/usr/bin/env bash
# Runs the benchmark programs and prints the README's benchmark table (Markdown)
# with the machine it ran on. Run it on an idle machine after
#   cmake --build build --target benchmarks
# Usage: bash scripts/bench-table.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
sync  # the files written before are on disk, not written back during the benchmarks
load=$(cut -d' ' -f1-3 /proc/loadavg)  # before the benchmarks load the machine themselves
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  "$b" --benchmark_format=json >"$out/$(basename "$b").json" 2>/dev/null || echo "$(basename "$b") failed" >&2
done
cpu=$(LC_ALL=C lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
/usr/bin/python3 - "$out" "$(nproc)" "${cpu:-unknown processor}" "$load" <<'PY'
import json, os, sys, datetime
folder, cores, cpu, load = sys.argv[1:5]
runs = {}
for name in sorted(os.listdir(folder)):
    try:
        data = json.load(open(os.path.join(folder, name)))
    except ValueError:
        continue
    for b in data.get("benchmarks", []):
        runs[(name[:-5], b["name"])] = b

def get(bench, case, counter):
    b = runs.get((bench, case))
    return None if b is None else b.get(counter)

# (what is measured, benchmark, case, counter, how it is shown, target)
rows = [
    ("nuv2005d, 100 years end-only: bare model evaluations / run (CPU)", "nuv2005d_bench", "BM_Nuv2005dHundredYears/0/iterations:3", "model share", "{:.2f}", ">= 0.91"),
    ("nuviv_r2, 100 years end-only: bare model evaluations / run (CPU)", "nuviv_bench", "BM_NuvivHundredYears/0/iterations:2", "model share", "{:.2f}", ">= 0.95"),
    ("nuv2005d, 100 years: daily rows / end-only (elapsed)", "nuv2005d_bench", "BM_Nuv2005dDailyOverEndOnly/iterations:3", "daily/end-only", "{:.2f}", ""),
    ("nuv2005d, 100 years: daily rows / end-only (CPU, all threads)", "nuv2005d_bench", "BM_Nuv2005dDailyOverEndOnly/iterations:3", "daily/end-only cpu", "{:.2f}", "<= 1.35"),
    ("nuviv_r2, 100 years: daily rows / end-only (elapsed)", "nuviv_bench", "BM_NuvivDailyOverEndOnly/iterations:4", "daily/end-only", "{:.2f}", ""),
    ("nuviv_r2, 100 years: daily rows / end-only (CPU, all threads)", "nuviv_bench", "BM_NuvivDailyOverEndOnly/iterations:4", "daily/end-only cpu", "{:.2f}", "<= 1.05"),
    ("test model, 100 years daily rows: run / bare evaluations (CPU)", "core_bench", "BM_RunOverhead/36500", "overhead", "{:.1f}", ""),
    ("output field formatting, mixed values", "core_bench", "BM_FormatE", "bytes_per_second", "{:.2e} B/s", ">= 2e9 B/s"),
    ("batch of one-year nuv2005d runs, 1 worker: runs per second", "batch_bench", "BM_Batch/1/min_time:3.000/real_time", "runs_per_s", "{:.0f}", ""),
    ("batch of one-year nuv2005d runs, 2 workers: runs per second", "batch_bench", "BM_Batch/2/min_time:3.000/real_time", "runs_per_s", "{:.0f}", ""),
    ("batch, 1 worker: time / the same model-years in one run", "batch_bench", "BM_Batch/1/min_time:3.000/real_time", "over arithmetic", "{:.2f}", "<= 1.25"),
    ("batch, 2 workers: time / the same model-years in one run", "batch_bench", "BM_Batch/2/min_time:3.000/real_time", "over arithmetic", "{:.2f}", "<= 1.25"),
    ("fit: runs per second of the search", "fit_bench", "BM_FitRunsPerSecond/iterations:2/real_time", "runs_per_s", "{:.0f}", ""),
    ("fit's Jacobian runs, 1 thread: runs per second", "fit_bench", "BM_JacobianRuns/1/min_time:2.000/real_time", "runs_per_s", "{:.0f}", ""),
    ("fit's Jacobian runs, 2 threads: runs per second", "fit_bench", "BM_JacobianRuns/2/min_time:2.000/real_time", "runs_per_s", "{:.0f}", ""),
    ("nuviv_r2, 100 years: Python DataFrame of daily rows / command line end-only (elapsed)", "python_bench", "BM_PythonRunOverEndOnly", "python/end-only", "{:.2f}", "<= 1.10"),
    ("nuviv_r2, 100 years: daily rows to NetCDF / end-only (elapsed)", "formats_bench", "BM_NetCdfDailyOverEndOnly/iterations:2", "daily nc/end-only", "{:.2f}", ""),
    ("nuviv_r2, 100 years: daily rows to NetCDF / end-only (CPU)", "formats_bench", "BM_NetCdfDailyOverEndOnly/iterations:2", "daily nc/end-only cpu", "{:.2f}", ""),
    ("loading 248 MB of nuviv_r2 output into the display (s)", "display_bench", "BM_LoadCentury/real_time", "load_s", "{:.2f}", "<= 0.4"),
]
print("Measured %s on %s cores (%s), load average %s before the run." % (
    datetime.date.today().isoformat(), cores, cpu, load))
print()
print("| figure | measured | benchmark |")
print("|---|---|---|")
for what, bench, case, counter, fmt, target in rows:
    v = get(bench, case, counter)
    shown = "not measured" if v is None else fmt.format(v)
    print("| %s | %s | `%s` |" % (what, shown, bench))
PY
