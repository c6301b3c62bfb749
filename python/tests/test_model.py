"""Loading a model, its tables, set and get, copies, and the errors of bad
arguments and failing runs."""

import math

import numpy as np
import pytest

import nuv
from conftest import example, load


def test_tables_are_indexed_by_symbol():
    m = load("nuv2005d")
    p = m.parameters
    assert list(p.columns) == ["name", "value", "units"] and p.index.name == "symbol"
    assert p.loc["ggc", "value"] == m.get("ggc") == 0.45
    s = m.states
    assert "Bc" in s.index and s.loc["Bc", "value"] == 12000


@pytest.mark.parametrize("set_key,get_key", [
    ("ggc", "ggc"),
    ("Canopy quantum yield", "ggc"),
    ("  canopy QUANTUM yield ", "ggc"),
    ("ggc", "Canopy quantum yield"),
    ("Bc", "C: Biomass"),                 # a state, for its initial value
])
def test_set_and_get_by_symbol_or_name(set_key, get_key):
    m = load("nuv2005d")
    m.set({set_key: 0.625})
    assert m.get(get_key) == 0.625


def test_set_takes_keywords_and_a_mapping():
    m = load("nuv2005d")
    m.set({"Canopy quantum yield": 0.5}, ma=0.004)
    assert (m.get("ggc"), m.get("ma")) == (0.5, 0.004)
    assert m.parameters.loc["ma", "value"] == 0.004


@pytest.mark.parametrize("call,error,words", [
    (lambda m: m.get("no such thing"), KeyError, "no such thing"),
    (lambda m: m.set(nothing=1), KeyError, "nothing"),
    (lambda m: m.set(ggc="a lot"), ValueError, "ggc"),
    (lambda m: m.set(ggc=math.nan), ValueError, "ggc"),
    (lambda m: m.set(ggc=math.inf), ValueError, "ggc"),
    (lambda m: m.run(stop=0), ValueError, "stop"),
    (lambda m: m.run(stop=10.5), ValueError, "stop"),
    (lambda m: m.run(start=20, stop=10), ValueError, "stop time"),
    (lambda m: m.run(stop=100, time_step=-1), ValueError, "time_step"),
    (lambda m: m.run(stop=100, time_step=200), ValueError, "time_step"),
    (lambda m: m.run(stop=100, output_step=0.3), ValueError, "output_step"),
    (lambda m: m.run(stop=100, error_mult=0), ValueError, "error_mult"),
    (lambda m: m.run(stop=100, yearly=200), ValueError, "yearly is not available"),
    (lambda m: m.run(stop=100, steady_state=1), ValueError, "check_every"),
    (lambda m: m.run(stop=100, repeat_drivers=0), ValueError, "repeat_drivers"),
    (lambda m: m.run(stop=100, seed=-1), ValueError, "seed"),
    (lambda m: m.run(stpo=100), ValueError, "stpo"),
    (lambda m: m.run(stop=100, end_only=1), ValueError, "end_only"),
    (lambda m: m.run(stop=[100]), ValueError, "stop"),
    (lambda m: m.batch("no-such-design.csv", stop=10), nuv.Error, "no-such-design.csv"),
    (lambda m: m.batch(nuv.design("lhs", {"ggc": (0.3, 0.6)}, n=2, seed=1), jobs=-1), ValueError, "jobs"),
    (lambda m: m.batch(nuv.design("lhs", {"ggc": (0.3, 0.6)}, n=2, seed=1), replicates=3), ValueError,
     "replicates"),
    (lambda m: m.batch(nuv.design("lhs", {"ggc": (0.3, 0.6)}, n=2, seed=1), columns=["nope"]), nuv.Error,
     "nope"),
    (lambda m: m.fit({"nope": (0, 1)}, observed=example("fit/nuv2005d_biomass.csv")), ValueError, "nope"),
    (lambda m: m.fit({"ggc": (0.9, 1)}, observed=example("fit/nuv2005d_biomass.csv")), ValueError, "ggc"),
    (lambda m: m.fit({"ggc": (0.2, 1)}), ValueError, "observed"),
    (lambda m: m.fit({"ggc": (0.2, 1)}, observed=example("fit/nuv2005d_biomass.csv"), method="best"),
     ValueError, "method"),
    (lambda m: m.fit({"ggc": (0.2, 1)}, observed=example("fit/nuv2005d_biomass.csv"), stop=365), nuv.Error,
     "390 ("),
    (lambda m: nuv.design("lhs", {"ggc": (0.6, 0.3)}, n=2, seed=1), nuv.Error, "ranges, line 2"),
    (lambda m: nuv.design("cube", {"ggc": (0.3, 0.6)}, n=2), ValueError, "method"),
    (lambda m: nuv.design("lhs", {"nope": (0.3, 0.6)}, n=2, seed=1, model=m), nuv.Error, "nope"),
])
def test_bad_arguments_are_named(call, error, words):
    m = load("nuv2005d")
    with pytest.raises(error) as e:
        call(m)
    assert words in str(e.value)


@pytest.mark.parametrize("program,par,drr,extra,error,words", [
    ("nuv2006", "nuv2005d/temperate_forest.par", "nuv2005d/temperate_forest.drr", {}, ValueError, "program"),
    ("nuv2005d", "nuv2005d/missing.par", "nuv2005d/temperate_forest.drr", {}, nuv.Error, "missing.par"),
    ("nuv2005d", "nuv2005d/temperate_forest.par", "nuv2005d/missing.drr", {}, nuv.Error, "missing.drr"),
    ("nuv2005d", "nuv2005d/temperate_forest.par", "nuv2005d/temperate_forest.drr", {"species": 2}, ValueError,
     "species"),
    ("nuvspecies", "nuvspecies/species3.par", "nuvspecies/species.drr", {"species": 9}, ValueError, "species"),
    ("nuv2005d", "nuv2005d/temperate_forest.drr", "nuv2005d/temperate_forest.drr", {}, nuv.Error,
     "temperate_forest.drr"),
])
def test_load_failures_name_what_failed(program, par, drr, extra, error, words):
    with pytest.raises(error) as e:
        nuv.load(program, par=example(par), drivers=example(drr), **extra)
    assert words in str(e.value)


def test_errors_are_runtime_errors():
    assert issubclass(nuv.Error, RuntimeError)


def test_a_failing_run_raises_the_programs_message():
    m = load("nuv2005d")
    m.set(Bc=-1e308)
    with pytest.raises(nuv.Error) as e:
        m.run(stop=30)
    assert "time" in str(e.value).lower()


def test_copies_are_independent():
    m = load("nuv2005d")
    first = m.run(stop=60)
    c = m.copy()
    c.set(ggc=0.9, Bc=11000)
    assert m.get("ggc") == 0.45 and c.get("ggc") == 0.9
    assert m.run(stop=60).equals(first)
    assert not c.run(stop=60).equals(first)
    m.set(ggc=0.2)
    assert c.get("ggc") == 0.9


def test_runs_leave_the_model_as_it_was():
    m = load("nuviv_r2")
    params, states = m.parameters, m.states
    a = m.run(stop=200, repeat_drivers=100, reset_every=50)
    assert m.parameters.equals(params) and m.states.equals(states)
    b = m.run(stop=200, repeat_drivers=100, reset_every=50)
    assert a.equals(b)
    # Options of one run do not stay for the next.
    assert len(m.run(stop=20)) == 21


def test_the_table_is_one_block_with_units():
    df = load("nuv2005d").run(stop=30)
    values = df.to_numpy()
    assert np.shares_memory(values, df.iloc[:, 3].to_numpy())
    assert df.attrs["units"][df.index.name] == "days"
    assert df.attrs["symbols"]["C: Biomass"] == "Bc"
