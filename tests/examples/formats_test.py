"""One run of each program written as .out, .csv and .nc holds the same numbers
(to the .out file's digits), and xarray and pandas open the new formats with
no options and no warnings.

formats_test.py EXAMPLES GOLDEN_LIST SCRATCH PROGRAM=PATH...
"""
import math
import os
import shutil
import subprocess
import sys
import warnings

try:
    import numpy as np
    import pandas as pd
    import xarray as xr
    import cftime
    # Imported here, outside the checks for warnings below: the binding may
    # warn once about the numpy it was built against, which is not the file's doing.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        import netCDF4  # noqa: F401
except ImportError as e:  # the test is skipped, not failed, without them
    print("skipped:", e)
    sys.exit(77)


def read_out(path):
    with open(path) as f:
        lines = f.read().splitlines()
    return [[float(x) for x in line.split()] for line in lines[2:] if line.strip()]


def same_to_out_digits(out_value, value, is_time):
    if math.isnan(out_value):
        return math.isnan(value)
    # The .out file writes the time in the general form and every other value
    # with 13 significant digits.
    text = ("%.15g" if is_time else "%.12e") % value
    return float(text) == out_value


def check_program(name, exe, args, examples, scratch):
    folder = os.path.join(scratch, name)
    os.makedirs(folder, exist_ok=True)
    files = {}
    for ext in ("out", "csv", "nc"):
        out = os.path.join(folder, "run." + ext)
        cmd = [exe, "run"] + [os.path.join(examples, a) if a.endswith((".par", ".drr")) else a for a in args]
        cmd = [out if a == "OUT" else a for a in cmd] + ["--quiet"]
        subprocess.run(cmd, check=True)
        files[ext] = out
    rows = read_out(files["out"])
    problems = []

    table = pd.read_csv(files["csv"])
    if table.shape != (len(rows), len(rows[0])):
        problems.append("csv shape %s, .out has %d x %d" % (table.shape, len(rows), len(rows[0])))
    elif not all(pd.api.types.is_numeric_dtype(dt) for dt in table.dtypes):
        problems.append("csv columns that are not numbers: %s" % table.dtypes)
    else:
        # pandas' default number parser may miss the nearest double by an ulp
        # or two; the exact parser shows that every value reads back whole.
        values = pd.read_csv(files["csv"], float_precision="round_trip").to_numpy()
        for r, row in enumerate(rows):
            for c, v in enumerate(row):
                if not same_to_out_digits(v, values[r, c], c == 0):
                    problems.append("csv row %d column %s: %r, .out %r" % (r, table.columns[c], values[r, c], v))
    units = pd.read_csv(files["csv"][:-4] + ".units.csv", keep_default_na=False)
    if list(units["column"]) != list(table.columns):
        problems.append("the units file's columns are not the table's")

    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ds = xr.open_dataset(files["nc"])
        ds.load()
    try:
        if ds.attrs.get("Conventions") != "CF-1.8":
            problems.append("Conventions %r" % ds.attrs.get("Conventions"))
        if not str(ds.attrs.get("program", "")).startswith(name + " "):
            problems.append("program attribute %r" % ds.attrs.get("program"))
        if not isinstance(ds["time"].values[0], cftime.DatetimeNoLeap):
            problems.append("time decoded as %r" % type(ds["time"].values[0]))
        variables = list(ds.data_vars)
        if len(variables) != len(rows[0]) - 1:
            problems.append("%d variables for %d columns" % (len(variables), len(rows[0]) - 1))
        with xr.open_dataset(files["nc"], decode_times=False) as raw:
            model_time = raw["time"].values / raw["time"].attrs["days_per_model_time_unit"]
        for r, row in enumerate(rows):
            if not same_to_out_digits(row[0], model_time[r], True):
                problems.append("nc time %r, .out %r" % (model_time[r], row[0]))
        for c, var in enumerate(variables, start=1):
            column = ds[var].values
            if ds[var].attrs.get("long_name") != table.columns[c]:
                problems.append("%s long_name %r, csv %r" % (var, ds[var].attrs.get("long_name"), table.columns[c]))
            want_units = units["units"][c]
            if want_units and ds[var].attrs.get("units") != want_units:
                problems.append("%s units %r, model %r" % (var, ds[var].attrs.get("units"), want_units))
            for r, row in enumerate(rows):
                if not same_to_out_digits(row[c], float(column[r]), False):
                    problems.append("nc %s row %d: %r, .out %r" % (var, r, column[r], row[c]))
        with xr.open_dataset(files["nc"], group="parameters") as parameters:
            if len(parameters.data_vars) == 0:
                problems.append("no parameters")
    finally:
        ds.close()
    return problems[:20]


def main():
    examples, golden, scratch = sys.argv[1:4]
    programs = dict(a.split("=", 1) for a in sys.argv[4:])
    shutil.rmtree(scratch, ignore_errors=True)
    done = set()
    failed = False
    for line in open(golden):
        if not line.strip() or line.startswith("#"):
            continue
        name, _expected, *args = line.split()
        if name in done or name not in programs:
            continue  # one run of each program
        done.add(name)
        problems = check_program(name, programs[name], args, examples, scratch)
        for p in problems:
            print(name + ":", p)
        failed |= bool(problems)
        print(name + ":", "ok" if not problems else "FAILED")
    if not done:
        print("no program to check")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
