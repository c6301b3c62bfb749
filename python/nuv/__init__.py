"""The NUV ecosystem models from Python: runs, batches, sensitivity and fits
as pandas tables, on the same engine and with the same numbers as the programs.

    import nuv
    m = nuv.load("nuv2005d", par="temperate_forest.par", drivers="temperate_forest.drr")
    m.set(ggc=0.5)
    df = m.run(stop=730)            # one row per output time, one column per output column

Every failure of the engine raises nuv.Error (a RuntimeError) with the
programs' own message; a bad argument raises ValueError or KeyError naming it.
The engine runs without the interpreter lock, so threads that each have a
model of their own (m.copy()) run in parallel; Ctrl-C stops a run, a batch or
a fit after the step under way.
"""

import csv
import io
import math
import numbers
import os
import tempfile

import numpy as np
import pandas as pd

from . import _nuv
from ._nuv import Error

__all__ = ["Error", "Model", "FitResult", "load", "design", "analyse", "PROGRAMS", "RUN_OPTIONS"]

PROGRAMS = ("nuviv_r2", "nuviv_r1", "nuv2005d", "nuvspecies")

# The run options, as the command line's `run` takes them (--time-step is
# time_step). Values, then switches.
_VALUES = ("start", "stop", "time_step", "discrete_step", "error_mult", "output_step", "output_offset",
           "yearly", "repeat_drivers", "reset_every", "steady_state", "check_every", "seed")
_FLAGS = ("end_only", "hold")
RUN_OPTIONS = _VALUES + _FLAGS


def _words(where, options):
    """The command line's words for keyword run options; ValueError naming a bad one."""
    words = []
    for key, value in options.items():
        if key in _FLAGS:
            if not isinstance(value, (bool, np.bool_)):
                raise ValueError(f"{where}: {key} takes True or False, not {value!r}")
            if value:
                words.append("--" + key.replace("_", "-"))
            continue
        if key not in _VALUES:
            raise ValueError(f"{where}: '{key}' is not an argument; the run options are {', '.join(RUN_OPTIONS)}")
        if value is None:
            continue
        if isinstance(value, (bool, np.bool_)):
            raise ValueError(f"{where}: {key} takes a number, not {value!r}")
        if isinstance(value, numbers.Integral):
            text = str(int(value))
        elif isinstance(value, numbers.Real):
            text = repr(float(value))
        elif isinstance(value, str):
            text = value
        else:
            raise ValueError(f"{where}: {key} takes a number, not {value!r}")
        words += ["--" + key.replace("_", "-"), text]
    return words


def _number(text):
    return float(text) if text != "" else math.nan


def _cell(v):
    """A CSV field: numbers in the shortest form that reads back the same."""
    if v is None:
        return ""
    if isinstance(v, (bool, np.bool_)):
        return str(int(v))
    if isinstance(v, numbers.Integral):
        return str(int(v))
    if isinstance(v, numbers.Real):
        return "" if math.isnan(v) else repr(float(v))
    return str(v)


class _CsvFiles:
    """Tables handed to the engine as CSV files in a temporary folder; a message
    naming one of them names the argument instead."""

    def __init__(self):
        self._dir = None
        self._names = {}

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._dir is not None:
            self._dir.cleanup()
        return False

    def write(self, argument, header, rows):
        if self._dir is None:
            self._dir = tempfile.TemporaryDirectory(prefix="nuv-")
        path = os.path.join(self._dir.name, f"{argument}.csv")
        with open(path, "w", newline="") as f:
            w = csv.writer(f, lineterminator="\n")
            w.writerow(header)
            for r in rows:
                w.writerow([_cell(v) for v in r])
        self._names[path] = argument
        return path

    def error(self, e):
        text = str(e)
        for path, argument in self._names.items():
            text = text.replace(path, argument)
        return Error(text)


def _path(x):
    return os.fspath(x) if isinstance(x, (str, os.PathLike)) else None


def _design_file(files, design):
    p = _path(design)
    if p is not None:
        return p
    if not isinstance(design, pd.DataFrame):
        raise ValueError("design: a DataFrame of runs (index or column 'run') or the path of a design file")
    d = design
    if "run" in d.columns:
        d = d.set_index("run")
    runs = list(d.index)
    return files.write("design", ["run"] + [str(c) for c in d.columns],
                       [[r] + list(row) for r, row in zip(runs, d.itertuples(index=False))])


def _summary_file(files, summary):
    p = _path(summary)
    if p is not None:
        return p
    if not isinstance(summary, pd.DataFrame):
        raise ValueError("summary: the DataFrame of a batch or the path of a summary file")
    return files.write("summary", [str(c) for c in summary.columns], summary.itertuples(index=False))


def _ranges_file(files, ranges):
    p = _path(ranges)
    if p is not None:
        return p
    if isinstance(ranges, dict):
        rows = [[name] + list(v) for name, v in ranges.items()]
    elif isinstance(ranges, pd.DataFrame):
        r = ranges if "parameter" in ranges.columns else ranges.reset_index()
        cols = [c for c in ("parameter", "low", "high", "scale") if c in r.columns]
        if cols[:3] != ["parameter", "low", "high"]:
            raise ValueError("ranges: a DataFrame needs the columns parameter, low, high (and scale)")
        rows = [list(row) for row in r[cols].itertuples(index=False)]
    else:
        try:
            rows = [list(row) for row in ranges]
        except TypeError:
            raise ValueError("ranges: a DataFrame (parameter, low, high, scale), a dict or a path") from None
    for r in rows:  # a missing scale is linear
        if len(r) > 3 and (r[3] is None or (isinstance(r[3], float) and math.isnan(r[3]))):
            r[3] = "linear"
    return files.write("ranges", ["parameter", "low", "high", "scale"], rows)


def load(program, par, drivers, species=None):
    """Loads a program's model with a parameter file and a driver file.

    program: "nuviv_r2", "nuviv_r1", "nuv2005d" or "nuvspecies"; species: the
    number of species (nuvspecies, 1 to 5)."""
    words = _words("load", {}) + ([] if species is None else ["--species", _cell(species)])
    return Model(_nuv.Model(str(program), os.fspath(par), os.fspath(drivers), words))


def design(method, ranges, n, seed=None, model=None):
    """A design over parameter ranges: "grid", "lhs", "sobol" or "morris".

    ranges: a DataFrame with the columns parameter, low, high (and scale,
    linear or log), a dict {parameter: (low, high[, scale])} or the path of a
    ranges file. With `model` the names are checked against its parameters.
    Returns a DataFrame indexed by run, one column per parameter."""
    if seed is None:
        seed = _nuv.clock_seed()
    if not isinstance(seed, numbers.Integral) or seed < 0:
        raise ValueError(f"seed: {seed!r} is not a whole number of 0 or more")
    if not isinstance(n, numbers.Integral):
        raise ValueError(f"n: {n!r} is not a whole number")
    with _CsvFiles() as files:
        path = _ranges_file(files, ranges)
        try:
            names, runs, values = _nuv.design(str(method), path, int(n), int(seed),
                                              None if model is None else model._m)
        except Error as e:
            raise files.error(e) from None
    d = pd.DataFrame(values, index=pd.Index(runs, name="run"), columns=names)
    d.attrs["method"] = method
    d.attrs["seed"] = int(seed)
    return d


def analyse(method, design, summary):
    """Sensitivity indices ("morris" or "sobol") of a design and its batch's
    summary (DataFrames or paths), as the programs' `analyse` writes them."""
    with _CsvFiles() as files:
        try:
            text = _nuv.analyse(str(method), _design_file(files, design), _summary_file(files, summary))
        except Error as e:
            raise files.error(e) from None
    return pd.read_csv(io.StringIO(text), float_precision="round_trip")


def _table(symbols, names, values, units):
    return pd.DataFrame({"name": names, "value": np.array(values, dtype=float), "units": units},
                        index=pd.Index(symbols, name="symbol"))


class FitResult:
    """What a fit found: the estimates with their standard errors and 95 %
    intervals, the covariance and correlation of the estimates, the cost
    before and after, the runs made and every residual. `values` maps each
    free parameter's symbol to its estimate (m.set(**r.values))."""

    def __init__(self, raw):
        e = pd.DataFrame(raw["estimates"]).set_index("symbol")
        self.estimates = e
        symbols = list(e.index)
        k = len(symbols)
        corr = np.array(raw["correlation"], dtype=float) if raw["correlation"] else np.full((k, k), np.nan)
        se = e["std_error"].to_numpy()
        self.correlation = pd.DataFrame(corr, index=symbols, columns=symbols)
        self.covariance = pd.DataFrame(corr * np.outer(se, se), index=symbols, columns=symbols)
        res = pd.DataFrame(raw["residuals"], columns=["column", "time", "observed", "start", "fitted", "weight"])
        res.insert(5, "residual", res["fitted"] - res["observed"])
        self.residuals = res
        self.cost = raw["cost"]
        self.start_cost = raw["start_cost"]
        self.runs = raw["runs"]
        self.search_runs = raw["search_runs"]
        self.failed_runs = raw["failed_runs"]
        self.first_failure = raw["first_failure"]
        self.method = raw["method"]
        self.stop_reason = raw["stop_reason"]
        self.collinearity = raw["collinearity"]
        self.warnings = list(raw["warnings"])
        self.values = {s: float(v) for s, v in zip(symbols, e["estimate"])}

    def __repr__(self):
        return (f"<nuv.FitResult cost {self.start_cost:.6g} -> {self.cost:.6g}, {self.runs} runs>\n"
                f"{self.estimates[['start', 'estimate', 'std_error', 'low_95', 'high_95', 'bound_hit']]}")


class Model:
    """One program's model with its parameter and state tables, a driver file
    and the run settings it was loaded with. Made by nuv.load or m.copy()."""

    def __init__(self, engine):
        self._m = engine

    @property
    def program(self):
        return self._m.program

    @property
    def species(self):
        return self._m.species

    @property
    def par_file(self):
        return self._m.par_file

    @property
    def driver_file(self):
        return self._m.driver_file

    @property
    def parameters(self):
        """DataFrame indexed by symbol: name, value, units."""
        return _table(*self._m.table("parameters"))

    @property
    def states(self):
        """DataFrame indexed by symbol: name, value (the initial values), units."""
        return _table(*self._m.table("states"))

    def get(self, key):
        """The value of a parameter (or else a state) by symbol or name."""
        return self._m.get(str(key))

    def set(self, values=None, /, **more):
        """Sets parameters (or initial states) by symbol or name:
        m.set(ggc=0.5) or m.set({"Canopy quantum yield": 0.5})."""
        items = list((values or {}).items()) + list(more.items())
        for key, value in items:
            try:
                number = float(value)
            except (TypeError, ValueError):
                raise ValueError(f"{key}: {value!r} is not a number") from None
            self._m.set(str(key), number)

    def copy(self):
        """An independent model: the same tables, files and settings."""
        return Model(self._m.copy())

    def write_par(self, path):
        """Writes the parameter file of the model as it is now."""
        self._m.write_par(os.fspath(path))

    def run(self, **options):
        """One run; the keyword arguments are the command line's run options
        (start, stop, time_step, output_step, end_only, yearly, repeat_drivers,
        reset_every, hold, steady_state, check_every, seed, ...).

        Returns a DataFrame indexed by time with one column per output column,
        named as in the output file's header; df.attrs["units"] maps each
        column to its units and df.attrs["symbols"] to its symbol. The model's
        tables are the same afterwards."""
        names, symbols, units, rows = self._m.run(_words("run", options))
        df = pd.DataFrame(rows[:, 1:], index=pd.Index(rows[:, 0], name=names[0]), columns=names[1:], copy=False)
        df.attrs["units"] = dict(zip(names, units))
        df.attrs["symbols"] = dict(zip(names[1:], symbols[1:]))
        return df

    def batch(self, design, *, jobs=0, at=None, columns=None, replicates=1, **options):
        """One run per design row (a DataFrame from nuv.design or a design
        file), each from this model's tables with the row's values put in, on
        `jobs` threads (0: every core). Records `columns` (output column
        symbols; default every state) at the times `at` (default: the end of
        the run). nuvspecies: `replicates` runs per row, seeds seed, seed+1, ...

        Returns a DataFrame with the columns of the programs' summary.csv."""
        if isinstance(columns, str):
            columns = [columns]
        at = [] if at is None else [float(t) for t in ([at] if isinstance(at, numbers.Real) else at)]
        for name, v in (("jobs", jobs), ("replicates", replicates)):
            if not isinstance(v, numbers.Integral) or isinstance(v, bool):
                raise ValueError(f"{name}: {v!r} is not a whole number")
        with _CsvFiles() as files:
            path = _design_file(files, design)
            try:
                header, rows = self._m.batch(path, _words("batch", options), at, list(columns or []), int(jobs),
                                             int(replicates))
            except Error as e:
                raise files.error(e) from None
        data = {}
        for i, name in enumerate(header):
            cells = [r[i] if i < len(r) else "" for r in rows]
            if name in ("run", "seed"):
                data[name] = np.array([int(c) for c in cells], dtype=np.int64)
            elif name in ("status", "message"):
                data[name] = cells
            else:
                data[name] = np.array([_number(c) for c in cells], dtype=float)
        return pd.DataFrame(data, columns=header)

    def fit(self, free, observed=None, *, pairs=None, missing=0.0, method="bobyqa", weights="sd", max_runs=1000,
            jobs=0, **options):
        """Fits free parameters {name: (low, high)} to observations: a
        DataFrame (index or column 'time', columns named as the output
        columns; NaN is a missing value) or a CSV file, or `pairs` of the
        driver file's observed series with output columns ["OTS1=biomass C"]
        (a driver value equal to `missing` is no observation; None: every
        row counts). The keyword arguments are the run options; `seed` also
        seeds the global search. The model itself is unchanged."""
        if isinstance(pairs, str):
            pairs = [pairs]
        if not isinstance(free, dict):
            raise ValueError("free: a dict {name: (low, high)}")
        free_bounds = []
        for name, bounds in free.items():
            try:
                low, high = (float(b) for b in bounds)
            except (TypeError, ValueError):
                raise ValueError(f"free: {name}: the bounds must be two numbers (low, high)") from None
            free_bounds.append((str(name), low, high))
        with _CsvFiles() as files:
            path = ""
            if observed is not None:
                path = _path(observed)
                if path is None:
                    if not isinstance(observed, pd.DataFrame):
                        raise ValueError("observed: a DataFrame of observations or the path of a CSV file")
                    o = observed.set_index("time") if "time" in observed.columns else observed
                    path = files.write("observed", ["time"] + [str(c) for c in o.columns],
                                       [[t] + list(row) for t, row in zip(o.index, o.itertuples(index=False))])
            for name, v in (("max_runs", max_runs), ("jobs", jobs)):
                if not isinstance(v, numbers.Integral) or isinstance(v, bool):
                    raise ValueError(f"{name}: {v!r} is not a whole number")
            try:
                raw = self._m.fit(free_bounds, path, list(pairs or []), None if missing is None else float(missing),
                                  str(method), str(weights), int(max_runs), int(jobs), _words("fit", options))
            except Error as e:
                raise files.error(e) from None
        return FitResult(raw)

    def __repr__(self):
        return f"<nuv.Model {self.program}: {self.par_file}, {self.driver_file}>"
