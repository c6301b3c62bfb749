#!/usr/bin/env python3
"""Makes the observation files of the fitting examples: runs the example forest
of a program with a few parameter values changed, samples the run every 30 days
and adds 1 % noise (fixed seed), so that the fit has known answers.

    python3 examples/fit/make_observations.py build/programs

writes examples/fit/nuv2005d_biomass.csv (CSV of biomass C and N) and
examples/fit/nuviv_r2_observed.drr (the nuviv_r2 driver file with biomass C in
"Observed TS1", 0 on days without an observation)."""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.dirname(HERE)


def changed_par(src, dst, values):
    """Copies a parameter file with the values of the named parameters replaced."""
    with open(src) as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        name = line[:25].strip()
        if name in values:
            lines[i] = line[:26] + ("%-25.14E" % values[name]) + line[51:]
    with open(dst, "w") as f:
        f.write("\n".join(lines))


def run(program, par, drr, stop, columns):
    """Runs the program and returns {time: [values of the columns]}."""
    out = tempfile.mktemp(suffix=".out")
    subprocess.run([program, "run", par, drr, out, "--stop", str(stop), "--quiet"], check=True)
    with open(out) as f:
        lines = f.read().split("\n")
    os.remove(out)
    width = 26
    header = [lines[0][k:k + width].strip() for k in range(0, len(lines[0]), width)]
    index = [header.index(c) for c in columns]
    rows = {}
    for line in lines[2:]:
        if line.strip():
            fields = line.split()
            rows[float(fields[0])] = [float(fields[i]) for i in index]
    return rows


def main():
    bindir = sys.argv[1] if len(sys.argv) > 1 else "build/programs"
    rnd = random.Random(20261215)
    tmp = tempfile.mkdtemp()

    # nuv2005d: two years, the canopy quantum yield and the loss rate of active tissue changed.
    par = os.path.join(tmp, "nuv2005d.par")
    changed_par(os.path.join(EXAMPLES, "nuv2005d/temperate_forest.par"), par,
                {"Canopy quantum yield": 0.5, "Active tissue loss rate": 0.0025})
    cols = ["C: Biomass", "N: Biomass"]
    rows = run(os.path.join(bindir, "nuv2005d"), par,
               os.path.join(EXAMPLES, "nuv2005d/temperate_forest.drr"), 730, cols)
    with open(os.path.join(HERE, "nuv2005d_biomass.csv"), "w") as f:
        f.write("time," + ",".join(cols) + "\n")
        for t in range(30, 721, 30):
            v = rows[float(t)]
            f.write("%d,%s\n" % (t, ",".join("%.6g" % (x * (1 + 0.01 * rnd.gauss(0, 1))) for x in v)))

    # nuviv_r2: one year, the CO2 and light constants of photosynthesis changed;
    # biomass C goes into "Observed TS1" (driver 13) every 30 days.
    par = os.path.join(tmp, "nuviv_r2.par")
    changed_par(os.path.join(EXAMPLES, "nuviv_r2/temperate_forest.par"), par,
                {"Ps CO2 rate constant": 0.6, "Ps light constant": 0.25})
    drr = os.path.join(EXAMPLES, "nuviv_r2/temperate_forest.drr")
    rows = run(os.path.join(bindir, "nuviv_r2"), par, drr, 365, ["biomass C"])
    with open(drr) as f:
        lines = f.read().split("\n")
    out = lines[:2]
    for line in lines[2:]:
        if not line.strip():
            continue
        fields = [x.strip() for x in line.split(",")]
        t = float(fields[0])
        if t > 365:
            break
        fields[13] = "%.6g" % (rows[t][0] * (1 + 0.01 * rnd.gauss(0, 1))) if t % 30 == 0 else "0"
        out.append(", ".join(fields))
    with open(os.path.join(HERE, "nuviv_r2_observed.drr"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
