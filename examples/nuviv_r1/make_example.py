#!/usr/bin/env python3
"""Writes the example parameter file and driver file of the NUVIV model
(first revision): the temperate deciduous forest of the second revision's
example, on the same soil and under the same ten years of weather.

    python3 make_example.py [years]

The tables and the weather generator are those of ../nuviv_r2/make_example.py;
this script drops what the first revision does not have, adds its own state
variables, renames the labels that differ, and sets the parameters whose
meaning differs in this revision (see FIRST_REVISION_VALUES). The files come
out the same on every machine, with a point as decimal separator.
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def load_second_revision_generator():
    path = os.path.join(HERE, os.pardir, "nuviv_r2", "make_example.py")
    found = importlib.util.spec_from_file_location("nuviv_r2_example", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


R2 = load_second_revision_generator()

# States 1 to 60 are shared; the four average N states hold requirements here
# (about a quarter of the plant's N requirement each), not yields.
SHARED_STATES = 60
RENAMED_STATES = {
    'RA_NH4': ('Ave requirement NH4', 'none', 0.005),
    'RA_NO3': ('Ave requirement NO3', 'none', 0.005),
    'RA_DON': ('Ave requirement DON', 'none', 0.005),
    'RA_Nfix': ('Ave requirement Nfix', 'none', 0.005),
}
# The first revision's own balance sums, then the three states it shares with
# the second revision's accumulator block.
OWN_STATES = [
    ('cumNin', 'cum N inputs', 'g N m-2', 100.0),
    ('cumNout', 'cum N losses', 'g N m-2', 100.0),
    ('cumPin', 'cum P inputs', 'g P m-2', 100.0),
    ('cumPout', 'cum P losses', 'g P m-2', 100.0),
    ('cumNfix', 'cum N fixation', 'g P m-2', 100.0),
    ('DDay', 'degree day', 'oC day', 0),
    ('cumNSNfix', 'Cum N_S Nfix', 'gN m-2', 100.0),
]

# Parameters of the second revision that the first does not have: the phase II
# stoichiometry, the accumulator selectors, PO4 sorption capacity,
# denitrification, the year length and the whole year-end calibration.
DROPPED_PARAMS = {'phiNII', 'phiPII', 'CP1', 'CP2', 'SPO4', 'CP4',
                  'aDNtr', 'theta0', 'kDNtr', 'JdayD'}
FIRST_CALIBRATION_PARAM = 'calibrate'  # it and everything after it

RENAMED_PARAMS = {
    'SDOM': ('DOM sorption cap', 'g DOM-M Mg-1 dry soil'),
    'etaDOM': ('DOM affinity const', 'umol DOM L-1'),
    'SDOMR': ('DOMR sorption cap', 'g DOM-M Mg-1 dry soil'),
    'etaDOMR': ('DOMR affinity const', 'umol DOM L-1'),
    'etaPO4': ('PO4 partition const', 'g sorbed g-1 solution'),
    'c_smax': ('max leaf cond', 'm day-1'),
    'phiN': ('microb C:N', 'g C/g N'),
    'phiP': ('microb C:P', 'g C/g N'),
    'NRC': ('net rad coef', 'mm m2 MJ-1'),
    'rr': ('root radius', 'mm'),
    'DNH4': ('diffusion NH4', 'm gN L m-3 umol-1 d-1'),
    'DNO3': ('diffusion NO3', 'm gN L m-3 umol-1 d-1'),
    'DDOM': ('diffusion DON', 'm gN L m-3 umol-1 d-1'),
    'DPO4': ('diffusion PO4', 'm gP L m-3 umol-1 d-1'),
}

# Values whose meaning differs from the second revision, chosen so that the
# forest behaves much as in the second revision's example.
FIRST_REVISION_VALUES = {
    # PO4 partitions linearly between sorbed and dissolved P: 80 g sorbed per g
    # in solution gives the same dissolved PO4 as the sorption curve did.
    'etaPO4': 80,
    # Precipitation scales with the room left in the non-occluded pool
    # (z rho_S Pnomax - Pno = 30 g P m-2 at the start).
    'rPO4P': 1e-4,
    # Water uptake saturates with root length times the soil's water
    # potential above wilting: about 2 at field capacity.
    'gW': 4e-4,
    # Wood turnover acts on BA BW / (BA + BW), close to BA, not on BW.
    'mW': 1e-3,
    # Coarse woody litter is mCW BW^mCWex: proportional to wood.
    'mCW': 3.2e-5,
    'mCWex': 1,
    # Microbial uptake of NH4, NO3 and PO4 carries the metabolic constant psi,
    # and DOM uptake does not scale with soil C: the affinities make up for it.
    'alphaNH4': 0.012,
    'alphaNO3': 0.004,
    'alphaPO4': 0.064,
    'alphaDOM': 1200,
    # Snowmelt: temperatures in degrees C, melting above CC (1 C).
    'SB': 1,
    # The root radius is in mm while the half distance between roots comes
    # out in m: with 0.2 mm the near-root depletion factor is positive, so
    # uptake falls to nothing as a solute runs out.
    'rr': 0.2,
}


def first_revision_states():
    states = []
    for sym, name, units, value in R2.STATES[:SHARED_STATES]:
        if sym in RENAMED_STATES:
            name, units, value = RENAMED_STATES[sym]
        states.append((sym, name, units, value))
    return states + OWN_STATES


def first_revision_params():
    params = []
    for sym, name, units, value in R2.PARAMS:
        if sym == FIRST_CALIBRATION_PARAM:
            break
        if sym in DROPPED_PARAMS:
            continue
        if sym in RENAMED_PARAMS:
            name, units = RENAMED_PARAMS[sym]
        params.append((sym, name, units, FIRST_REVISION_VALUES.get(sym, value)))
    return params


DRIVERS = R2.DRIVERS[:12]  # ISW to DOT: no observed series
STATES = first_revision_states()
PARAMS = first_revision_params()
assert len(STATES) == 67 and len(PARAMS) == 157 and len(DRIVERS) == 12
assert set(FIRST_REVISION_VALUES) <= {p[0] for p in PARAMS}

if __name__ == "__main__":
    years = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    R2.write_par(os.path.join(HERE, "temperate_forest.par"), STATES, PARAMS)
    R2.write_drr(os.path.join(HERE, "temperate_forest.drr"), years, DRIVERS)
