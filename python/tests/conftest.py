"""Shared fixtures: the example files, the built programs, and a command-line
run whose output the module's results are compared with."""

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

SOURCE = Path(os.environ.get("NUV_SOURCE", Path(__file__).resolve().parents[2]))
PROGRAMS = Path(os.environ.get("NUV_PROGRAMS", SOURCE / "build" / "programs"))
EXAMPLES = SOURCE / "examples"

# program -> (parameter file, driver file, load arguments)
FILES = {
    "nuviv_r2": ("nuviv_r2/temperate_forest.par", "nuviv_r2/temperate_forest.drr", {}),
    "nuviv_r1": ("nuviv_r1/temperate_forest.par", "nuviv_r1/temperate_forest.drr", {}),
    "nuv2005d": ("nuv2005d/temperate_forest.par", "nuv2005d/temperate_forest.drr", {}),
    "nuvspecies": ("nuvspecies/species3.par", "nuvspecies/species.drr", {"species": 3}),
}


def example(name):
    return str(EXAMPLES / name)


def load(program):
    import nuv

    par, drr, extra = FILES[program]
    return nuv.load(program, par=example(par), drivers=example(drr), **extra)


def cli(program, *args, check=True):
    """Runs a program's subcommand; returns the finished process."""
    p = subprocess.run([str(PROGRAMS / program), *map(str, args)], capture_output=True, text=True)
    if check and p.returncode != 0:
        raise AssertionError(f"{program} {' '.join(map(str, args))}: status {p.returncode}\n{p.stderr}")
    return p


def read_out(path):
    """An output file's numbers: one row per output time (after the two header lines)."""
    return np.loadtxt(path, skiprows=2, ndmin=2)


@pytest.fixture(scope="session")
def programs():
    if not (PROGRAMS / "nuv2005d").exists():
        pytest.fail(f"the programs are not built in {PROGRAMS}")
    return PROGRAMS
