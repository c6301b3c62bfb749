// Every quantity of the NUV2005 daily model, declared once: one list per
// table, in table (and file) order. The table indices (st, dr, pr, pa), the
// definition routine's texts, the parameter counts of the processes, the
// working values of the derivatives routine and the slots that carry values
// between the tables and the working values are all built from these lists.
#pragma once

// clang-format off

// States: symbol, name, units.
#define NUV2005D_STATES(X)                                                      \
  X(Enh4,      "N: NH4 Inorganic",        "g N m-2")                            \
  X(Eno3,      "N: NO3 Inorganic",        "g N m-2")                            \
  X(Bc,        "C: Biomass",              "g C m-2")                            \
  X(Bn,        "N: Biomass",              "g N m-2")                            \
  X(Dc,        "C: Detrital",             "g C m-2")                            \
  X(Dn,        "N: Detrital",             "g N m-2")                            \
  X(Vc,        "C: Effort",               "unitless")                           \
  X(Vn,        "N: Effort",               "unitless")                           \
  X(mrNup,     "N: Mean Un cost",         "g C-1 g N")                          \
  X(Jday,      "Julian Day",              "day")                                \
  X(Dday,      "Degree Day",              "deg C")                              \
  X(CumUcv,    "Cum GPP",                 "g C m-2 yr-1")                       \
  X(CumRcv,    "Cum Plant Resp",          "g C m-2 yr-1")                       \
  X(CumRcva,   "Cum Plant Active Resp",   "g C m-2 yr-1")                       \
  X(CumRcvw,   "Cum Plant Wood Resp",     "g C m-2 yr-1")                       \
  X(CumLcv,    "Cum Litter C",            "g C m-2 yr-1")                       \
  X(CumRNe,    "Cum N Inputs Air",        "g N m-2 yr-1")                       \
  X(CumRnh4e,  "Cum NH4 Inputs Air",      "g N m-2 yr-1")                       \
  X(CumRno3e,  "Cum NO3 Inputs Air",      "g N m-2 yr-1")                       \
  X(CumRN,     "Cum N Inputs Air+Upslop", "g N m-2 yr-1")                       \
  X(CumLnv,    "Cum Litter N",            "g N m-2 yr-1")                       \
  X(CumUnh4v,  "Cum NH4 Uptake",          "g N m-2 yr-1")                       \
  X(CumUno3v,  "Cum NO3 Uptake",          "g N m-2 yr-1")                       \
  X(CumUnv,    "Cum N Uptake",            "g N m-2 yr-1")                       \
  X(CumLnh4d,  "Cum NH4 Losses downslop", "g N m-2 yr-1")                       \
  X(CumLno3d,  "Cum NO3 Losses downslop", "g N m-2 yr-1")                       \
  X(CumLnh4c,  "Cum NH4 Losses channel",  "g N m-2 yr-1")                       \
  X(CumLno3c,  "Cum NO3 Losses channel",  "g N m-2 yr-1")                       \
  X(CumLndin,  "Cum DIN Losses",          "g N m-2 yr-1")                       \
  X(CumRnm,    "Cum Gross Mineralizatio", "g N m-2 yr-1")                       \
  X(CumUnh4m,  "Cum NH4 Immobilization",  "g N m-2 yr-1")                       \
  X(CumUno3m,  "Cum NO3 Immobilization",  "g N m-2 yr-1")                       \
  X(CumUnm,    "Cum Tot Immobilization",  "g N m-2 yr-1")                       \
  X(CumNNmin,  "Cum Net N Min",           "g N m-2 yr-1")                       \
  X(CumRcm,    "Cum Soil Resp",           "g C m-2 yr-1")                       \
  X(CumNfix,   "Cum N fixation",          "g N m-2 yr-1")                       \
  X(CumLcve,   "Cum Litt C Evergreen",    "g C m-2 yr-1")                       \
  X(CumLcvd,   "Cum Litt C Deciduous",    "g C m-2 yr-1")                       \
  X(CumLcvf,   "Cum Litt C Total foliag", "g C m-2 yr-1")                       \
  X(CumLcvr,   "Cum Litt C Total root",   "g C m-2 yr-1")                       \
  X(CumLcva,   "Cum Litt C Total active", "g C m-2 yr-1")                       \
  X(CumLcvw,   "Cum Litt C Total wood",   "g C m-2 yr-1")                       \
  X(CumLnve,   "Cum Litt N Evergreen",    "g N m-2 yr-1")                       \
  X(CumLnvd,   "Cum Litt N Deciduous",    "g N m-2 yr-1")                       \
  X(CumLnvf,   "Cum Litt N Total foliag", "g N m-2 yr-1")                       \
  X(CumLnvr,   "Cum Litt N Total root",   "g N m-2 yr-1")                       \
  X(CumLnva,   "Cum Litt N Total active", "g N m-2 yr-1")                       \
  X(CumLnvw,   "Cum Litt N Total wood",   "g N m-2 yr-1")                       \
  X(CumLdocd,  "Cum DOC loss downslope",  "g C m-2 yr-1")                       \
  X(CumLdond,  "Cum DON loss downslope",  "g N m-2 yr-1")                       \
  X(CumLdocc,  "Cum DOC loss channel",    "g C m-2 yr-1")                       \
  X(CumLdonc,  "Cum DON loss channel",    "g N m-2 yr-1")                       \
  X(CumLdoc,   "Cum DOC loss total",      "g C m-2 yr-1")                       \
  X(CumLdon,   "Cum DON loss total",      "g N m-2 yr-1")                       \
  X(CumLnd,    "Cum tot N loss downslop", "g N m-2 yr-1")                       \
  X(CumLnc,    "Cum tot N loss channel",  "g N m-2 yr-1")                       \
  X(CumLnt,    "Cum tot N loss aq+denit", "g N m-2 yr-1")                       \
  X(CumLnitr,  "Cum Nitrification",       "g N m-2 yr-1")                       \
  X(CumLdenit, "Cum Denitrification",     "g N m-2 yr-1")                       \
  X(CumNPP,    "Cum NPP",                 "g C m-2 yr-1")                       \
  X(CumNEP,    "Cum NEP",                 "g C m-2 yr-1")                       \
  X(CumLnh4,   "Cum NH4 Loss total",      "g N m-2 yr-1")                       \
  X(CumLno3,   "Cum NO3 Loss total",      "g N m-2 yr-1")

// Drivers: symbol, name, units.
#define NUV2005D_DRIVERS(X)                                                     \
  X(Ec,    "D: C Atmospheric CO2",    "ml m-3")                                 \
  X(Tamax, "D: Air temperature max",  "deg C")                                  \
  X(Tamin, "D: Air temperature min",  "deg C")                                  \
  X(Io,    "D: I Above canopy irrad", "MJ m-2 day-1")                           \
  X(Rnh4e, "D: NH4 Atmospheric Inpu", "g N m-2 day-1")                          \
  X(Rno3e, "D: NO3 Atmospheric Inpu", "g N m-2 day-1")                          \
  X(Rdoce, "D: DOC Atmospheric Inpu", "g N m-2 day-1")                          \
  X(Rdone, "D: DON Atmospheric Inpu", "g N m-2 day-1")                          \
  X(Rnh4u, "D: NH4 upslope input",    "g N m-2 day-1")                          \
  X(Rno3u, "D: NO3 upslope input",    "g N m-2 day-1")                          \
  X(Rdocu, "D: DOC upslope input",    "g C m-2 day-1")                          \
  X(Rdonu, "D: DON upslope input",    "g N m-2 day-1")                          \
  X(Wr,    "D: H2O content",          "mm H2O")                                 \
  X(Drd,   "D: FlxH2O downslope",     "mm H2O day-1")                           \
  X(Drc,   "D: FlxH2O to channel",    "mm H2O day-1")

// Model processes (table entries 64 on, after the states' derivatives):
// symbol, name, units, colour class. Season Length (dum3), Temperature
// Response (dum) and Soil layer properties (dum2) are headings for their
// parameters, and the fixation switch (swNfix) stays off: all four are always 0.
#define NUV2005D_PROCESSES(X)                                                   \
  X(Ta,      "Average daily air temp",  "deg C",          2)                    \
  X(fc,      "Daily canopy fraction",   "unitless",       2)                    \
  X(dum3,    "Season Length",           "none",           2)                    \
  X(Ba,      "C Active Tissue",         "g C m-2",        0)                    \
  X(q,       "C:N Optimal Veg",         "g C g N",        2)                    \
  X(Sc,      "Leaf Area",               "m2 m-2",         2)                    \
  X(Sn,      "Root Length",             "m m-2",          2)                    \
  X(GC,      "C Growth Sub Corrected",  "g C m-2 day-1",  0)                    \
  X(Gnh4,    "N NH4 Growth Sub Correc", "g N m-2 day-1",  1)                    \
  X(Gno3,    "N NO3 Growth Sub Correc", "g N m-2 day-1",  1)                    \
  X(UCv,     "Gross Photosynthesis",    "g C m-2 day-1",  0)                    \
  X(Unh4v,   "N NH4 Plant Uptake",      "g N m-2 day-1",  1)                    \
  X(Uno3v,   "N NO3 Plant Uptake",      "g N m-2 day-1",  1)                    \
  X(UNv,     "N Ntot Plant Uptake",     "g N m-2 day-1",  1)                    \
  X(rNup,    "N Uptake Cost",           "g C g-1 N",      1)                    \
  X(Unfix,   "N fixation",              "g N m-2 day-1",  1)                    \
  X(Swle,    "Lit evergreen switch",    "unitless",       2)                    \
  X(Swlr,    "Lit root switch",         "unitless",       2)                    \
  X(Swld,    "Lit decid switch",        "unitless",       2)                    \
  X(Swlw,    "Lit wood switch",         "unitless",       2)                    \
  X(LCv,     "C litter loss",           "g C m-2 day-1",  0)                    \
  X(LNv,     "N litter loss",           "g N m-2 day-1",  1)                    \
  X(RCv,     "Plant Respiration",       "g C m-2 day-1",  0)                    \
  X(RCva,    "Active Tissue Respirati", "g C m-2 day-1",  0)                    \
  X(RCvw,    "Wood Respiration",        "g C m-2 day-1",  0)                    \
  X(A,       "Acclimation potential",   "unitless",       2)                    \
  X(dum,     "Temperature Response",    "none",           2)                    \
  X(Msp,     "Ucv Moisture Response",   "unitless",       2)                    \
  X(Msd,     "Decomp Moisture Respons", "unitless",       2)                    \
  X(Lcve,    "Litt C Evergreen",        "g C m-2 day-1",  3)                    \
  X(Lcvd,    "Litt C Deciduous",        "g C m-2 day-1",  3)                    \
  X(Lcvf,    "Litt C Total Foliage",    "g C m-2 day-1",  3)                    \
  X(Lcvr,    "Litt C Total root",       "g C m-2 day-1",  3)                    \
  X(Lcva,    "Litt C Total Active",     "g C m-2 day-1",  3)                    \
  X(Lcvw,    "Litt C Wood",             "g C m-2 day-1",  3)                    \
  X(Lnve,    "Litt N Evergreen",        "g N m-2 day-1",  3)                    \
  X(Lnvd,    "Litt N Deciduous",        "g N m-2 day-1",  3)                    \
  X(Lnvf,    "Litt N Total Foliage",    "g N m-2 day-1",  3)                    \
  X(Lnvr,    "Litt N Total root",       "g N m-2 day-1",  3)                    \
  X(Lnva,    "Litt N Total Active",     "g N m-2 day-1",  3)                    \
  X(Lnvw,    "Litt N Wood",             "g N m-2 day-1",  3)                    \
  X(swNfix,  "Nfixation switch",        "none",           3)                    \
  X(Hcv,     "C Biomass harvest",       "g C m-2 day-1",  1)                    \
  X(Hnv,     "H Biomass harvest",       "g N m-2 day-1",  1)                    \
  X(dum2,    "Soil layer properties",   "none",           2)                    \
  X(theta,   "C:N Microbial Consump",   "g C g-1 N",      2)                    \
  X(Unh4m,   "N NH4 Immobilization",    "g N m-2 day-1",  1)                    \
  X(Uno3m,   "N NO3 Immobilization",    "g N m-2 day-1",  1)                    \
  X(UNm,     "N Ntot Immobilization",   "g N m-2 day-1",  1)                    \
  X(Mn,      "N Microbe Consumption",   "g N m-2 day-1",  1)                    \
  X(LambdaC, "C Microbial Efficiency",  "unitless",       0)                    \
  X(LambdaN, "N Microbial Efficiency",  "unitless",       1)                    \
  X(Rcm,     "C Microbial Respiration", "g C m-2 day-1",  0)                    \
  X(Rnm,     "N Gross Mineralization",  "g N m-2 day-1",  1)                    \
  X(Enh4aq,  "N NH4 dissolved",         "umol N L-1",     2)                    \
  X(Eno3aq,  "N NO3 dissolved",         "umol N L-1",     2)                    \
  X(Nnmin,   "N Net N Mineralization",  "g N m-2 day-1",  3)                    \
  X(Docaq,   "C: DOC aqueous",          "umol C L-1 H2O", 1)                    \
  X(Donaq,   "N: DON aqueous",          "umol N L-1 H2O", 1)                    \
  X(Lnh4d,   "N NH4 loss downslope",    "g N m-2 day-1",  1)                    \
  X(Lno3d,   "N NO3 loss downslope",    "g N m-2 day-1",  1)                    \
  X(Lnh4c,   "N NH4 loss channel",      "g N m-2 day-1",  1)                    \
  X(Lno3c,   "N NO3 loss channel",      "g N m-2 day-1",  1)                    \
  X(Lndin,   "N DIN tot leaching loss", "g N m-2 day-1",  1)                    \
  X(Lnd,     "N total leaching downsl", "g N m-2 day-1",  1)                    \
  X(Lnc,     "N total leaching channe", "g N m-2 day-1",  1)                    \
  X(Lnt,     "N total loss (aq+denit)", "g N m-2 day-1",  1)                    \
  X(Ldocd,   "C DOC loss downslope",    "g C m-2 day-1",  1)                    \
  X(Ldond,   "N DON loss downslope",    "g N m-2 day-1",  1)                    \
  X(Ldocc,   "C DOC loss channel",      "g C m-2 day-1",  1)                    \
  X(Ldonc,   "N DON loss channel",      "g N m-2 day-1",  1)                    \
  X(Ldoc,    "C DOC loss total",        "g C m-2 day-1",  1)                    \
  X(Ldon,    "N DON loss total",        "g N m-2 day-1",  1)                    \
  X(Msnitr,  "Nitrification Moisture ", "unitless",       4)                    \
  X(Tnitr,   "Nitrification Temp Resp", "unitless",       4)                    \
  X(Lnitr,   "N NH4 Nitrification",     "g N m-2 day-1",  0)                    \
  X(Ldenit,  "N NO3 Denitrification",   "g N m-2 day-1",  0)                    \
  X(qveg,    "C:N Veg Actual",          "g C g-1 N",      3)                    \
  X(qsoil,   "C:N Soil Actual",         "g C g-1 N",      3)                    \
  X(NPP,     "NPP daily",               "g C m-2 day-1",  2)                    \
  X(NEP,     "NEP daily",               "g C m-2 day-1",  2)                    \
  X(Ect,     "C Ecosystem total",       "g C m-2",        3)                    \
  X(Ent,     "N Ecosystem total",       "g N m-2",        3)

// Parameters: owning process, symbol, name, units. Listed process by process,
// in process order, so that each sits where the parameter table puts it.
#define NUV2005D_PARAMS(X)                                                      \
  X(fc,     fcmin,      "Minimum canopy fraction",      "unitless")             \
  X(dum3,   Jdegstart,  "Julian day start Dday count",  "day")                  \
  X(dum3,   Ddbud,      "Degree Day bud break",         "deg C")                \
  X(dum3,   Ddfull,     "Degree Day full canopy",       "deg C")                \
  X(dum3,   tau,        "mrNup adjustment rate",        "day-1")                \
  X(Ba,     Bamax,      "Maximum active tissue",        "g C m-2")              \
  X(Ba,     c,          "Allometric parameter",         "none")                 \
  X(q,      qmin,       "Minimum C:N",                  "g C g-1 N")            \
  X(q,      qmax,       "Maximum C:N",                  "g C g-1 N")            \
  X(q,      qa,         "Active tissue C:N",            "g C g-1 N")            \
  X(q,      qw,         "Wood C:N",                     "g C g-1 N")            \
  X(Sc,     bbc,        "Leaf area per unit C",         "m2 g-1 C")             \
  X(Sn,     bbn,        "Root length per unit C",       "m g-1 C")              \
  X(GC,     ggc,        "Canopy quantum yield",         "g C MJ-1")             \
  X(GC,     kc,         "CO2 half sat",                 "ml m-3")               \
  X(Gnh4,   ggnh4,      "Max plant NH4 uptake",         "g N m-2 day-1")        \
  X(Gnh4,   knh4,       "Inorg N half sat",             "umol N L-1 H2O")       \
  X(Gno3,   ggno3,      "Max plant NO3 uptake",         "g N m-2 day-1")        \
  X(Gno3,   kno3,       "Inorg N half sat",             "umol N L-1 H2O")       \
  X(UCv,    ki,         "Light Extinction Coeff",       "m2 m-2")               \
  X(UNv,    ks,         "Soil resource extinction",     "m2 m-1")               \
  X(Unfix,  gnfix,      "N fixation constant",          "g2 N g-1 C m-2 day-1") \
  X(Unfix,  rnfix,      "N fixation cost",              "g C g-1 N")            \
  X(Unfix,  knfix,      "N fix cost half saturation",   "g C g-1 N")            \
  X(Swle,   betaSle,    "Evergreen Lit change rate",    "day-1")                \
  X(Swle,   Jdestart,   "Jday evergreen lit start",     "day")                  \
  X(Swle,   Jdeend,     "Jday evergreen lit stop",      "day")                  \
  X(Swlr,   betaSlr,    "Root Lit change rate",         "day-1")                \
  X(Swlr,   Jdrstart,   "Jday root lit start",          "day")                  \
  X(Swlr,   Jdrend,     "Jday root lit stop",           "day")                  \
  X(Swld,   betaSld,    "Decid Lit change rate",        "day-1")                \
  X(Swld,   Jddstart,   "Jday decid lit start",         "day")                  \
  X(Swld,   Jddend,     "Jday decid lit stop",          "day")                  \
  X(Swlw,   betaSlw,    "Wood Lit change rate",         "day-1")                \
  X(Swlw,   Jdwstart,   "Jday wood lit start",          "day")                  \
  X(Swlw,   Jdwend,     "Jday wood lit stop",           "day")                  \
  X(LCv,    ma,         "Active tissue loss rate",      "day-1")                \
  X(LCv,    mw,         "Wood loss rate",               "day-1")                \
  X(RCv,    ra,         "Active tissue resp rate",      "day-1")                \
  X(RCv,    rw,         "Wood respiration rate",        "day-1")                \
  X(A,      aa,         "Acclimation rate",             "day-1")                \
  X(A,      h,          "Acclim damping coefficient",   "day")                  \
  X(dum,    Q10gc,      "Carbon uptake Q10",            "unitless")             \
  X(dum,    Q10gn,      "Nitrogen uptake Q10",          "unitless")             \
  X(dum,    Q10ra,      "Active tissue Resp Q10",       "unitless")             \
  X(dum,    Q10rw,      "Woody tissue Resp Q10",        "unitless")             \
  X(dum,    Q10d,       "Decomposition Q10",            "unitless")             \
  X(dum,    Q10Nfix,    "Nitrogen fixation Q10",        "unitless")             \
  X(Msp,    Ww,         "Soil Water at Wilting",        "mm H2O")               \
  X(Msp,    bmsp,       "C Uptake Wr sensitivity",      "unitless")             \
  X(Msd,    alphaSD,    "Decomp moisture par",          "unitless")             \
  X(Msd,    Wrmin,      "Decomp Minimum Soil water",    "mm H2O")               \
  X(Msd,    Wropt,      "Decomp Optimum Soil water",    "mm H2O")               \
  X(Hcv,    Jdharvest,  "Julian day harvest",           "Julian day")           \
  X(Hcv,    gammaH,     "Harvest rate",                 "day-1")                \
  X(dum2,   z,          "Layer thickness",              "m")                    \
  X(dum2,   rhos,       "Soil bulk density",            "g m-3")                \
  X(dum2,   thetas,     "Porosity",                     "fraction")             \
  X(theta,  epsilonC,   "Maximum Microbe C Eff",        "unitless")             \
  X(theta,  epsilonN,   "Maximum Microbe N Eff",        "unitless")             \
  X(theta,  phi,        "C:N Microbial Byproducts",     "g C g-1 N")            \
  X(UNm,    psi,        "Decomp rate",                  "day-1")                \
  X(UNm,    alphaNH4,   "Microbe NH4 uptake",           "g C g-1 N")            \
  X(UNm,    alphaNO3,   "Microbe NO3 uptake",           "g C g-1 N")            \
  X(UNm,    knh4m,      "Microbial NH4 half sat",       "umol N L-1 H2O")       \
  X(UNm,    kno3m,      "Microbial NO3 half sat",       "umol N L-1 H2O")       \
  X(Enh4aq, Vnh4smax,   "Max sorbed NH4",               "g N m-2")              \
  X(Enh4aq, etaenh4,    "Sorbed NH4 Half Saturation",   "umol N L-1")           \
  X(Docaq,  alphaDOC,   "Dissolved DOC fraction",       "none")                 \
  X(Docaq,  Vdocsmax,   "Max Sorbed DOC",               "g C g-1 soil")         \
  X(Docaq,  etaDoc,     "DOC sorbtion half sat ct",     "umol C L-1 H2O")       \
  X(Docaq,  qDOM,       "C:N dissolved organic matter", "g C g-1 N")            \
  X(Lnitr,  gammaNitr,  "Nitrification rate",           "day-1")                \
  X(Lnitr,  knh4Nitr,   "Nitrification half sat",       "umol N L-1 H2O")       \
  X(Lnitr,  lambdaMax,  "Nitr Max wfps",                "fraction")             \
  X(Lnitr,  lambdaOpt,  "Nitr Opt wfps",                "fraction")             \
  X(Lnitr,  lambdaMin,  "Nitr Min wfps",                "fraction")             \
  X(Lnitr,  dnitr,      "Nitr Mois resp param",         "unitless")             \
  X(Lnitr,  Tnitmax,    "Nitr Max Temp",                "deg C")                \
  X(Lnitr,  Tnitopt,    "Nitr Opt Temp",                "deg C")                \
  X(Lnitr,  anitr,      "Nitr Temp resp param",         "unitless")             \
  X(Lnitr,  bnitr,      "Nitr Temp resp param",         "unitless")             \
  X(Ldenit, gammaDenit, "Denitrification switch",       "unitless")             \
  X(Ldenit, aFno3,      "Nitrate coefficient",          "unitless")             \
  X(Ldenit, bFno3,      "Nitrate exponent",             "unitless")             \
  X(Ldenit, aFco2,      "Respiration coefficient",      "unitless")             \
  X(Ldenit, bFco2,      "Respiration exponent",         "unitless")             \
  X(Ldenit, aFh2o,      "Soil water minimum",           "unitless")             \
  X(Ldenit, bFh2o,      "Soil water parameter",         "unitless")             \
  X(Ldenit, cFh2o,      "Soil water factor",            "wfps-1")               \
  X(Ldenit, dFh2o,      "Soil water parameter",         "unitless")             \
  X(Ldenit, eFh2o,      "Soil water parameter",         "unitless")


// clang-format on
