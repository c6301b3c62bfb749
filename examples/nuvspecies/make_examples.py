#!/usr/bin/env python3
"""Writes the example files of the multi-species program: parameter files for
one and for three species, and a yearly driver file. Deterministic: running it
again gives the same files."""

import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
YEARS = 600  # driver rows 0 .. YEARS-1

# Per-species parameters in file order: name template, units, values of the
# three species (a tree, a fast shrub, a nitrogen-fixing tree).
SPECIES_PARAMS = [
    # (key, name, units)
    ("Bamax", "Max Active Tiss Sp{s}", "gC/m2 grnd"),
    ("allom", None, None),
    ("qmin", "Min C:N Sp{s}", "gC/gN"),
    ("qmax", "Max C:N Sp{s}", "gC/gN"),
    ("bC", "LA /gC Sp{s}", "m2/gC"),
    ("bN", "Root Len/gC Sp{s}", "m/gC"),
    ("fC", "Canopy Domin Sp{s}", ""),
    ("fN", "Soil Domin Sp{s}", ""),
    ("gC", "Plant C Uptake Sp{s}", "gC/m2/yr"),
    ("kC", "CO2 Half Sat Sp{s}", "ppmv"),
    ("gN", "Plant N Uptake Sp{s}", "gN/m2/yr"),
    ("kN", "N Half Sat Sp{s}", "gN/m2"),
    ("mA", "Act Tissue Lit Sp{s}", "1/yr"),
    ("mW", "Wood Lit Sp{s}", "1/yr/g(sw-1)C"),
    ("sW", "Wood exp Sp{s}", ""),
    ("qA", "C:N Act Tiss Lit Sp{s}", "gC/gN"),
    ("qW", "C:N Wood Lit Sp{s}", "gC/gN"),
    ("rA", "Act Tiss Resp Sp{s}", "1/yr"),
    ("rW", "Wood Resp Sp{s}", "1/yr"),
    ("a", "Acclim Rate Sp{s}", "1/yr"),
    ("h", "Acclim Damping Sp{s}", "yr"),
    ("gNfix", "Nfix Rate Sp{s}", "gN/m/yr"),
    ("VNfix", "Nfix shutoff{s}", ""),
    ("rNfix", "Nfix C cost Sp{s}", "gC/gN"),
]

SPECIES = [
    # 1: a long-lived tree with much wood
    dict(Bamax=600, qmin=30, qmax=300, bC=0.012, bN=15, fC=1.0, fN=1.0, gC=260, kC=300,
         gN=40, kN=1.0, mA=0.8, mW=0.015, sW=0, qA=50, qW=400, rA=0.5, rW=0.008,
         a=1.0, h=1.0, gNfix=0, VNfix=0, rNfix=8),
    # 2: a fast shrub with little wood, dominant in the soil
    dict(Bamax=300, qmin=25, qmax=120, bC=0.02, bN=25, fC=0.6, fN=1.4, gC=280, kC=350,
         gN=50, kN=1.0, mA=1.2, mW=0.05, sW=0, qA=45, qW=200, rA=0.6, rW=0.02,
         a=1.5, h=1.0, gNfix=0, VNfix=0, rNfix=8),
    # 3: a nitrogen-fixing tree
    dict(Bamax=400, qmin=20, qmax=200, bC=0.012, bN=15, fC=0.9, fN=0.8, gC=240, kC=300,
         gN=30, kN=1.0, mA=0.9, mW=0.02, sW=0, qA=35, qW=300, rA=0.5, rW=0.01,
         a=1.0, h=1.0, gNfix=0.002, VNfix=0.2, rNfix=8),
]
OWN_ALLOMETRY = 1.0    # effect of a species on its own active tissue
OTHER_ALLOMETRY = 0.3  # effect of another species

SHARED = [
    ("Light Extinction", "m2/m2", 0.5),
    ("Soil Resource Ext", "m2/m", 0.0004),
    ("Soil Resource mod", "m2/gN", 0.002),
    ("Soil Resource Ext range", "m2/m", 0.0002),
    ("Q10 on gC", "", 1.3),
    ("Q10 on gN", "", 1.5),
    ("Q10 on rA", "", 2.0),
    ("Q10 on rW", "", 2.0),
    ("Q10 on gNfix", "", 1.5),
    ("Inorg N Loss", "gN^(1-gamma)/m^(2+2gamma)/yr", 0.5),
    ("Inorg N Loss Exp", "", 1.0),
    ("C:N microb byprod", "gC/gN", 10),
    ("Q10 on phi", "", 1.0),
    ("Microb N Uptake/C", "gN/gC", 0.01),
    ("Microb N Half Sat", "gN/m2", 0.5),
    ("Max Micrb C Effic.", "", 0.4),
    ("Max Micrb N Effic.", "", 0.4),
    ("Decomp Rate", "1/yr", 0.04),
    ("Q10 on psi", "", 2.0),
    ("Organic C Loss", "1/yr", 0.001),
    ("C:N leached OM", "gC/gN", 30),
    ("free Nfix Rate", "gN/gC/yr", 0.00002),
    ("free Nfix shutoff", "", 1.0),
    ("free Nfix C cost", "gC/gN", 5),
    ("Max sorbed N", "gN/m2", 5),
    ("slope", "", 2),
    ("fitting par", "", 1.2),
    ("DB0all", "", 0.97),
    ("DBkall", "", -4),
    ("DBwt", "", 0.5),
]
DISTURBANCE = dict(DB0=0.9, DBk=-6, frac=0.6)
IMMIGRATION = dict(imm0=0.7, immk=10)

INITIAL = dict(Bc=3000, Bn=30, Vc=0.5, DC=8000, DN=400, EN=1.0)


def delphi_real(v):
    """A real as the platform's unformatted output: width 23, a sign column, one
    digit, 14 decimals, "E", a sign and four exponent digits."""
    if v == 0:
        mant, exp = 0.0, 0
    else:
        exp = math.floor(math.log10(abs(v)))
        mant = abs(v) / 10 ** exp
        mant = round(mant, 14)
        if mant >= 10:
            mant /= 10
            exp += 1
    sign = "-" if v < 0 else " "
    text = "%s%.14fE%s%04d" % (sign, mant, "+" if exp >= 0 else "-", abs(exp))
    return "%23s" % text


def e13(v):
    """"%-20.13e" of the program's formatting routine: 13 significant digits and
    at least three exponent digits."""
    s = "%.12E" % v
    mant, exp = s.split("E")
    e = int(exp)
    return "%-20.20s" % ("%sE%s%03d" % (mant, "+" if e >= 0 else "-", abs(e)))


def par_line(name, value, units):
    return "%-20.20s%s %-20.20s\n" % (name, delphi_real(value), units)


def write_par(path, J):
    lines = ["%-20.20s %-20.20s\n" % ("ZLK NUV", "1.1.0")]
    for s in range(1, J + 1):
        lines.append(par_line("Sp. %d C" % s, INITIAL["Bc"], "gC m-2ground"))
        lines.append(par_line("Sp. %d N" % s, INITIAL["Bn"], "gN m-2ground"))
        lines.append(par_line("Sp. %d Vc" % s, INITIAL["Vc"], ""))
    lines.append(par_line("DC", INITIAL["DC"], "gC m-2ground"))
    lines.append(par_line("DN", INITIAL["DN"], "gN m-2ground"))
    lines.append(par_line("EN", INITIAL["EN"], "gN m-2ground"))
    for s in range(1, J + 1):
        sp = SPECIES[s - 1]
        for key, name, units in SPECIES_PARAMS:
            if key == "allom":
                for i in range(1, 6):
                    if i <= J:
                        v = OWN_ALLOMETRY if i == s else OTHER_ALLOMETRY
                        lines.append(par_line("Allometry Eff %d on %d" % (i, s), v, "gC/gC"))
                    else:
                        lines.append(par_line("", 0, ""))
            else:
                lines.append(par_line(name.format(s=s), sp[key], units))
    for name, units, v in SHARED:
        lines.append(par_line(name, v, units))
    for i in range(1, 6):
        lines.append(par_line("DB0%d" % i, DISTURBANCE["DB0"], ""))
        lines.append(par_line("DBk%d" % i, DISTURBANCE["DBk"], ""))
        lines.append(par_line("frac%d" % i, DISTURBANCE["frac"], ""))
    for i in range(1, 6):
        lines.append(par_line("imm0%d" % i, IMMIGRATION["imm0"], ""))
        lines.append(par_line("immk%d" % i, IMMIGRATION["immk"], ""))
    with open(path, "w", newline="\n") as f:
        f.writelines(lines)


def write_drr(path):
    rng = random.Random(20240611)
    names = ["CO2", "Air Temp", "Irradiance", "N Deposition"]
    units = ["ppmv", "deg C", "MJ m-2 day-1", "gN m-2 yr-1"]
    out = ["".join("%-20.20s " % t for t in ["Time"] + names) + "\n",
           "".join("%-20.20s " % t for t in ["year"] + units) + "\n"]
    for year in range(YEARS):
        co2 = 280 + 120 / (1 + math.exp(-(year - 450) / 40))   # rises late in the record
        temp = 8 + 0.6 * math.sin(2 * math.pi * year / 60) + rng.gauss(0, 0.7)
        irr = 12 + rng.gauss(0, 0.6)
        dep = 0.4 + 0.8 / (1 + math.exp(-(year - 420) / 30))   # deposition rises too
        out.append("".join(e13(v) + " " for v in [year, co2, temp, irr, dep]) + "\n")
    with open(path, "w", newline="\n") as f:
        f.writelines(out)


if __name__ == "__main__":
    write_par(os.path.join(HERE, "species1.par"), 1)
    write_par(os.path.join(HERE, "species3.par"), 3)
    write_drr(os.path.join(HERE, "species.drr"))
