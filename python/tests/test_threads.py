"""The engine runs without the interpreter lock: threads with models of their
own run side by side and get the numbers they get alone. Ctrl-C stops a run,
a batch or a fit."""

import os
import signal
import threading

import pandas as pd
import pytest

import nuv
from conftest import example, load


def test_threads_with_their_own_models_run_side_by_side():
    models = [load("nuv2005d"), load("nuv2005d")]
    models[1].set(ggc=0.6)
    alone = [m.run(stop=1460) for m in models]
    results = [None, None]
    ticks = 0

    def work(i):
        results[i] = models[i].run(stop=1460)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    while any(t.is_alive() for t in threads):
        ticks += 1  # Python goes on while the engine runs
    for t in threads:
        t.join()
    assert all(r.equals(a) for r, a in zip(results, alone))
    assert ticks > 1000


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
]


@pytest.mark.parametrize("what,call", LONG, ids=[w for w, _ in LONG])
def test_ctrl_c_stops_the_engine(what, call):
    m = load("nuv2005d")
    timer = interrupt_after(0.5)
    try:
        with pytest.raises(KeyboardInterrupt):
            call(m)
    finally:
        timer.cancel()
    # The model is whole and the interpreter's own handler is back.
    assert len(m.run(stop=10)) == 11
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        for _ in range(10**8):
            pass
