"""A Latin hypercube of nuv2005d and the spread of its biomass over five years.

    PYTHONPATH=build/python /usr/bin/python3 python/examples/lhs_spread.py [FIGURE.png]

Makes 100 runs over four uncertain parameters, records the biomass carbon every
30 days, and plots the median with the 50 % and 90 % bands (default figure:
docs/python-lhs-spread.png)."""

import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
import pandas as pd

import nuv

root = Path(__file__).resolve().parents[2]
figure = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "docs" / "python-lhs-spread.png"

m = nuv.load("nuv2005d", par=root / "examples/nuv2005d/temperate_forest.par",
             drivers=root / "examples/nuv2005d/temperate_forest.drr")
ranges = pd.DataFrame({
    "parameter": ["ggc", "Active tissue loss rate", "Bamax", "qmin"],
    "low": [0.3, 0.001, 400, 25],
    "high": [0.6, 0.01, 800, 45],
    "scale": ["linear", "log", "linear", "linear"],
})
d = nuv.design("lhs", ranges, n=100, seed=1, model=m)
times = np.arange(30, 1826, 30)
s = m.batch(d, at=times, columns=["Bc"], stop=1825)
ok = s[s["status"] == "ok"]
biomass = ok[[f"Bc@{t}" for t in times]].to_numpy()   # one row per run, one column per time
q = np.percentile(biomass, [5, 25, 50, 75, 95], axis=0)

unit = m.states.loc["Bc", "units"]
fig, ax = plt.subplots(figsize=(8, 4.5), dpi=100)
ax.fill_between(times, q[0], q[4], color="tab:green", alpha=0.2, label="5–95 %")
ax.fill_between(times, q[1], q[3], color="tab:green", alpha=0.4, label="25–75 %")
ax.plot(times, q[2], color="darkgreen", label="median")
ax.set_xlabel("Time (days)")
ax.set_ylabel(f"Biomass C ({unit})")
ax.set_title(f"nuv2005d: biomass over a Latin hypercube of {len(d)} runs ({len(ok)} ok)")
ax.legend(loc="upper left")
fig.tight_layout()
fig.savefig(figure)
print(f"wrote {figure}")
