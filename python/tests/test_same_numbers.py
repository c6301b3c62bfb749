"""The module gives the numbers the programs give: a run equals the output
file of `PROGRAM run`, a batch its summary.csv, analyse its indices and a fit
its report."""

import csv

import numpy as np
import pandas as pd
import pytest

import nuv
from conftest import FILES, cli, example, load, read_out

RUNS = [
    ("nuviv_r2", {"start": 1, "stop": 365}),
    ("nuviv_r1", {"start": 1, "stop": 365}),
    ("nuv2005d", {"start": 1, "stop": 365}),
    ("nuv2005d", {"start": 1, "stop": 1460, "output_step": 5, "repeat_drivers": 730, "reset_every": 365,
                  "steady_state": 0.001, "check_every": 365}),
    ("nuv2005d", {"stop": 730, "end_only": True}),
    ("nuviv_r1", {"stop": 1460, "yearly": 200, "time_step": 0.5}),
    ("nuviv_r2", {"stop": 400, "hold": True, "output_offset": 100, "output_step": 10}),
    ("nuvspecies", {"start": 0, "stop": 60, "seed": 7}),
    ("nuvspecies", {"start": 0, "stop": 30, "seed": 3, "time_step": 0.25}),
]


def words(options):
    w = []
    for k, v in options.items():
        w += ["--" + k.replace("_", "-")] + ([] if v is True else [str(v)])
    return w


def species_words(program):
    extra = FILES[program][2]
    return ["--species", str(extra["species"])] if "species" in extra else []


def in_header_order(names, path):
    """Whether the names appear in the output file's header line, in order."""
    line, at = open(path).readline(), 0
    for n in names:
        at = line.find(n, at)
        if at < 0:
            return False
        at += len(n)
    return True


@pytest.mark.parametrize("program,options", RUNS)
def test_run_equals_the_output_file(programs, tmp_path, program, options):
    par, drr, _ = FILES[program]
    out = tmp_path / "run.out"
    cli(program, "run", example(par), example(drr), out, *words(options), *species_words(program), "--quiet")
    expected = read_out(out)
    df = load(program).run(**options)
    got = np.column_stack([df.index.to_numpy(), df.to_numpy()])
    assert got.shape == expected.shape
    np.testing.assert_allclose(got, expected, rtol=1e-12, atol=0)
    assert in_header_order([df.index.name] + list(df.columns), out)
    assert set(df.attrs["units"]) == {df.index.name, *df.columns}


def summary_rows(path):
    with open(path, newline="") as f:
        return list(csv.reader(f))


def assert_same_summary(frame, path):
    rows = summary_rows(path)
    assert list(frame.columns) == rows[0]
    assert len(frame) == len(rows) - 1
    for (_, got), want in zip(frame.iterrows(), rows[1:]):
        for name, cell in zip(rows[0], want):
            value = got[name]
            if name in ("status", "message"):
                assert value == cell, name
            elif cell == "":
                assert np.isnan(value), name
            else:
                assert value == float(cell), name


RANGES = pd.DataFrame({"parameter": ["Bamax", "Active tissue loss rate"], "low": [400, 0.001],
                       "high": [800, 0.01], "scale": ["linear", "log"]})


def write_ranges(path):
    RANGES.to_csv(path, index=False)
    return path


@pytest.mark.parametrize("method,n", [("lhs", 5), ("sobol", 4), ("morris", 3), ("grid", 3)])
def test_design_equals_the_design_file(programs, tmp_path, method, n):
    ranges = write_ranges(tmp_path / "ranges.csv")
    out = tmp_path / "design.csv"
    cli("nuv2005d", "design", "--method", method, "--ranges", ranges, "--n", n, "--seed", 11, "--out", out)
    want = pd.read_csv(out, float_precision="round_trip").set_index("run")
    got = nuv.design(method, RANGES, n=n, seed=11, model=load("nuv2005d"))
    pd.testing.assert_frame_equal(got, want.astype(float), check_exact=True, check_names=False)
    # Without a model, from the ranges file: the same design.
    pd.testing.assert_frame_equal(nuv.design(method, ranges, n=n, seed=11), got, check_exact=True)


def test_batch_and_analyse_equal_the_programs(programs, tmp_path):
    m = load("nuv2005d")
    d = nuv.design("sobol", RANGES, n=4, seed=2, model=m)
    d.reset_index().to_csv(tmp_path / "design.csv", index=False, float_format=repr)
    par, drr, _ = FILES["nuv2005d"]
    cli("nuv2005d", "batch", tmp_path / "design.csv", example(par), example(drr), tmp_path / "out", "--stop", 730,
        "--at", "365,730", "--columns", "Bc,Bn", "--jobs", 2, "--quiet")
    s = m.batch(d, jobs=2, at=[365, 730], columns=["Bc", "Bn"], stop=730)
    assert_same_summary(s, tmp_path / "out" / "summary.csv")

    cli("nuv2005d", "analyse", "--method", "sobol", tmp_path / "design.csv", tmp_path / "out" / "summary.csv",
        "--out", tmp_path / "indices.csv")
    want = pd.read_csv(tmp_path / "indices.csv", float_precision="round_trip")
    pd.testing.assert_frame_equal(nuv.analyse("sobol", d, s), want, check_exact=True)


def test_species_replicates_equal_the_batch(programs, tmp_path):
    (tmp_path / "one.csv").write_text("run,Nmax\n1,5\n")
    par, drr, _ = FILES["nuvspecies"]
    cli("nuvspecies", "batch", tmp_path / "one.csv", example(par), example(drr), tmp_path / "reps",
        "--species", 3, "--stop", 20, "--replicates", 4, "--seed", 1000, "--jobs", 2, "--quiet")
    d = pd.DataFrame({"Nmax": [5.0]}, index=pd.Index([1], name="run"))
    s = load("nuvspecies").batch(d, replicates=4, seed=1000, stop=20, jobs=2)
    assert list(s["seed"]) == [1000, 1001, 1002, 1003]
    assert_same_summary(s, tmp_path / "reps" / "summary.csv")


def report_sections(path):
    """The report's blocks (split at empty lines), each a list of rows."""
    blocks, block = [], []
    for row in summary_rows(path):
        if not row:
            blocks.append(block)
            block = []
        else:
            block.append(row)
    return blocks + [block]


def test_fit_equals_the_fit_command(programs, tmp_path):
    obs = pd.read_csv(example("fit/nuv2005d_biomass.csv"))
    obs = obs[obs["time"] <= 365]
    obs.to_csv(tmp_path / "obs.csv", index=False)
    par, drr, _ = FILES["nuv2005d"]
    cli("nuv2005d", "fit", example(par), example(drr), "--stop", 365, "--free", "ggc:0.2:1",
        "--free", "Active tissue loss rate:0.001:0.01", "--observed", tmp_path / "obs.csv", "--max-runs", 400,
        "--jobs", 2, "--out", tmp_path / "fitted.par", "--report", tmp_path / "fit.csv", "--quiet")
    m = load("nuv2005d")
    before = m.parameters
    r = m.fit(free={"ggc": (0.2, 1.0), "Active tissue loss rate": (0.001, 0.01)}, observed=obs, stop=365,
              max_runs=400, jobs=2)
    pd.testing.assert_frame_equal(m.parameters, before)

    table, quantities, correlation, residuals = report_sections(tmp_path / "fit.csv")
    for row in table[1:]:
        e = r.estimates.loc[row[0]]
        for i, name in enumerate(table[0][2:9], start=2):
            assert e[name] == pytest.approx(float(row[i]), rel=1e-12, nan_ok=True), name
        assert e["bound_hit"] == row[9]
    def number(text):
        try:
            return float(text)
        except ValueError:
            return text  # a word such as converged's yes or no
    q = {k: number(v) for k, v in quantities[1:]}
    assert r.start_cost == pytest.approx(q["cost_before"], rel=1e-12)
    assert r.cost == pytest.approx(q["cost_after"], rel=1e-12)
    assert r.runs == q["runs"] and r.failed_runs == q["failed_runs"]
    np.testing.assert_allclose(r.correlation.to_numpy(), [[float(c) for c in row[1:]] for row in correlation[1:]],
                               rtol=1e-12)
    want = pd.DataFrame([[float(c) for c in row[1:]] for row in residuals[1:]], columns=residuals[0][1:])
    np.testing.assert_allclose(r.residuals[want.columns].to_numpy(), want.to_numpy(), rtol=1e-12)
    assert set(r.values) == {"ggc", "ma"}
    se = r.estimates["std_error"].to_numpy()
    np.testing.assert_allclose(np.diag(r.covariance.to_numpy()), se * se)
