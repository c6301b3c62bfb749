"""A hundred years of nuviv_r2 (drivers repeated every ten years) into a
DataFrame from Python, against the command line's end-only run of the same
simulation. Run by hand after the build:

    PYTHONPATH=build/python /usr/bin/python3 bench/python_run_bench.py [build/programs]

Prints the elapsed and processor times of each (best of three) and their ratio."""

import os
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import nuv

root = Path(__file__).resolve().parents[1]
programs = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build" / "programs"
par = root / "examples/nuviv_r2/temperate_forest.par"
drr = root / "examples/nuviv_r2/temperate_forest.drr"
options = {"stop": 36500, "repeat_drivers": 3650}


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def command_line():
    with tempfile.TemporaryDirectory() as tmp:
        c0, t0 = children_cpu(), time.perf_counter()
        subprocess.run([str(programs / "nuviv_r2"), "run", str(par), str(drr), os.path.join(tmp, "end.out"),
                        "--stop", "36500", "--repeat-drivers", "3650", "--end-only", "--quiet"], check=True)
        return time.perf_counter() - t0, children_cpu() - c0


def module():
    m = nuv.load("nuviv_r2", par=par, drivers=drr)
    c0, t0 = time.process_time(), time.perf_counter()
    df = m.run(**options)
    elapsed, cpu = time.perf_counter() - t0, time.process_time() - c0
    assert len(df) == 36501
    return elapsed, cpu


cli = min(command_line() for _ in range(3))
py = min(module() for _ in range(3))
print(f"command line, end-only:   {cli[0]:.3f} s elapsed, {cli[1]:.3f} s processor")
print(f"Python, every day rows:   {py[0]:.3f} s elapsed, {py[1]:.3f} s processor")
print(f"ratio Python / command line: {py[0] / cli[0]:.3f} elapsed, {py[1] / cli[1]:.3f} processor "
      f"(load average {os.getloadavg()[0]:.1f})")
