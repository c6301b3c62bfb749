#!/usr/bin/env python3
"""A design and its record read with pandas (and R, where installed) with no
options: the table has one header line and no comment, the record is a CSV of
its own. Exit 77 (skipped) where pandas is missing."""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import pandas
except ImportError:
    print("pandas is not installed: skipped")
    sys.exit(77)

program = sys.argv[1]
with tempfile.TemporaryDirectory() as work:
    ranges = os.path.join(work, "ranges.csv")
    with open(ranges, "w") as f:
        f.write("parameter,low,high,scale\nBamax,400,800\nc,0.05,0.2,log\n")
    design = os.path.join(work, "design.csv")
    subprocess.run([program, "design", "--method", "sobol", "--ranges", ranges, "--n", "8",
                    "--replicates", "2", "--seed", "3", "--out", design], check=True)
    table = pandas.read_csv(design)
    assert list(table.columns) == ["run", "Bamax", "c"], list(table.columns)
    assert len(table) == 8 * 4 * 2, len(table)
    assert table["run"].tolist() == list(range(1, 65))
    assert table["Bamax"].between(400, 800).all()
    record = pandas.read_csv(design + ".meta")
    values = dict(zip(record["key"], record["value"]))
    assert values["method"] == "sobol", values
    assert int(values["replicates"]) == 2 and int(values["seed"]) == 3 and int(values["n"]) == 8, values
    rscript = shutil.which("Rscript")
    if rscript:
        out = subprocess.run([rscript, "-e", f'd <- read.csv("{design}"); m <- read.csv("{design}.meta");'
                              'cat(nrow(d), names(d), m$value[m$key == "method"])'],
                             check=True, capture_output=True, text=True).stdout
        assert out.split() == ["64", "run", "Bamax", "c", "sobol"], out
print("ok")
