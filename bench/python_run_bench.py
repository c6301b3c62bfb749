#!/usr/bin/python3
"""A hundred years of nuviv_r2 (drivers repeated every ten years), every day's
row into a DataFrame from Python, against the command line's end-only run of
the same simulation. Best of three of each; prints elapsed and processor times
and their ratios. The build copies it to build/bench/python_bench, which
scripts/bench-table.sh runs with the other benchmarks:

    build/bench/python_bench [--benchmark_format=json]
    /usr/bin/python3 bench/python_run_bench.py        (NUV_BUILD: another build folder)
"""

import json
import os
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# From the source tree (bench/) the build is build/ beside it, or NUV_BUILD;
# the copy in BUILD/bench/ belongs to BUILD.
here = Path(__file__).resolve().parent
in_source = (here.parent / "CMakeLists.txt").is_file()
build = Path(os.environ.get("NUV_BUILD", here.parent / "build" if in_source else here.parent))
source = Path(os.environ.get("NUV_SOURCE", here.parent if in_source else build.parent))
sys.path.insert(0, str(build / "python"))
import nuv  # noqa: E402

par = source / "examples/nuviv_r2/temperate_forest.par"
drr = source / "examples/nuviv_r2/temperate_forest.drr"


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def command_line():
    with tempfile.TemporaryDirectory() as tmp:
        c0, t0 = children_cpu(), time.perf_counter()
        subprocess.run([str(build / "programs" / "nuviv_r2"), "run", str(par), str(drr), os.path.join(tmp, "end.out"),
                        "--stop", "36500", "--repeat-drivers", "3650", "--end-only", "--quiet"], check=True)
        return time.perf_counter() - t0, children_cpu() - c0


def module():
    m = nuv.load("nuviv_r2", par=par, drivers=drr)
    c0, t0 = time.process_time(), time.perf_counter()
    df = m.run(stop=36500, repeat_drivers=3650)
    elapsed, cpu = time.perf_counter() - t0, time.process_time() - c0
    assert len(df) == 36501
    return elapsed, cpu


cli = (min(command_line()[0] for _ in range(3)), min(command_line()[1] for _ in range(3)))
py = (min(module()[0] for _ in range(3)), min(module()[1] for _ in range(3)))
ratio = (py[0] / cli[0], py[1] / cli[1])
if "--benchmark_format=json" in sys.argv[1:]:
    print(json.dumps({"benchmarks": [{"name": "BM_PythonRunOverEndOnly", "run_type": "iteration",
                                      "python/end-only": ratio[0], "python/end-only cpu": ratio[1],
                                      "command line s": cli[0], "python s": py[0]}]}))
else:
    print(f"command line, end-only:  {cli[0]:.3f} s elapsed, {cli[1]:.3f} s processor")
    print(f"Python, daily DataFrame: {py[0]:.3f} s elapsed, {py[1]:.3f} s processor")
    print(f"ratio Python / command line: {ratio[0]:.3f} elapsed, {ratio[1]:.3f} processor "
          f"(load average {os.getloadavg()[0]:.1f})")
