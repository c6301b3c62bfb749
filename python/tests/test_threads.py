"""The engine runs without the interpreter lock: threads with models of their
own run side by side and get the numbers they get alone. Ctrl-C stops a run,
a batch or a fit."""

import os
import signal
import threading
import time

import pandas as pd
import pytest

import nuv
from conftest import example, load


def test_threads_with_their_own_models_run_side_by_side():
    models = [load("nuv2005d"), load("nuv2005d")]
    models[1].set(ggc=0.6)
    alone = [m.run(stop=1460) for m in models]
    results = [None, None]
    threads = [threading.Thread(target=lambda i=i: results.__setitem__(i, models[i].run(stop=1460)))
               for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r.equals(a) for r, a in zip(results, alone))


def test_python_goes_on_while_the_engine_runs():
    m = load("nuv2005d")
    span = []

    def work():
        start = time.perf_counter()
        m.run(stop=365000, end_only=True)
        span.extend([start, time.perf_counter()])

    worker = threading.Thread(target=work)
    stamps = []
    worker.start()
    while worker.is_alive():
        stamps.append(time.perf_counter())  # needs the interpreter lock
        time.sleep(0.001)
    worker.join()
    start, end = span
    assert end - start > 0.2, "the run was too short to tell"
    inside = [s for s in stamps if start + 0.05 < s < end - 0.05]
    assert len(inside) >= 5


def interrupt_after(seconds):
    timer = threading.Timer(seconds, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


# Each of these would take many minutes; Ctrl-C must end it early.
LONG = [
    ("run", lambda m: m.run(stop=9999999, end_only=True)),
    ("batch", lambda m: m.batch(nuv.design("lhs", {"ggc": (0.3, 0.6)}, n=400, seed=1), stop=36500, jobs=2)),
    ("fit", lambda m: m.fit({"ggc": (0.2, 1.0)}, observed=example("fit/nuv2005d_biomass.csv"), stop=36500,
                            max_runs=1000)),
    # One run of a fit takes minutes: the fit stops within it.
    ("fit_within_a_run", lambda m: m.fit({"ggc": (0.2, 1.0)}, observed=example("fit/nuv2005d_biomass.csv"),
                                         stop=9999999, max_runs=3)),
]


@pytest.mark.parametrize("what,call", LONG, ids=[w for w, _ in LONG])
def test_ctrl_c_stops_the_engine(what, call):
    m = load("nuv2005d")
    timer = interrupt_after(0.5)
    start = time.perf_counter()
    try:
        with pytest.raises(KeyboardInterrupt):
            call(m)
    finally:
        timer.cancel()
    # Far less than the call would take unstopped, however loaded the machine.
    assert time.perf_counter() - start < 30
    # The model is whole and the interpreter's own handler is back.
    assert len(m.run(stop=10)) == 11
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        for _ in range(10**8):
            pass
