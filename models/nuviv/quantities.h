// Every quantity of NUVIV, declared once for both revisions of the model: one
// list per table, in table (and file) order. Each entry says which revisions
// carry it: Both, First (only the first revision) or Second (only the second);
// a revision's table is the list with the other revision's entries left out.
// Where the two revisions label a quantity differently, the entry gives both
// texts as ByRevision(first, second). The table indices of each revision (st,
// dr, pr, pa in vocabulary.h), the definition routine's texts and counts, the
// working values of the derivatives routine and the slots that carry values
// between the tables and the working values are all built from these lists.
//
// Each list takes the macro X to apply to its entries and an argument R that
// it hands to X unchanged (the revision a table is built for). A symbol that is
// a macro of the standard headers carries a trailing '_' here (EDOM_, because
// <cerrno> defines EDOM); the tables show it without.
#pragma once

namespace nuv::nuviv {

// Names the revision for C++ code, while the lists below are filtered by the preprocessor tokens
// FIRST and SECOND, which know nothing of this enum. Each revision's source file therefore states
// its revision twice: model_r1.cpp expands the lists with FIRST and puts kFirst in its
// RevisionTables, and model_r2.cpp does the same with SECOND and kSecond. Adding an enumerator
// does not by itself give a new table; the new revision also needs its own token and one NUVIV_IN_
// macro for each of the tags Both, First and Second.
enum class Revision { kFirst, kSecond };

}  // namespace nuv::nuviv

// NUVIV_IN(R, tag, ...) gives what follows the tag when revision R (FIRST or
// SECOND) carries entries of that tag, and nothing otherwise.
#define NUVIV_IN(R, tag, ...) NUVIV_IN_##R##_##tag(__VA_ARGS__)
// NUVIV_IN reaches this macro by pasting its first two arguments into a name, so FIRST with Both
// gives NUVIV_IN_FIRST_Both. Operands of ## are not expanded first, so the revision and the tag
// have to arrive as exactly these tokens, and case matters: FIRST is the revision being built,
// First is a tag on an entry. A misspelt tag forms a name that is no macro, so it is left in the
// source text and not dropped quietly. __VA_ARGS__ passes the text on with its commas, so a whole
// initializer or declaration can be given.
#define NUVIV_IN_FIRST_Both(...) __VA_ARGS__
// The tag First is used by four states, cumNin, cumNout, cumPin and cumPout, which take places 61
// to 64 of the first revision. In the second revision the same places go to cum1, cum2, cumLCWC
// and cumNitr. As four entries stand against four, the shared states after them keep their places
// in both: cumNfix is 65, DDay 66 and cumNSNfix 67. Adding or removing an entry on one side alone
// would shift those three in that revision and break the match for data or code that relies on
// place and not on symbol.
#define NUVIV_IN_FIRST_First(...) __VA_ARGS__
// Expands to nothing, so the entry leaves no gap and the next one moves up. The lists put no comma
// between entries, so a macro that needs a separator has to place it inside the arguments of
// NUVIV_IN; a comma outside would stay behind for each dropped entry and spoil an initializer or
// enum. In the parameter list, for example, phiNII disappears here and alphaNH4 directly follows
// phiN.
#define NUVIV_IN_FIRST_Second(...)
// Keeps the same entries as its FIRST counterpart, but not always at the same place, so an index
// from one revision must not be used in the other. Counted from one, alphaNH4 is parameter 101 in
// the first revision and 102 in the second, because phiNII comes before it; alphaPO4 is 114 and
// 116, because phiPII adds another. Shared model processes keep their order number, yet their
// table entries move with the number of states in front of them: UC, the 25th, is entry 67 + 25 =
// 92 in the first revision and 80 + 25 = 105 in the second.
#define NUVIV_IN_SECOND_Both(...) __VA_ARGS__
// Removes the four nitrogen and phosphorus input and loss totals from the second revision, so
// whatever is built from the lists for it has no such symbol. Code compiled for both revisions
// cannot name cumNin or its three companions without a revision check that keeps the name from
// being looked up; an ordinary run-time test would still fail to compile.
#define NUVIV_IN_SECOND_First(...)
// Second-only drivers and processes stand at the end of their lists, which keeps the order numbers
// of the shared ones equal in both revisions; a new one placed in the middle would shift those
// after it. Parameters are grouped by owning process instead, so phiNII and phiPII sit inside
// their groups, and the unbroken run of second-only ones starts at CP1. An entry's tag also has to
// fit its owner: DNtr and calib are second-only processes, so the parameters listed under them
// carry Second too, and one tagged Both would name a process that the first revision lacks.
#define NUVIV_IN_SECOND_Second(...) __VA_ARGS__

// clang-format off

// State variables: revisions, symbol, name, units.
#define NUVIV_STATES(X, R)                                             \
  X(R, Both,    BC,         "biomass C",              "g C m-2")       \
  X(R, Both,    BN,         "biomass N",              "g N m-2")       \
  X(R, Both,    BP,         "biomass P",              "g P m-2")       \
  X(R, Both,    VC,         "effort C",               "effort g-1 DW") \
  X(R, Both,    VNH4,       "effort NH4",             "effort g-1 DW") \
  X(R, Both,    VNO3,       "effort NO3",             "effort g-1 DW") \
  X(R, Both,    VP,         "effort PO4",             "effort g-1 DW") \
  X(R, Both,    VI,         "effort light",           "effort g-1 DW") \
  X(R, Both,    VW,         "effort H2O",             "effort g-1 DW") \
  X(R, Both,    VDON,       "effort DON",             "effort g-2 DW") \
  X(R, Both,    VNfix,      "effort Nfix",            "effort g-2 DW") \
  X(R, Both,    DC,         "soil organic C",         "gC m-2")        \
  X(R, Both,    DN,         "soil organic N",         "gC m-2")        \
  X(R, Both,    DP,         "soil organic P",         "gC m-2")        \
  X(R, Both,    WC,         "Woody debris C",         "gC m-2")        \
  X(R, Both,    WN,         "Woody debris N",         "gC m-2")        \
  X(R, Both,    WP,         "Woody debris P",         "gC m-2")        \
  X(R, Both,    SC,         "Phase II SOM C",         "gC m-2")        \
  X(R, Both,    SN,         "Phase II SOM N",         "gC m-2")        \
  X(R, Both,    SP,         "Phase II SOM P",         "gC m-2")        \
  X(R, Both,    ENH4,       "NH4",                    "g N m-2")       \
  X(R, Both,    ENO3,       "NO3",                    "g N m-2")       \
  X(R, Both,    EPO4,       "P PO4",                  "g P m-2")       \
  X(R, Both,    PA,         "P Prim min",             "g P m-2")       \
  X(R, Both,    Pno,        "P non-Occluded",         "g P m-2")       \
  X(R, Both,    Poccl,      "P Occluded",             "g P m-2")       \
  X(R, Both,    EDOM_,      "g labile DOM C",         "g C m-2")       \
  X(R, Both,    EDOMR,      "g recalcitrant DOM C",   "g C m-2")       \
  X(R, Both,    W,          "water",                  "mm")            \
  X(R, Both,    Snow,       "snow pack",              "mm H2O")        \
  X(R, Both,    cumint,     "cum interception",       "mm")            \
  X(R, Both,    RA_C,       "Ave requirement C",      "none")          \
  X(R, Both,    RA_N,       "Ave requirement N",      "none")          \
  X(R, Both,    RA_NH4,     ByRevision("Ave requirement NH4", "Ave yield NH4"), "none") \
  X(R, Both,    RA_NO3,     ByRevision("Ave requirement NO3", "Ave yield NO3"), "none") \
  X(R, Both,    RA_DON,     ByRevision("Ave requirement DON", "Ave yield DON"), "none") \
  X(R, Both,    RA_Nfix,    ByRevision("Ave requirement Nfix", "Ave yield Nfix"), "none") \
  X(R, Both,    RA_P,       "Ave requirement P",      "none")          \
  X(R, Both,    RA_W,       "Ave requirement H2O",    "none")          \
  X(R, Both,    UA_C,       "Ave Acquisition C",      "none")          \
  X(R, Both,    UA_NH4,     "Ave Acquisition NH4",    "none")          \
  X(R, Both,    UA_NO3,     "Ave Acquisition NO3",    "none")          \
  X(R, Both,    UA_P,       "Ave Acquisition PO4",    "none")          \
  X(R, Both,    UA_I,       "Ave Acquisition light",  "none")          \
  X(R, Both,    UA_W,       "Ave Acquisition H2O",    "none")          \
  X(R, Both,    UA_DON,     "Ave Acquisition DON",    "none")          \
  X(R, Both,    UA_Nfix,    "Ave Acquisition Nfix",   "none")          \
  X(R, Both,    cumGPP,     "cum GPP",                "gC m-2")        \
  X(R, Both,    cumNPP,     "cum NPP",                "gC m-2")        \
  X(R, Both,    cumlitC,    "cum litter C",           "gC m-2")        \
  X(R, Both,    cumRm,      "cum microb resp",        "gC m-2")        \
  X(R, Both,    cumNup,     "cum N uptake",           "gN m-2")        \
  X(R, Both,    cumlitN,    "cum litter N",           "gN m-2")        \
  X(R, Both,    cumNmin,    "cum net N min",          "gN m-2")        \
  X(R, Both,    cumPup,     "cum P uptake",           "gP m-2")        \
  X(R, Both,    cumlitP,    "cum litter P",           "gP m-2")        \
  X(R, Both,    cumPmin,    "cum net P min",          "gP m-2")        \
  X(R, Both,    cumPpt,     "cum precipitation",      "mm H2O")        \
  X(R, Both,    cumET,      "cum ET",                 "mm H2O")        \
  X(R, Both,    cumRO,      "cum runoff",             "mm H2O")        \
  X(R, First,   cumNin,     "cum N inputs",           "g N m-2")       \
  X(R, First,   cumNout,    "cum N losses",           "g N m-2")       \
  X(R, First,   cumPin,     "cum P inputs",           "g P m-2")       \
  X(R, First,   cumPout,    "cum P losses",           "g P m-2")       \
  X(R, Second,  cum1,       "cum 1",                  "g N m-2")       \
  X(R, Second,  cum2,       "cum 2",                  "g N m-2")       \
  X(R, Second,  cumLCWC,    "CUM LCWC",               "g m-2")         \
  X(R, Second,  cumNitr,    "Cum nitrification",      "g m-2")         \
  X(R, Both,    cumNfix,    "cum N fixation",         "g P m-2")       \
  X(R, Both,    DDay,       "degree day",             "oC day")        \
  X(R, Both,    cumNSNfix,  "Cum N_S Nfix",           "gN m-2")        \
  X(R, Second,  cumUDOMm,   "Cum UDOMm",              "g N m-2")       \
  X(R, Second,  cumPDOM,    "Cum PDOM",               "g N m-2")       \
  X(R, Second,  cumPDOMR,   "Cum PDOMR",              "g N m-2")       \
  X(R, Second,  cumTIIC,    "CUM TIIC",               "g m-2")         \
  X(R, Second,  cumMIIC,    "CUM MIIC",               "g m-2")         \
  X(R, Second,  cumUNH4m,   "CUM UNH4m",              "g m-2")         \
  X(R, Second,  cumUNO3m,   "CUM UNO3m",              "g m-2")         \
  X(R, Second,  cumUPO4m,   "CUM UPO4m",              "g m-2")         \
  X(R, Second,  cumUNH4,    "CUM UNH4",               "g m-2")         \
  X(R, Second,  cumUNO3,    "CUM UNO3",               "g m-2")         \
  X(R, Second,  cumUDON,    "CUM UDON",               "g m-2")         \
  X(R, Second,  cumPO4P,    "Cum PO4P",               "g m-2")         \
  X(R, Second,  cumDNtr,    "Cum DNtr",               "g m-2")

// Drivers: revisions, symbol, name, units.
#define NUVIV_DRIVERS(X, R)                                  \
  X(R, Both,    ISW,    "total short wave",  "MJ m-2 day-1") \
  X(R, Both,    Tmin,   "Temperature min",   "oC")           \
  X(R, Both,    Tmax,   "Temperature max",   "oC")           \
  X(R, Both,    CA,     "carbon dioxide",    "ppm")          \
  X(R, Both,    INH4,   "NH4 input",         "g N m-2")      \
  X(R, Both,    INO3,   "NO3 input",         "g N m-2")      \
  X(R, Both,    IPO4,   "PO4 input",         "g P m-2")      \
  X(R, Both,    rain,   "ppt",               "mm")           \
  X(R, Both,    IDOM,   "DOM input",         "g N m-2")      \
  X(R, Both,    IDOMR,  "DOMR input",        "g N m-2")      \
  X(R, Both,    IPa,    "apatite input",     "g N m-2")      \
  X(R, Both,    DOT,    "Dept of thaw",      "m")            \
  X(R, Second,  OTS1,   "Observed TS1",      "various")      \
  X(R, Second,  OTS2,   "Observed TS2",      "various")

// Model processes (table entries after the states' derivatives): revisions,
// symbol, name, units, colour class.
#define NUVIV_PROCESSES(X, R)                                                          \
  X(R, Both,    Ta,           "Temperature ave",          "oC",                     4) \
  X(R, Both,    BT,           "Biomass",                  "g DW m-2",               1) \
  X(R, Both,    BA,           "Biomass Active",           "g DW m-2",               0) \
  X(R, Both,    BL,           "Biomass leaf",             "g DW m-2",               0) \
  X(R, Both,    BR,           "Biomass root",             "g DW m-2",               0) \
  X(R, Both,    BW,           "Biomass woody",            "g DW m-2",               0) \
  X(R, Both,    L,            "leaf area",                "m2 m-2",                 0) \
  X(R, Both,    L_max,        "Leaf area max",            "m2 m-2",                 0) \
  X(R, Both,    fc,           "canopy fraction",          "m2 m-2",                 0) \
  X(R, Both,    DELTA_E,      "VPD",                      "MPa",                    4) \
  X(R, Both,    AW,           "Avail. water",             "none",                   4) \
  X(R, Both,    PaW,          "P bal Apatite weatherin",  "g P m-2 day-1",          0) \
  X(R, Both,    PO4P,         "P bal PO4 precipitation",  "g P m-2 day-1",          0) \
  X(R, Both,    PnoW,         "P bal Non-occl weathrng",  "g P m-2 day-1",          0) \
  X(R, Both,    PocclW,       "P bal occld weathering",   "g P m-2 day-1",          0) \
  X(R, Both,    PnoS,         "P bal non-occld stablz",   "g P m-2 day-1",          0) \
  X(R, Both,    psiS,         "soil potential",           "MPa",                    4) \
  X(R, Both,    c_cmax,       "canopy cond max",          "m day-1",                0) \
  X(R, Both,    c_cs,         "canopy cond soil limite",  "m day-1",                0) \
  X(R, Both,    c_cI,         "canopy cond light opt",    "m day-1",                0) \
  X(R, Both,    c_c,          "canopy cond",              "m day-1",                0) \
  X(R, Both,    UCc,          "photosynthesis CO2",       "g C m-2 day-1",          0) \
  X(R, Both,    UCI,          "photosynthesis light",     "g C m-2 day-1",          0) \
  X(R, Both,    UCW,          "photosynthesis water",     "g C m-2 day-1",          0) \
  X(R, Both,    UC,           "C bal photosynthesis",     "g C m-2 day-1",          0) \
  X(R, Both,    UW,           "W bal water uptake",       "mm day-1",               0) \
  X(R, Both,    UWp,          "potential ET",             "mm day-1",               0) \
  X(R, Both,    NH4aq,        "aqueous NH4",              "umol NH4 L-1",           4) \
  X(R, Both,    UNH4,         "N bal NH4 uptake",         "gN m-2 day-1",           0) \
  X(R, Both,    NO3aq,        "aqueous NO3",              "umol NO3 L-1",           4) \
  X(R, Both,    UNO3,         "N bal NO3 uptake",         "gN m-2 day-1",           0) \
  X(R, Both,    DOM,          "Aq labile DOM",            "umol C L-1",             4) \
  X(R, Both,    DOMR,         "Aq recalcitrant DOM",      "umol C L-1",             4) \
  X(R, Both,    UDOM,         "DOM uptake",               "gC m-2 day-1",           0) \
  X(R, Both,    UDON,         "N bal DON uptake",         "gN m-2 day-1",           0) \
  X(R, Both,    UNfix,        "N bal N fixation",         "gN m-2 day-1",           0) \
  X(R, Both,    UNtot,        "N bal total N uptake",     "gN m-2 day-1",           0) \
  X(R, Both,    PO4aq,        "aqueous PO4",              "umol PO4 L-1",           4) \
  X(R, Both,    UPO4,         "P bal PO4 uptake",         "gP m-2 day-1",           0) \
  X(R, Both,    aqN,          "actual N conc.",           "g N g-1 DW",             0) \
  X(R, Both,    qN,           "optimum N conc.",          "g N g-1 DW",             0) \
  X(R, Both,    aqP,          "actual P conc.",           "g P g-1 DW",             0) \
  X(R, Both,    qP,           "optimum P conc.",          "g P g-1 DW",             0) \
  X(R, Both,    LitC,         "C bal Litter C",           "g C m-2 day-1",          1) \
  X(R, Both,    LitN,         "N bal Litter N",           "g N m-2 day-1",          1) \
  X(R, Both,    LitP,         "P bal Litter P",           "g P m-2 day-1",          1) \
  X(R, Both,    LCWC,         "C coarse litter",          "g C m-2 day-1",          1) \
  X(R, Both,    LCWN,         "N coarse litter",          "g N m-2 day-1",          1) \
  X(R, Both,    LCWP,         "P coarse litter",          "g P m-2 day-1",          1) \
  X(R, Both,    LCWCa,        "C CWD activation",         "g C m-2 day-1",          1) \
  X(R, Both,    LCWNa,        "N CWD activation",         "g N m-2 day-1",          1) \
  X(R, Both,    LCWPa,        "P CWD activation",         "g P m-2 day-1",          1) \
  X(R, Both,    RCm,          "maint C req",              "gC m-2 day-1",           1) \
  X(R, Both,    RCPt,         "C bal total plant resp",   "g C m-2 day-1",          1) \
  X(R, Both,    NUE,          "N-use eff",                "gDW g-1 N",              1) \
  X(R, Both,    PUE,          "P-use eff",                "gDW g-1 P",              1) \
  X(R, Both,    WUE,          "H2O-use eff",              "gDW g-1 P",              1) \
  X(R, Both,    Vstar,        "allocatable effort",       "effort g-1 DW",          0) \
  X(R, Both,    RCg,          "growth C req",             "gC m-2 day-1",           1) \
  X(R, Both,    RNg,          "growth N req",             "gN m-2 day-1",           1) \
  X(R, Both,    RPg,          "growth P req",             "gP m-2 day-1",           1) \
  X(R, Both,    yNH4,         "yield NH4",                "g N m-2 day-1",          0) \
  X(R, Both,    yNO3,         "yield NO3",                "g N m-2 day-1",          0) \
  X(R, Both,    yDON,         "yield DON",                "g N m-2 day-1",          0) \
  X(R, Both,    yNfix,        "yield Nfixt",              "g N m-2 day-1",          0) \
  X(R, Both,    sumUy,        "yield x uptake",           "(gNm-2day-1)2",          0) \
  X(R, Both,    RC,           "Total C req",              "g C m-2 day-1",          0) \
  X(R, Both,    RP,           "Total PO4 req",            "g P m-2 day-1",          0) \
  X(R, Both,    RNT,          "Total N req",              "g N m-2 day-1",          0) \
  X(R, Both,    RNH4,         "Total NH4 req",            "g N m-2 day-1",          0) \
  X(R, Both,    RNO3,         "Total NO3 req",            "g N m-2 day-1",          0) \
  X(R, Both,    RDON,         "Total DON req",            "g N m-2 day-1",          0) \
  X(R, Both,    RNfix,        "Total Nfix req",           "g N m-2 day-1",          0) \
  X(R, Both,    PHI,          "Mean req:uptake",          "none",                   0) \
  X(R, Both,    Ci,           "mesophyll CA",             "ppm",                    0) \
  X(R, Both,    VTot,         "Total effort",             "none",                   0) \
  X(R, Both,    VR,           "Total root effort",        "none",                   0) \
  X(R, Both,    VL,           "Total leaf effort",        "none",                   0) \
  X(R, Both,    NPP,          "C bal NPP",                "g C m-2 day-1",          0) \
  X(R, Both,    RO,           "W bal runoff",             "mm day-1",               4) \
  X(R, Both,    LNH4,         "NH4 leach",                "gN m-2 day-1",           4) \
  X(R, Both,    LNO3,         "NO3 leach",                "gN m-2 day-1",           4) \
  X(R, Both,    LDOM,         "C bal DOM leach",          "gC m-2 day-1",           4) \
  X(R, Both,    LDOMR,        "C bal DOMR leach",         "gC m-2 day-1",           4) \
  X(R, Both,    LDON,         "N bal DON leach",          "gN m-2 day-1",           4) \
  X(R, Both,    LDONR,        "N bal DONR leach",         "gN m-2 day-1",           4) \
  X(R, Both,    LNtot,        "N bal total N leach",      "gN m-2 day-1",           4) \
  X(R, Both,    LPO4,         "P bal PO4 leach",          "gP m-2 day-1",           4) \
  X(R, Both,    thetaN,       "thetaN",                   "gC/gN",                  2) \
  X(R, Both,    thetaP,       "thetaP",                   "gC/gP",                  2) \
  X(R, Both,    UNH4m,        "N bal Micr NH4 uptake",    "g N m-2 day-1",          2) \
  X(R, Both,    UNO3m,        "N bal Micr NO3 uptake",    "g N m-2 day-1",          2) \
  X(R, Both,    UDOMm,        "C bal Micr DOM uptake",    "g N m-2 day-1",          2) \
  X(R, Both,    UDONm,        "N bal Micr DON uptake",    "g N m-2 day-1",          2) \
  X(R, Both,    UNmtot,       "N bal tot Micr N uptake",  "g N m-2 day-1",          2) \
  X(R, Both,    UPO4m,        "P bal Micr P uptake",      "g P m-2 day-1",          2) \
  X(R, Both,    MC,           "total C consump",          "g C m-2 day-1",          2) \
  X(R, Both,    MN,           "total N consump",          "g N m-2 day-1",          2) \
  X(R, Both,    MP,           "total P consump",          "g P m-2 day-1",          2) \
  X(R, Both,    lambdaC,      "C efficiency",             "none",                   3) \
  X(R, Both,    lambdaN,      "N efficiency",             "none",                   3) \
  X(R, Both,    lambdaP,      "P efficiency",             "none",                   3) \
  X(R, Both,    Rm,           "C bal Microbial resp",     "g C m-2 day-1",          3) \
  X(R, Both,    RNm,          "N bal gross N min",        "g N m-2 day-1",          3) \
  X(R, Both,    RPm,          "P bal gross P min",        "g P m-2 day-1",          3) \
  X(R, Both,    TIIC,         "C bal Phase II tran",      "g C m-2 day-1",          3) \
  X(R, Both,    TIIN,         "N bal Phase II tran",      "g C m-2 day-1",          3) \
  X(R, Both,    TIIP,         "P bal Phase II tran",      "g C m-2 day-1",          3) \
  X(R, Both,    MIIC,         "C bal Phase II min",       "g C m-2 day-1",          3) \
  X(R, Both,    MIIN,         "N bal Phase II min",       "g C m-2 day-1",          3) \
  X(R, Both,    MIIP,         "P bal Phase II min",       "g C m-2 day-1",          3) \
  X(R, Both,    NNSfix,       "N Bal Non Sym N fix",      "g N m-2 day-1",          3) \
  X(R, Both,    PDOM,         "C bal DOM production",     "gC m-2 day-1",           3) \
  X(R, Both,    PDOMR,        "C bal DOMR production",    "gC m-2 day-1",           3) \
  X(R, Both,    PDON,         "N bal DON production",     "gN m-2 day-1",           3) \
  X(R, Both,    PDONR,        "N bal DONR production",    "gN m-2 day-1",           3) \
  X(R, Both,    Nitr,         "N bal NItrification",      "g N m-2 day-1",          3) \
  X(R, Both,    dVC,          "delta effort C",           "effort g-1 DW day-1",    0) \
  X(R, Both,    dVNH4,        "delta effort NH4",         "effort g-1 DW day-1",    0) \
  X(R, Both,    dVNO3,        "delta effort NO3",         "effort g-1 DW day-1",    0) \
  X(R, Both,    dVDON,        "delta effort DON",         "effort g-2 DW day-1",    0) \
  X(R, Both,    dVNfix,       "delta effort Nfix",        "effort g-2 DW day-1",    0) \
  X(R, Both,    dVP,          "delta effort PO4",         "effort g-1 DW day-1",    0) \
  X(R, Both,    dVI,          "delta effort light",       "effort g-1 DW day-1",    0) \
  X(R, Both,    dVW,          "delta effort H2O",         "effort g-1 DW day-1",    0) \
  X(R, Both,    dVtot,        "delta effort total",       "effort g-2 DW day-1",    0) \
  X(R, Both,    RW,           "Total H2O req",            "mm day-1",               0) \
  X(R, Both,    Ndeptot,      "N bal total Ndep",         "g N m-2 day-1",          4) \
  X(R, Both,    netNmin,      "N bal net N min",          "g N m-2 day-1",          3) \
  X(R, Both,    netPmin,      "P bal net P min",          "g N m-2 day-1",          3) \
  X(R, Both,    NEP,          "C bal NEP",                "g C m-2 day-1",          0) \
  X(R, Both,    NENB,         "N bal Net ecos",           "g N m-2 day-1",          0) \
  X(R, Both,    NEPB,         "P bal Net ecos",           "g P m-2 day-1",          0) \
  X(R, Both,    Cbud,         "C bal budget",             "g C m-2 day-1",          0) \
  X(R, Both,    BTstar,       "biomass w full canopy",    "g C m-2",                0) \
  X(R, Both,    LitCan,       "Canopy litter",            "gr m-2 day-1",           1) \
  X(R, Both,    gWstar,       "optimum canopy cond",      "dum",                    1) \
  X(R, Both,    UWS,          "potential water uptake",   "mm day-1",               1) \
  X(R, Both,    WmGPP,        "Williams GPP",             "gC m-2 day-1",           1) \
  X(R, Both,    SM,           "Snow melt",                "mm day-1",               4) \
  X(R, Both,    Jday,         "Julian Day",               "day",                    4) \
  X(R, Both,    DL,           "Day length",               "hr day-1",               1) \
  X(R, Both,    delta,        "declination",              "radians",                1) \
  X(R, Both,    Intrcpt,      "Interception",             "mm day-1",               4) \
  X(R, Both,    LAMBDA_C,     "requirement ratio CA",     "none",                   1) \
  X(R, Both,    LAMBDA_I,     "requirement ratio light",  "none",                   1) \
  X(R, Both,    LAMBDA_NH4,   "requirement ratio NH4",    "none",                   1) \
  X(R, Both,    LAMBDA_NO3,   "requirement ratio NO3",    "none",                   1) \
  X(R, Both,    LAMBDA_DON,   "requirement ratio DON",    "none",                   1) \
  X(R, Both,    LAMBDA_Nfix,  "requirement ratio Nfix",   "none",                   1) \
  X(R, Both,    LAMBDA_P,     "requirement ratio PO4",    "none",                   1) \
  X(R, Both,    LAMBDA_W,     "requirement ratio H2O",    "none",                   1) \
  X(R, Both,    dUcdVC,       "marginal yield C",         "gC m-2 day-1 effort-1",  0) \
  X(R, Both,    dUcdVW,       "marginal yield W",         "gC m-2 day-1 effort-1",  0) \
  X(R, Both,    dUcIdVI,      "marginal yield I",         "gC m-2 day-1 effort-1",  0) \
  X(R, Both,    dUNdVNH4,     "marginal yield NH4",       "gC m-2 day-1 effort-1",  0) \
  X(R, Both,    dUNdVNO3,     "marginal yield NO3",       "gC m-2 day-1 effort-1",  0) \
  X(R, Both,    dUNdVDON,     "marginal yield DON",       "gC m-2 day-1 effort-1",  0) \
  X(R, Both,    dUNdVNfix,    "marginal yield Nfix",      "gC m-2 day-1 effort-1",  0) \
  X(R, Both,    dUcdVmax,     "max marginal yield C",     "gC m-2 day-1 effort-1",  0) \
  X(R, Both,    BetaNRD,      "near root depletion fac",  "none",                   0) \
  X(R, Both,    rD,           "between root half dista",  "none",                   0) \
  X(R, Both,    RL,           "Root Length",              "m m-2 soil",             0) \
  X(R, Second,  DNtr,         "Denitrification",          "g N m-2 day-1",          4) \
  X(R, Second,  calib,        "Calibration",              "none",                   2)

// Parameters: revisions, owning process, symbol, name, units. Listed process
// by process, in process order, so that each sits where the parameter table
// puts it.
#define NUVIV_PARAMS(X, R)                                                                     \
  X(R, Both,    BA,        BAmax,        "Max BA",                    "gDW m-2")               \
  X(R, Both,    BA,        gammaB,       "BA:BT at low BT",           "none")                  \
  X(R, Both,    BA,        a_sla,        "leaf area per DW",          "m2 g-1 DW")             \
  X(R, Both,    BA,        qC,           "C:DW ratio",                "g C g-1 DW")            \
  X(R, Both,    AW,        theta_f,      "field capacity",            "fraction of soil vol")  \
  X(R, Both,    AW,        theta_w,      "wilting point",             "fraction of soil vol")  \
  X(R, Both,    AW,        psi_f,        "field potential",           "MPa")                   \
  X(R, Both,    AW,        psi_w,        "wilting potential",         "MPa")                   \
  X(R, Both,    AW,        z,            "soil depth",                "m")                     \
  X(R, Both,    AW,        pore,         "soil porosity",             "fraction")              \
  X(R, Both,    AW,        rho_S,        "bulk density",              "Mg m-3")                \
  X(R, Both,    AW,        drain,        "soil drain rate",           "day-1")                 \
  X(R, Both,    AW,        NLsfc,        "non-leaf sfc area",         "m2 m-2")                \
  X(R, Both,    AW,        NLe,          "branch exponent",           "none")                  \
  X(R, Both,    AW,        MBW,          "Mid wood biomass",          "g DW m-2")              \
  X(R, Both,    AW,        IntV,         "intercept volume",          "mm m-2")                \
  X(R, Both,    AW,        SNH4,         "NH4 sorption cap",          "g NH4-N Mg-1 dry soil") \
  X(R, Both,    AW,        etaNH4,       "NH4 affinity const",        "umol NH4 L-1")          \
  X(R, Both,    AW,        SDOM,         "DOM sorption cap",          ByRevision("g DOM-M Mg-1 dry soil", "g DOM-C Mg-1 dry soil")) \
  X(R, Both,    AW,        etaDOM,       "DOM affinity const",        ByRevision("umol DOM L-1", "umol DOM-C L-1")) \
  X(R, Both,    AW,        SDOMR,        "DOMR sorption cap",         ByRevision("g DOM-M Mg-1 dry soil", "g DOM-C Mg-1 dry soil")) \
  X(R, Both,    AW,        etaDOMR,      "DOMR affinity const",       ByRevision("umol DOM L-1", "umol DOM-C L-1")) \
  X(R, Both,    AW,        etaPO4,       "PO4 partition const",       ByRevision("g sorbed g-1 solution", "umol PO4 L-1")) \
  X(R, Both,    AW,        ROfNH4,       "runoff frac NH4",           "none")                  \
  X(R, Both,    AW,        ROfNO3,       "runoff frac NO3",           "none")                  \
  X(R, Both,    AW,        ROfDOM,       "runoff frac DOM",           "none")                  \
  X(R, Both,    AW,        ROfDOMR,      "runoff frac DOMR",          "none")                  \
  X(R, Both,    AW,        ROfPO4,       "runoff frac PO4",           "none")                  \
  X(R, Both,    PO4P,      rPaW,         "apatite weathering rate",   "day-1")                 \
  X(R, Both,    PO4P,      Pnomax,       "Max non-occlud",            "g P Mg-1 dry soil")     \
  X(R, Both,    PO4P,      rPO4P,        "PO4 precip rate",           "day-1")                 \
  X(R, Both,    PO4P,      rPnoW,        "non-occld sol rate",        "day-1")                 \
  X(R, Both,    PO4P,      rPnoS,        "No-occld stab rate",        "day-1")                 \
  X(R, Both,    PO4P,      rPocclW,      "occlud weathering rate",    "day-1")                 \
  X(R, Both,    UC,        gC,           "Ps CO2 rate constant",      "g C effort-1 day-1")    \
  X(R, Both,    UC,        kC,           "1/2 sat CA",                "ppm")                   \
  X(R, Both,    UC,        TxC,          "Tmax Ps CA",                "oC")                    \
  X(R, Both,    UC,        ToC,          "Topt Ps CA",                "oC")                    \
  X(R, Both,    UC,        aC,           "T exp Ps CA",               "oC-1")                  \
  X(R, Both,    UC,        gI,           "Ps light constant",         "g C effort-1 day-1")    \
  X(R, Both,    UC,        E0,           "quantum yeild",             "gC MJ-1")               \
  X(R, Both,    UC,        kI,           "light extinct",             "none")                  \
  X(R, Both,    UC,        TxL,          "Tmax Ps light",             "oC")                    \
  X(R, Both,    UC,        ToL,          "Topt Ps light",             "oC")                    \
  X(R, Both,    UC,        aL,           "T exp Ps light",            "oC-1")                  \
  X(R, Both,    UW,        gW,           "H2O uptake constant",       "mm/MPa/m/day")          \
  X(R, Both,    UW,        kE,           "PET 1/2 sat par",           "mm day")                \
  X(R, Both,    UW,        c_smax,       "max leaf cond",             ByRevision("m day-1", "m hr-1")) \
  X(R, Both,    UW,        beta,         "Ca H2O weighting",          "none")                  \
  X(R, Both,    UNtot,     gNH4,         "NH4 uptake const",          "gN effort-1 day-1")     \
  X(R, Both,    UNtot,     kNH4,         "NH4 1/2 sat const",         "umol L-1")              \
  X(R, Both,    UNtot,     Q10NH4,       "Q10 NH4 uptake",            "none")                  \
  X(R, Both,    UNtot,     gNO3,         "NO3 uptake const",          "gN effort-1 day-1")     \
  X(R, Both,    UNtot,     kNO3,         "NO31/2 sat const",          "umol L-1")              \
  X(R, Both,    UNtot,     Q10NO3,       "Q10 NO3 uptake",            "none")                  \
  X(R, Both,    UNtot,     gDOM,         "DOM uptake const",          "gC effort-1 day-1")     \
  X(R, Both,    UNtot,     kDOM,         "DOM 1/2 sat const",         "umol L-1")              \
  X(R, Both,    UNtot,     Q10DOM,       "Q10 DOM uptake",            "none")                  \
  X(R, Both,    UNtot,     gNfix,        "N fix rate const",          "gN effort-1 day-1")     \
  X(R, Both,    UNtot,     Q10Nfix,      "Q10 N fix",                 "none")                  \
  X(R, Both,    UNtot,     NH4Ccost,     "NH4 C cost",                "gC g-1 N")              \
  X(R, Both,    UNtot,     NO3Ccost,     "NO3 C cost",                "gC g-1 N")              \
  X(R, Both,    UNtot,     DONCcost,     "DON C cost",                "gC g-1 N")              \
  X(R, Both,    UNtot,     NfixCcost,    "N fix C cost",              "gC g-1 N")              \
  X(R, Both,    UPO4,      gPO4,         "PO4 uptake const",          "gP effort-1 day-1")     \
  X(R, Both,    UPO4,      kPO4,         "PO4 1/2 sat const",         "umol L-1")              \
  X(R, Both,    UPO4,      Q10PO4,       "Q10 PO4 uptake",            "none")                  \
  X(R, Both,    qN,        qLN,          "leaf N:DW",                 "g N g-1 DW")            \
  X(R, Both,    qN,        qWN,          "Wood N:DW",                 "g N g-1 DW")            \
  X(R, Both,    qN,        qRN,          "root N:DW",                 "g N g-1 DW")            \
  X(R, Both,    qN,        qLNl,         "leaf litter N:DW",          "g N g-1 DW")            \
  X(R, Both,    qN,        qWNl,         "wood litter N:DW",          "g N g-1 DW")            \
  X(R, Both,    qN,        qRNl,         "root litter N:DW",          "g N g-1 DW")            \
  X(R, Both,    qN,        kq,           "stoichio feedback",         "none")                  \
  X(R, Both,    qP,        qLP,          "leaf P:DW",                 "g P g-1 DW")            \
  X(R, Both,    qP,        qWP,          "Wood P:DW",                 "g P g-1 DW")            \
  X(R, Both,    qP,        qRP,          "root P:DW",                 "g P g-1 DW")            \
  X(R, Both,    qP,        qLPl,         "leaf litter P:DW",          "g P g-1 DW")            \
  X(R, Both,    qP,        qWPl,         "wood litter P:DW",          "g P g-1 DW")            \
  X(R, Both,    qP,        qRPl,         "root litter P:DW",          "g P g-1 DW")            \
  X(R, Both,    LitC,      mAL,          "leaf turnover evergreen",   "day-1")                 \
  X(R, Both,    LitC,      mW,           "BW turnover",               "day-1")                 \
  X(R, Both,    LitC,      mAR,          "root turnover",             "day-1")                 \
  X(R, Both,    LitC,      fracmin,      "min canopy fraction",       "none")                  \
  X(R, Both,    LCWC,      mCW,          "coarse woody turnover",     "day-1")                 \
  X(R, Both,    LCWC,      mCWex,        "wood litter exp",           "none")                  \
  X(R, Both,    LCWC,      qWNwl,        "coarse litter N:DW",        "gN g-1 DW")             \
  X(R, Both,    LCWC,      qWPwl,        "coarse litter P:DW",        "gP g-1 DW")             \
  X(R, Both,    LCWCa,     omega,        "CWD turnover",              "day-1")                 \
  X(R, Both,    RCPt,      rmA,          "active resp",               "gC g-1 N day-1")        \
  X(R, Both,    RCPt,      rmW,          "woody resp",                "gC g-1 N day-1")        \
  X(R, Both,    RCPt,      krmW,         "sapwd:heartwd parti exp",   "m2 g-1 DW")             \
  X(R, Both,    RCPt,      Q10R,         "Q10 respiration",           "none")                  \
  X(R, Both,    RCPt,      rgrow,        "growth resp",               "fraction")              \
  X(R, Both,    Vstar,     a,            "acclim rate",               "day-1")                 \
  X(R, Both,    Vstar,     tau,          "requirement turnover",      "day-1")                 \
  X(R, Both,    Vstar,     Vsc,          "effort surcharge",          "effort")                \
  X(R, Both,    Vstar,     epsilon,      "N-yield variance",          "none")                  \
  X(R, Both,    Vstar,     lambda,       "max req to up index",       "none")                  \
  X(R, Both,    UNmtot,    phiN,         ByRevision("microb C:N", "microb return C:N"), "g C/g N") \
  X(R, Second,  UNmtot,    phiNII,       "Phase II OM C:N",           "g C/g N")               \
  X(R, Both,    UNmtot,    alphaNH4,     "NH4 up par m",              "g N m-2 day-1")         \
  X(R, Both,    UNmtot,    kNH4m,        "NH4 1/2sat m",              "umol N L-1")            \
  X(R, Both,    UNmtot,    alphaNO3,     "NO3 up par m",              "g N m-2 day-1")         \
  X(R, Both,    UNmtot,    kNO3m,        "NO3 1/2sat m",              "umol N L-1")            \
  X(R, Both,    UNmtot,    alphaDOM,     "DOM up par m",              "day-1")                 \
  X(R, Both,    UNmtot,    kDOMm,        "DOM 1/2sat m",              "umol N L-1")            \
  X(R, Both,    UNmtot,    rrDOM,        "DOM prod rate",             "m2 g-1 N")              \
  X(R, Both,    UNmtot,    rrDOMR,       "DOMR prod rate",            "m2 g-1 N")              \
  X(R, Both,    UNmtot,    qDOM,         "C:N DOM",                   "gC g-1 N")              \
  X(R, Both,    UNmtot,    qDOMR,        "C:N DOMR",                  "gC g-1 N")              \
  X(R, Both,    UNmtot,    rrNitr,       "Nitrifica rate",            "g N m-2")               \
  X(R, Both,    UNmtot,    kNH4Nitr,     "Nitrifica 1/2sat const",    "umol N L-1")            \
  X(R, Both,    UPO4m,     phiP,         ByRevision("microb C:P", "microb return C:P"), "g C/g N") \
  X(R, Second,  UPO4m,     phiPII,       "Phase II OM C:P",           "g C/g N")               \
  X(R, Both,    UPO4m,     alphaPO4,     "PO4 up par m",              "g P m-2 day-1")         \
  X(R, Both,    UPO4m,     kPO4m,        "PO4 1/2sat m",              "umol P L-1")            \
  X(R, Both,    Rm,        epsilonC,     "max C eff",                 "none")                  \
  X(R, Both,    Rm,        nuN,          "N pref coef",               "none")                  \
  X(R, Both,    Rm,        nuP,          "P pref coef",               "none")                  \
  X(R, Both,    Rm,        psi,          "metabolic const",           "day-1")                 \
  X(R, Both,    Rm,        Q10,          "Q10 microb resp",           "none")                  \
  X(R, Both,    Rm,        H2Oopt,       "opt moisture",              "pore fraction")         \
  X(R, Both,    Rm,        Jmoist,       "J paramter",                "none")                  \
  X(R, Both,    Rm,        H2Omin,       "minimum moist",             "pore fraction")         \
  X(R, Both,    TIIC,      xiII,         "transition rate modifier",  "none")                  \
  X(R, Both,    MIIC,      rhoII,        "mineralize rate modifier",  "none")                  \
  X(R, Both,    NNSfix,    betaNfix,     "lichen rate const",         "g N m-2 day-1")         \
  X(R, Both,    NNSfix,    gammaNfix,    "soil Nfix rate const",      "g2 N g-2 C day-1")      \
  X(R, Both,    NNSfix,    qSfix,        "Nfic crit C:N",             "g C g-1 N")             \
  X(R, Both,    SM,        SWC,          "short wave coef",           "none")                  \
  X(R, Both,    SM,        SB,           "longwave coef",             "none")                  \
  X(R, Both,    SM,        NRC,          ByRevision("net rad coef", "latent heat of fusion H2O"), "mm m2 MJ-1") \
  X(R, Both,    SM,        CC,           "convective coef",           "mm oC-1 day-1")         \
  X(R, Both,    SM,        Tcrit,        "snow cirt temp",            "oC")                    \
  X(R, Both,    Jday,      Tly,          "time offset",               "days")                  \
  X(R, Both,    Jday,      JDstart,      "start Deg day sum",         "Julian Day")            \
  X(R, Both,    Jday,      Ddbud,        "Deg day bud open",          "Deg day")               \
  X(R, Both,    Jday,      Ddfull,       "Deg day full canopy",       "Deg day")               \
  X(R, Both,    Jday,      JDfallstart,  "day fall starts",           "Julian day")            \
  X(R, Both,    Jday,      JDfallend,    "day fall ends",             "Julian day")            \
  X(R, Both,    Jday,      lat,          "latitude",                  "degrees")               \
  X(R, Both,    LAMBDA_W,  Cgain,        "gain C",                    "none")                  \
  X(R, Both,    LAMBDA_W,  Ngain,        "gain N",                    "none")                  \
  X(R, Both,    LAMBDA_W,  Pgain,        "gain P",                    "none")                  \
  X(R, Both,    LAMBDA_W,  VPcrit,       "Crit P effort",             "effort g-1 DW")         \
  X(R, Both,    LAMBDA_W,  gammaP,       "Weathering gain",           "g DW effort-1 day-1")   \
  X(R, Both,    LAMBDA_W,  gammaPC,      "C cost of P weathering",    "g C m-2")               \
  X(R, Both,    LAMBDA_W,  gammaPN,      "N cost of P weathering",    "g N m-2")               \
  X(R, Both,    RL,        a_srl,        "specific root length",      "m g-1 DW")              \
  X(R, Both,    RL,        rr,           "root radius",               ByRevision("mm", "m"))   \
  X(R, Both,    RL,        DNH4,         "diffusion NH4",             ByRevision("m gN L m-3 umol-1 d-1", "m2 d-1")) \
  X(R, Both,    RL,        DNO3,         "diffusion NO3",             ByRevision("m gN L m-3 umol-1 d-1", "m2 d-1")) \
  X(R, Both,    RL,        DDOM,         "diffusion DON",             ByRevision("m gN L m-3 umol-1 d-1", "m2 d-1")) \
  X(R, Both,    RL,        DPO4,         "diffusion PO4",             ByRevision("m gP L m-3 umol-1 d-1", "m2 d-1")) \
  X(R, Both,    RL,        NfixI,        "Nfix inhibition",           "none")                  \
  X(R, Both,    RL,        sUCI,         "scaler UCI",                "none")                  \
  X(R, Both,    RL,        sUCc,         "scaler UCc",                "none")                  \
  X(R, Both,    RL,        scET,         "scaler ET",                 "none")                  \
  X(R, Second,  RL,        CP1,          "cum proc 1",                "none")                  \
  X(R, Second,  RL,        CP2,          "cum proc 2",                "none")                  \
  X(R, Second,  RL,        SPO4,         "PO4 sorp cap",              "g PO4-P Mg-1 dry soil") \
  X(R, Second,  RL,        CP4,          "cum proc 4",                "none")                  \
  X(R, Second,  DNtr,      aDNtr,        "rate constant",             "g N m-2 day-1")         \
  X(R, Second,  DNtr,      theta0,       "minimum moisture",          "fraction soil volume")  \
  X(R, Second,  DNtr,      kDNtr,        "half sat DNtr",             "umol L-1")              \
  X(R, Second,  DNtr,      JdayD,        "Jday divisor",              "days")                  \
  X(R, Second,  calib,     calibrate,    "calibrate",                 "none")                  \
  X(R, Second,  calib,     VLtar,        "canopy effort",             "none")                  \
  X(R, Second,  calib,     GPPtar,       "GPP target",                "g C/m2/yr")             \
  X(R, Second,  calib,     UPtar,        "P up target",               "g P/m2/yr")             \
  X(R, Second,  calib,     UNH4tar,      "NH4 up target",             "gN/m2/yr")              \
  X(R, Second,  calib,     UNO3tar,      "NO3 up target",             "gN/m2/yr")              \
  X(R, Second,  calib,     UDONtar,      "DON up target",             "gN/m2/yr")              \
  X(R, Second,  calib,     UNfixtar,     "Nfix target",               "gN/m2/yr")              \
  X(R, Second,  calib,     UPO4mtar,     "microbe P up target",       "g P/m2/yr")             \
  X(R, Second,  calib,     UNH4mtar,     "microbe NH4 up target",     "gN/m2/yr")              \
  X(R, Second,  calib,     UNO3mtar,     "microbe NO3 up target",     "gN/m2/yr")              \
  X(R, Second,  calib,     UDOMmtar,     "microbe DOM up target",     "gC/m2/yr")              \
  X(R, Second,  calib,     PDOMtar,      "DOM prod target",           "gC/m2/yr")              \
  X(R, Second,  calib,     PDOMRtar,     "DOMR prod target",          "gC/m2/yr")              \
  X(R, Second,  calib,     TIICtar,      "TIIC/MIIC target",          "gC/m2/yr")              \
  X(R, Second,  calib,     ETtar,        "ET target",                 "mm/yr")                 \
  X(R, Second,  calib,     DNtrTar,      "Denitr target",             "gN/m2/yr")              \
  X(R, Second,  calib,     Winf,         "WD lit infection",          "g DW/m2")               \
  X(R, Second,  calib,     Wslope,       "WD Lit slope",              "none")                  \
  X(R, Second,  calib,     LitCtar,      "LitC target",               "gC/m2/yr")              \
  X(R, Second,  calib,     LitNtar,      "LitN target",               "gN/m2/yr")              \
  X(R, Second,  calib,     LitPtar,      "LitP target",               "gP/m2/yr")              \
  X(R, Second,  calib,     DCtar,        "Phase I C target",          "gC/m2")                 \
  X(R, Second,  calib,     DNtar,        "Phase I N target",          "gN/m2")                 \
  X(R, Second,  calib,     DPtar,        "Phase I P target",          "gP/m2")                 \
  X(R, Second,  calib,     fracVN,       "VN fraction",               "none")                  \
  X(R, Second,  calib,     VWtar,        "VW target",                 "none")                  \
  X(R, Second,  calib,     NPPtar,       "NPP target",                "gC/m2/yr")              \
  X(R, Second,  calib,     alloT,        "allom par",                 "none")                  \
  X(R, Second,  calib,     lastVC,       "last VC",                   "none")                  \
  X(R, Second,  calib,     lastVI,       "last VI",                   "none")                  \
  X(R, Second,  calib,     lastVW,       "last VW",                   "none")                  \
  X(R, Second,  calib,     LCWCtar,      "LCWC target",               "gC m-2 yr-1")           \
  X(R, Second,  calib,     Nitrtar,      "Nitrification target",      "gN m-2 yr-1")           \
  X(R, Second,  calib,     WCtar,        "WC target",                 "gC m-2")                \
  X(R, Second,  calib,     DOMtar,       "DOM target",                "gC m-2")                \
  X(R, Second,  calib,     DOMRtar,      "DOMR target",               "gC m-2")                \
  X(R, Second,  calib,     NH4tar,       "NH4 target",                "gN m-2")                \
  X(R, Second,  calib,     NO3tar,       "NO3 target",                "gN m-2")                \
  X(R, Second,  calib,     PO4tar,       "PO4 target",                "gP m-2")                \
  X(R, Second,  calib,     PAtar,        "PA target",                 "gP m-2")                \
  X(R, Second,  calib,     Pnotar,       "Pno target",                "gP m-2")                \
  X(R, Second,  calib,     Poccltar,     "Poccl target",              "gP m-2")                \
  X(R, Second,  calib,     deltaPA,      "PA loss rate",              "gP m-2 yr-1")           \
  X(R, Second,  calib,     deltaPno,     "Pno gain rate",             "gP m-2 yr-1")           \
  X(R, Second,  calib,     deltaPoccl,   "Poccl gain rate",           "gP m-2 yr-1")           \
  X(R, Second,  calib,     PO4Ptar,      "PO4P target",               "g P m-2 yr-1")          \
  X(R, Second,  calib,     BCtar,        "Biomass C target",          "g C m-2")

// clang-format on
