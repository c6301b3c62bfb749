#!/usr/bin/env python3
"""Daily weather and nutrient inputs for the nuv2005d example forest plot.

Writes a driver file in the nuv2005d blank-separated form: two header lines
(driver names, then units) and one row per day, every field 25 characters wide,
left-aligned and followed by one blank, values with 13 significant digits and a
three-digit exponent; an all-zero row ends the data.

The plot is a temperate deciduous-dominated forest on a hillslope with a 0.5 m
rooting layer:
  * air temperature: a seasonal sine (mean 8 deg C, amplitude 12 deg C, warmest
    in late July) plus day-to-day noise that persists for a few days;
  * irradiance above the canopy: a seasonal sine between about 4 and 26
    MJ m-2 day-1, reduced on wet days;
  * rain: wet days with probability 0.35, amounts exponentially distributed
    (mean 8 mm); it drives a bucket model of soil water in the layer (drainage
    above field capacity, evapotranspiration limited by water and temperature)
    that gives the soil water content Wr and the water flows downslope (Drd)
    and to the channel (Drc);
  * atmospheric CO2 rising by 2 ml m-3 a year from 380;
  * atmospheric N and dissolved organic matter inputs: a small dry part plus a
    wet part proportional to rain (about 0.45 g NH4-N, 0.55 g NO3-N and 2 g DOC
    per m2 and year);
  * upslope inputs: water arriving from upslope (a third of this plot's own
    drainage) carrying nitrate, ammonium and dissolved organic matter at fixed
    concentrations.

The random numbers come from Python's Mersenne Twister with a fixed seed, so the
same arguments always give the same file.

Usage: make_drivers.py [--years N] [--seed S] [--out FILE]
"""
import argparse
import math
import random

NAMES = [
    ("D: C Atmospheric CO2", "ml m-3"),
    ("D: Air temperature max", "deg C"),
    ("D: Air temperature min", "deg C"),
    ("D: I Above canopy irrad", "MJ m-2 day-1"),
    ("D: NH4 Atmospheric Inpu", "g N m-2 day-1"),
    ("D: NO3 Atmospheric Inpu", "g N m-2 day-1"),
    ("D: DOC Atmospheric Inpu", "g N m-2 day-1"),
    ("D: DON Atmospheric Inpu", "g N m-2 day-1"),
    ("D: NH4 upslope input", "g N m-2 day-1"),
    ("D: NO3 upslope input", "g N m-2 day-1"),
    ("D: DOC upslope input", "g C m-2 day-1"),
    ("D: DON upslope input", "g N m-2 day-1"),
    ("D: H2O content", "mm H2O"),
    ("D: FlxH2O downslope", "mm H2O day-1"),
    ("D: FlxH2O to channel", "mm H2O day-1"),
]

# Soil water of the 0.5 m layer (porosity 0.5, so 250 mm when saturated).
WILTING = 50.0         # mm
FIELD_CAPACITY = 150.0  # mm
WR_MIN = 40.0          # the bucket never dries below this
WR_MAX = 200.0         # nor fills above this (the rest runs off at once)

# g N (or C) m-2 per umol L-1 and mm of water.
N_PER_UMOL_MM = 1.4e-05
C_PER_UMOL_MM = 1.2e-05


def fmt_e(v):
    """A number with 13 significant digits and at least three exponent digits."""
    mant, exp = f"{v:.12E}".split("E")
    sign = exp[0]
    digits = exp[1:].lstrip("0").rjust(3, "0")
    return f"{mant}E{sign}{digits}"


def field(text):
    return f"{text[:25]:<25} "


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--years", type=int, default=20)
    ap.add_argument("--seed", type=int, default=2005)
    ap.add_argument("--out", default="temperate_forest.drr")
    args = ap.parse_args()
    rng = random.Random(args.seed)

    lines = []
    lines.append("".join(field(t) for t in ["Time"] + [n for n, _ in NAMES]))
    lines.append("".join(field(t) for t in ["days"] + [u for _, u in NAMES]))

    wr = FIELD_CAPACITY
    t_anom = 0.0
    for day in range(1, 365 * args.years + 1):
        doy = (day - 1) % 365 + 1
        year = (day - 1) / 365.0
        season = math.sin(2 * math.pi * (doy - 115) / 365)

        wet = rng.random() < 0.35
        rain = rng.expovariate(1 / 8.0) if wet else 0.0

        t_anom = 0.7 * t_anom + rng.gauss(0, 2.0)
        t_mean = 8 + 12 * season + t_anom
        t_range = 10 + 2 * season + rng.uniform(-2, 2) - (3 if wet else 0)
        t_max = t_mean + t_range / 2
        t_min = t_mean - t_range / 2

        clear_sky = 15 + 11 * math.sin(2 * math.pi * (doy - 81) / 365)
        irradiance = clear_sky * (rng.uniform(0.35, 0.6) if wet else rng.uniform(0.8, 1.0))

        co2 = 380 + 2 * year

        # Bucket model of the layer's water.
        wr += rain
        warmth = min(1.2, max(0.0, (t_mean + 5) / 25))
        pet = 0.15 * irradiance * warmth
        et = pet * min(1.0, max(0.0, (wr - WILTING) / (FIELD_CAPACITY - WILTING)))
        wr -= et
        drainage = 0.4 * max(0.0, wr - FIELD_CAPACITY) + 0.01 * max(0.0, wr - WILTING)
        wr -= drainage
        if wr > WR_MAX:
            drainage += wr - WR_MAX
            wr = WR_MAX
        wr = max(wr, WR_MIN)
        downslope = 0.7 * drainage
        channel = 0.3 * drainage

        # Atmospheric inputs: dry part plus a wet part carried by the rain.
        nh4_air = 0.15 / 365 + 0.0003 * rain
        no3_air = 0.2 / 365 + 0.00035 * rain
        doc_air = 0.5 / 365 + 0.0015 * rain
        don_air = 0.02 / 365 + 0.0001 * rain

        # Water arriving from upslope, with its solutes (umol L-1).
        inflow = drainage / 3
        nh4_up = N_PER_UMOL_MM * 2 * inflow
        no3_up = N_PER_UMOL_MM * 15 * inflow
        doc_up = C_PER_UMOL_MM * 300 * inflow
        don_up = N_PER_UMOL_MM * 12 * inflow

        row = [day, co2, t_max, t_min, irradiance, nh4_air, no3_air, doc_air, don_air,
               nh4_up, no3_up, doc_up, don_up, wr, downslope, channel]
        lines.append("".join(field(fmt_e(v)) for v in row))

    lines.append("".join(field(fmt_e(0.0)) for _ in range(len(NAMES) + 1)))
    with open(args.out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
