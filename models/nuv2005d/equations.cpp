#include "equations.h"

#include <algorithm>
#include <cmath>

namespace nuv {

using namespace nuv2005d;

namespace {

// ---------------------------------------------------------------------------
// The fixed tables of the model, in table (and parameter file) order.

struct Entry {
  const char* name;
  const char* units;
  const char* symbol;
};

struct ProcessEntry {
  const char* name;
  const char* units;
  const char* symbol;
  int colour;
};

constexpr Entry kStates[kNumStates] = {
    {"N: NH4 Inorganic", "g N m-2", "Enh4"},
    {"N: NO3 Inorganic", "g N m-2", "Eno3"},
    {"C: Biomass", "g C m-2", "Bc"},
    {"N: Biomass", "g N m-2", "Bn"},
    {"C: Detrital", "g C m-2", "Dc"},
    {"N: Detrital", "g N m-2", "Dn"},
    {"C: Effort", "unitless", "Vc"},
    {"N: Effort", "unitless", "Vn"},
    {"N: Mean Un cost", "g C-1 g N", "mrNup"},
    {"Julian Day", "day", "Jday"},
    {"Degree Day", "deg C", "Dday"},
    {"Cum GPP", "g C m-2 yr-1", "CumUcv"},
    {"Cum Plant Resp", "g C m-2 yr-1", "CumRcv"},
    {"Cum Plant Active Resp", "g C m-2 yr-1", "CumRcva"},
    {"Cum Plant Wood Resp", "g C m-2 yr-1", "CumRcvw"},
    {"Cum Litter C", "g C m-2 yr-1", "CumLcv"},
    {"Cum N Inputs Air", "g N m-2 yr-1", "CumRNe"},
    {"Cum NH4 Inputs Air", "g N m-2 yr-1", "CumRnh4e"},
    {"Cum NO3 Inputs Air", "g N m-2 yr-1", "CumRno3e"},
    {"Cum N Inputs Air+Upslop", "g N m-2 yr-1", "CumRN"},
    {"Cum Litter N", "g N m-2 yr-1", "CumLnv"},
    {"Cum NH4 Uptake", "g N m-2 yr-1", "CumUnh4v"},
    {"Cum NO3 Uptake", "g N m-2 yr-1", "CumUno3v"},
    {"Cum N Uptake", "g N m-2 yr-1", "CumUnv"},
    {"Cum NH4 Losses downslop", "g N m-2 yr-1", "CumLnh4d"},
    {"Cum NO3 Losses downslop", "g N m-2 yr-1", "CumLno3d"},
    {"Cum NH4 Losses channel", "g N m-2 yr-1", "CumLnh4c"},
    {"Cum NO3 Losses channel", "g N m-2 yr-1", "CumLno3c"},
    {"Cum DIN Losses", "g N m-2 yr-1", "CumLndin"},
    {"Cum Gross Mineralizatio", "g N m-2 yr-1", "CumRnm"},
    {"Cum NH4 Immobilization", "g N m-2 yr-1", "CumUnh4m"},
    {"Cum NO3 Immobilization", "g N m-2 yr-1", "CumUno3m"},
    {"Cum Tot Immobilization", "g N m-2 yr-1", "CumUnm"},
    {"Cum Net N Min", "g N m-2 yr-1", "CumNNmin"},
    {"Cum Soil Resp", "g C m-2 yr-1", "CumRcm"},
    {"Cum N fixation", "g N m-2 yr-1", "CumNfix"},
    {"Cum Litt C Evergreen", "g C m-2 yr-1", "CumLcve"},
    {"Cum Litt C Deciduous", "g C m-2 yr-1", "CumLcvd"},
    {"Cum Litt C Total foliag", "g C m-2 yr-1", "CumLcvf"},
    {"Cum Litt C Total root", "g C m-2 yr-1", "CumLcvr"},
    {"Cum Litt C Total active", "g C m-2 yr-1", "CumLcva"},
    {"Cum Litt C Total wood", "g C m-2 yr-1", "CumLcvw"},
    {"Cum Litt N Evergreen", "g N m-2 yr-1", "CumLnve"},
    {"Cum Litt N Deciduous", "g N m-2 yr-1", "CumLnvd"},
    {"Cum Litt N Total foliag", "g N m-2 yr-1", "CumLnvf"},
    {"Cum Litt N Total root", "g N m-2 yr-1", "CumLnvr"},
    {"Cum Litt N Total active", "g N m-2 yr-1", "CumLnva"},
    {"Cum Litt N Total wood", "g N m-2 yr-1", "CumLnvw"},
    {"Cum DOC loss downslope", "g C m-2 yr-1", "CumLdocd"},
    {"Cum DON loss downslope", "g N m-2 yr-1", "CumLdond"},
    {"Cum DOC loss channel", "g C m-2 yr-1", "CumLdocc"},
    {"Cum DON loss channel", "g N m-2 yr-1", "CumLdonc"},
    {"Cum DOC loss total", "g C m-2 yr-1", "CumLdoc"},
    {"Cum DON loss total", "g N m-2 yr-1", "CumLdon"},
    {"Cum tot N loss downslop", "g N m-2 yr-1", "CumLnd"},
    {"Cum tot N loss channel", "g N m-2 yr-1", "CumLnc"},
    {"Cum tot N loss aq+denit", "g N m-2 yr-1", "CumLnt"},
    {"Cum Nitrification", "g N m-2 yr-1", "CumLnitr"},
    {"Cum Denitrification", "g N m-2 yr-1", "CumLdenit"},
    {"Cum NPP", "g C m-2 yr-1", "CumNPP"},
    {"Cum NEP", "g C m-2 yr-1", "CumNEP"},
    {"Cum NH4 Loss total", "g N m-2 yr-1", "CumLnh4"},
    {"Cum NO3 Loss total", "g N m-2 yr-1", "CumLno3"},
};

constexpr Entry kDrivers[kNumDrivers] = {
    {"D: C Atmospheric CO2", "ml m-3", "Ec"},
    {"D: Air temperature max", "deg C", "Tamax"},
    {"D: Air temperature min", "deg C", "Tamin"},
    {"D: I Above canopy irrad", "MJ m-2 day-1", "Io"},
    {"D: NH4 Atmospheric Inpu", "g N m-2 day-1", "Rnh4e"},
    {"D: NO3 Atmospheric Inpu", "g N m-2 day-1", "Rno3e"},
    {"D: DOC Atmospheric Inpu", "g N m-2 day-1", "Rdoce"},
    {"D: DON Atmospheric Inpu", "g N m-2 day-1", "Rdone"},
    {"D: NH4 upslope input", "g N m-2 day-1", "Rnh4u"},
    {"D: NO3 upslope input", "g N m-2 day-1", "Rno3u"},
    {"D: DOC upslope input", "g C m-2 day-1", "Rdocu"},
    {"D: DON upslope input", "g N m-2 day-1", "Rdonu"},
    {"D: H2O content", "mm H2O", "Wr"},
    {"D: FlxH2O downslope", "mm H2O day-1", "Drd"},
    {"D: FlxH2O to channel", "mm H2O day-1", "Drc"},
};

constexpr ProcessEntry kProcesses[kNumModelProcesses] = {
    {"Average daily air temp", "deg C", "Ta", 2},
    {"Daily canopy fraction", "unitless", "fc", 2},
    {"Season Length", "none", "dum3", 2},
    {"C Active Tissue", "g C m-2", "Ba", 0},
    {"C:N Optimal Veg", "g C g N", "q", 2},
    {"Leaf Area", "m2 m-2", "Sc", 2},
    {"Root Length", "m m-2", "Sn", 2},
    {"C Growth Sub Corrected", "g C m-2 day-1", "GC", 0},
    {"N NH4 Growth Sub Correc", "g N m-2 day-1", "Gnh4", 1},
    {"N NO3 Growth Sub Correc", "g N m-2 day-1", "Gno3", 1},
    {"Gross Photosynthesis", "g C m-2 day-1", "UCv", 0},
    {"N NH4 Plant Uptake", "g N m-2 day-1", "Unh4v", 1},
    {"N NO3 Plant Uptake", "g N m-2 day-1", "Uno3v", 1},
    {"N Ntot Plant Uptake", "g N m-2 day-1", "UNv", 1},
    {"N Uptake Cost", "g C g-1 N", "rNup", 1},
    {"N fixation", "g N m-2 day-1", "Unfix", 1},
    {"Lit evergreen switch", "unitless", "Swle", 2},
    {"Lit root switch", "unitless", "Swlr", 2},
    {"Lit decid switch", "unitless", "Swld", 2},
    {"Lit wood switch", "unitless", "Swlw", 2},
    {"C litter loss", "g C m-2 day-1", "LCv", 0},
    {"N litter loss", "g N m-2 day-1", "LNv", 1},
    {"Plant Respiration", "g C m-2 day-1", "RCv", 0},
    {"Active Tissue Respirati", "g C m-2 day-1", "RCva", 0},
    {"Wood Respiration", "g C m-2 day-1", "RCvw", 0},
    {"Acclimation potential", "unitless", "A", 2},
    {"Temperature Response", "none", "dum", 2},
    {"Ucv Moisture Response", "unitless", "Msp", 2},
    {"Decomp Moisture Respons", "unitless", "Msd", 2},
    {"Litt C Evergreen", "g C m-2 day-1", "Lcve", 3},
    {"Litt C Deciduous", "g C m-2 day-1", "Lcvd", 3},
    {"Litt C Total Foliage", "g C m-2 day-1", "Lcvf", 3},
    {"Litt C Total root", "g C m-2 day-1", "Lcvr", 3},
    {"Litt C Total Active", "g C m-2 day-1", "Lcva", 3},
    {"Litt C Wood", "g C m-2 day-1", "Lcvw", 3},
    {"Litt N Evergreen", "g N m-2 day-1", "Lnve", 3},
    {"Litt N Deciduous", "g N m-2 day-1", "Lnvd", 3},
    {"Litt N Total Foliage", "g N m-2 day-1", "Lnvf", 3},
    {"Litt N Total root", "g N m-2 day-1", "Lnvr", 3},
    {"Litt N Total Active", "g N m-2 day-1", "Lnva", 3},
    {"Litt N Wood", "g N m-2 day-1", "Lnvw", 3},
    {"Nfixation switch", "none", "swNfix", 3},
    {"C Biomass harvest", "g C m-2 day-1", "Hcv", 1},
    {"H Biomass harvest", "g N m-2 day-1", "Hnv", 1},
    {"Soil layer properties", "none", "dum2", 2},
    {"C:N Microbial Consump", "g C g-1 N", "theta", 2},
    {"N NH4 Immobilization", "g N m-2 day-1", "Unh4m", 1},
    {"N NO3 Immobilization", "g N m-2 day-1", "Uno3m", 1},
    {"N Ntot Immobilization", "g N m-2 day-1", "UNm", 1},
    {"N Microbe Consumption", "g N m-2 day-1", "Mn", 1},
    {"C Microbial Efficiency", "unitless", "LambdaC", 0},
    {"N Microbial Efficiency", "unitless", "LambdaN", 1},
    {"C Microbial Respiration", "g C m-2 day-1", "Rcm", 0},
    {"N Gross Mineralization", "g N m-2 day-1", "Rnm", 1},
    {"N NH4 dissolved", "umol N L-1", "Enh4aq", 2},
    {"N NO3 dissolved", "umol N L-1", "Eno3aq", 2},
    {"N Net N Mineralization", "g N m-2 day-1", "Nnmin", 3},
    {"C: DOC aqueous", "umol C L-1 H2O", "Docaq", 1},
    {"N: DON aqueous", "umol N L-1 H2O", "Donaq", 1},
    {"N NH4 loss downslope", "g N m-2 day-1", "Lnh4d", 1},
    {"N NO3 loss downslope", "g N m-2 day-1", "Lno3d", 1},
    {"N NH4 loss channel", "g N m-2 day-1", "Lnh4c", 1},
    {"N NO3 loss channel", "g N m-2 day-1", "Lno3c", 1},
    {"N DIN tot leaching loss", "g N m-2 day-1", "Lndin", 1},
    {"N total leaching downsl", "g N m-2 day-1", "Lnd", 1},
    {"N total leaching channe", "g N m-2 day-1", "Lnc", 1},
    {"N total loss (aq+denit)", "g N m-2 day-1", "Lnt", 1},
    {"C DOC loss downslope", "g C m-2 day-1", "Ldocd", 1},
    {"N DON loss downslope", "g N m-2 day-1", "Ldond", 1},
    {"C DOC loss channel", "g C m-2 day-1", "Ldocc", 1},
    {"N DON loss channel", "g N m-2 day-1", "Ldonc", 1},
    {"C DOC loss total", "g C m-2 day-1", "Ldoc", 1},
    {"N DON loss total", "g N m-2 day-1", "Ldon", 1},
    {"Nitrification Moisture ", "unitless", "Msnitr", 4},
    {"Nitrification Temp Resp", "unitless", "Tnitr", 4},
    {"N NH4 Nitrification", "g N m-2 day-1", "Lnitr", 0},
    {"N NO3 Denitrification", "g N m-2 day-1", "Ldenit", 0},
    {"C:N Veg Actual", "g C g-1 N", "qveg", 3},
    {"C:N Soil Actual", "g C g-1 N", "qsoil", 3},
    {"NPP daily", "g C m-2 day-1", "NPP", 2},
    {"NEP daily", "g C m-2 day-1", "NEP", 2},
    {"C Ecosystem total", "g C m-2", "Ect", 3},
    {"N Ecosystem total", "g N m-2", "Ent", 3},
};

constexpr Entry kParameters[kNumParameters] = {
    // Daily canopy fraction
    {"Minimum canopy fraction", "unitless", "fcmin"},
    // Season Length
    {"Julian day start Dday count", "day", "Jdegstart"},
    {"Degree Day bud break", "deg C", "Ddbud"},
    {"Degree Day full canopy", "deg C", "Ddfull"},
    {"mrNup adjustment rate", "day-1", "tau"},
    // C Active Tissue
    {"Maximum active tissue", "g C m-2", "Bamax"},
    {"Allometric parameter", "none", "c"},
    // C:N Optimal Veg
    {"Minimum C:N", "g C g-1 N", "qmin"},
    {"Maximum C:N", "g C g-1 N", "qmax"},
    {"Active tissue C:N", "g C g-1 N", "qa"},
    {"Wood C:N", "g C g-1 N", "qw"},
    // Leaf Area
    {"Leaf area per unit C", "m2 g-1 C", "bbc"},
    // Root Length
    {"Root length per unit C", "m g-1 C", "bbn"},
    // C Growth Sub Corrected
    {"Canopy quantum yield", "g C MJ-1", "ggc"},
    {"CO2 half sat", "ml m-3", "kc"},
    // N NH4 Growth Sub Correc
    {"Max plant NH4 uptake", "g N m-2 day-1", "ggnh4"},
    {"Inorg N half sat", "umol N L-1 H2O", "knh4"},
    // N NO3 Growth Sub Correc
    {"Max plant NO3 uptake", "g N m-2 day-1", "ggno3"},
    {"Inorg N half sat", "umol N L-1 H2O", "kno3"},
    // Gross Photosynthesis
    {"Light Extinction Coeff", "m2 m-2", "ki"},
    // N Ntot Plant Uptake
    {"Soil resource extinction", "m2 m-1", "ks"},
    // N fixation
    {"N fixation constant", "g2 N g-1 C m-2 day-1", "gnfix"},
    {"N fixation cost", "g C g-1 N", "rnfix"},
    {"N fix cost half saturation", "g C g-1 N", "knfix"},
    // Lit evergreen switch
    {"Evergreen Lit change rate", "day-1", "betaSle"},
    {"Jday evergreen lit start", "day", "Jdestart"},
    {"Jday evergreen lit stop", "day", "Jdeend"},
    // Lit root switch
    {"Root Lit change rate", "day-1", "betaSlr"},
    {"Jday root lit start", "day", "Jdrstart"},
    {"Jday root lit stop", "day", "Jdrend"},
    // Lit decid switch
    {"Decid Lit change rate", "day-1", "betaSld"},
    {"Jday decid lit start", "day", "Jddstart"},
    {"Jday decid lit stop", "day", "Jddend"},
    // Lit wood switch
    {"Wood Lit change rate", "day-1", "betaSlw"},
    {"Jday wood lit start", "day", "Jdwstart"},
    {"Jday wood lit stop", "day", "Jdwend"},
    // C litter loss
    {"Active tissue loss rate", "day-1", "ma"},
    {"Wood loss rate", "day-1", "mw"},
    // Plant Respiration
    {"Active tissue resp rate", "day-1", "ra"},
    {"Wood respiration rate", "day-1", "rw"},
    // Acclimation potential
    {"Acclimation rate", "day-1", "aa"},
    {"Acclim damping coefficient", "day", "h"},
    // Temperature Response
    {"Carbon uptake Q10", "unitless", "Q10gc"},
    {"Nitrogen uptake Q10", "unitless", "Q10gn"},
    {"Active tissue Resp Q10", "unitless", "Q10ra"},
    {"Woody tissue Resp Q10", "unitless", "Q10rw"},
    {"Decomposition Q10", "unitless", "Q10d"},
    {"Nitrogen fixation Q10", "unitless", "Q10Nfix"},
    // Ucv Moisture Response
    {"Soil Water at Wilting", "mm H2O", "Ww"},
    {"C Uptake Wr sensitivity", "unitless", "bmsp"},
    // Decomp Moisture Respons
    {"Decomp moisture par", "unitless", "alphaSD"},
    {"Decomp Minimum Soil water", "mm H2O", "Wrmin"},
    {"Decomp Optimum Soil water", "mm H2O", "Wropt"},
    // C Biomass harvest
    {"Julian day harvest", "Julian day", "Jdharvest"},
    {"Harvest rate", "day-1", "gammaH"},
    // Soil layer properties
    {"Layer thickness", "m", "z"},
    {"Soil bulk density", "g m-3", "rhos"},
    {"Porosity", "fraction", "thetas"},
    // C:N Microbial Consump
    {"Maximum Microbe C Eff", "unitless", "epsilonC"},
    {"Maximum Microbe N Eff", "unitless", "epsilonN"},
    {"C:N Microbial Byproducts", "g C g-1 N", "phi"},
    // N Ntot Immobilization
    {"Decomp rate", "day-1", "psi"},
    {"Microbe NH4 uptake", "g C g-1 N", "alphaNH4"},
    {"Microbe NO3 uptake", "g C g-1 N", "alphaNO3"},
    {"Microbial NH4 half sat", "umol N L-1 H2O", "knh4m"},
    {"Microbial NO3 half sat", "umol N L-1 H2O", "kno3m"},
    // N NH4 dissolved
    {"Max sorbed NH4", "g N m-2", "Vnh4smax"},
    {"Sorbed NH4 Half Saturation", "umol N L-1", "etaenh4"},
    // C: DOC aqueous
    {"Dissolved DOC fraction", "none", "alphaDOC"},
    {"Max Sorbed DOC", "g C g-1 soil", "Vdocsmax"},
    {"DOC sorbtion half sat ct", "umol C L-1 H2O", "etaDoc"},
    {"C:N dissolved organic matter", "g C g-1 N", "qDOM"},
    // N NH4 Nitrification
    {"Nitrification rate", "day-1", "gammaNitr"},
    {"Nitrification half sat", "umol N L-1 H2O", "knh4Nitr"},
    {"Nitr Max wfps", "fraction", "lambdaMax"},
    {"Nitr Opt wfps", "fraction", "lambdaOpt"},
    {"Nitr Min wfps", "fraction", "lambdaMin"},
    {"Nitr Mois resp param", "unitless", "dnitr"},
    {"Nitr Max Temp", "deg C", "Tnitmax"},
    {"Nitr Opt Temp", "deg C", "Tnitopt"},
    {"Nitr Temp resp param", "unitless", "anitr"},
    {"Nitr Temp resp param", "unitless", "bnitr"},
    // N NO3 Denitrification
    {"Denitrification switch", "unitless", "gammaDenit"},
    {"Nitrate coefficient", "unitless", "aFno3"},
    {"Nitrate exponent", "unitless", "bFno3"},
    {"Respiration coefficient", "unitless", "aFco2"},
    {"Respiration exponent", "unitless", "bFco2"},
    {"Soil water minimum", "unitless", "aFh2o"},
    {"Soil water parameter", "unitless", "bFh2o"},
    {"Soil water factor", "wfps-1", "cFh2o"},
    {"Soil water parameter", "unitless", "dFh2o"},
    {"Soil water parameter", "unitless", "eFh2o"},
};

// ---------------------------------------------------------------------------
// Constants of the equations.

// g N m-2 per (umol N L-1 of soil water times mm of water), and the same for carbon.
constexpr double kNConversion = 1.4e-05;
constexpr double kCConversion = 1.2e-05;
// Last day of the model year: the calendar steps from it back to day 0.
constexpr double kLastDayOfYear = 365;

// All working values of one evaluation: the state copies, the drivers and every
// intermediate quantity, named after their symbols. Lives on the stack.
struct Working {
  double x[kNumStates + 1];   // working state copies, 1-based like the state table
  double dx[kNumStates + 1];  // derivatives, after the hold rule

  // Drivers.
  double Ec, Tamax, Tamin, Io, Rnh4e, Rno3e, Rdoce, Rdone, Rnh4u, Rno3u, Rdocu, Rdonu, Wr, Drd, Drc;

  // Vegetation.
  double Ta, Ba, q, fc, Sc, Sn, Msp;
  double ggc, ggnh4, ggno3;  // temperature- (and moisture-) adjusted uptake rates
  double GC, Gnh4, Gno3, UCv, Unh4v, Uno3v, UNv, rNup, Unfix;
  double ra, rw;  // temperature-adjusted respiration rates
  double RCva, RCvw, RCv;
  double Swle, Swld, Swlr, Swlw;
  double Lcve, Lcvd, Lcvr, Lcvw, Lcvf, Lcva, LCv;
  double Lnve, Lnvd, Lnvr, Lnvw, Lnvf, Lnva, LNv;
  double Hcv, Hnv;
  double dBc, dBn, A, dVc, dmrNup, qveg, NPP;

  // Soil.
  double Enh4aq, Eno3aq, theta, Msd;
  double psi;  // temperature- and moisture-adjusted decomposition rate
  double Unh4m, Uno3m, UNm, Mn, LambdaC, LambdaN, Rcm, Rnm, Nnmin;
  double Msnitr, Tnitr, Lnitr, Ldenit;
  double Docaq, Donaq;
  double Ldocd, Ldocc, Ldond, Ldonc, Ldoc, Ldon;
  double Lnh4d, Lno3d, Lnh4c, Lno3c, Lndin, Lnd, Lnc, Lnt;
  double qsoil, NEP, Ect, Ent;
};

// The evaluation steps share the call's tables and the working values.
class Evaluation {
 public:
  explicit Evaluation(DerivCall& c) : c_(c), w_{} {}

  void Run() {
    ReadInputs();
    AirTemperature();
    ActiveTissueAndOptimalCN();
    CanopyFraction();
    LeafAreaAndRootLength();
    UptakeMoistureResponse();
    DissolvedInorganicNitrogen();
    PlantUptake();
    NitrogenFixation();
    PlantRespiration();
    LitterSwitches();
    CarbonLitter();
    NitrogenLitter();
    NoHarvest();
    MicrobialProcesses();
    Nitrification();
    Denitrification();
    DissolvedOrganicMatter();
    WaterLosses();
    VegetationBalancesAndEffort();
    VegetationTotals();
    EcosystemTotals();
    if (c_.discrete) PeriodUpdate();
    Derivatives();
    WriteStates();
    WriteProcesses();
    c_.dayofyear = w_.x[st::Jday];
  }

 private:
  double P(int k) const { return c_.par[k].value; }

  // Derivative of state k under the hold rule.
  double Held(int k, double d) const {
    return c_.options.HoldStatesConstant && c_.stat[k].holdconstant ? 0.0 : d;
  }

  void ReadInputs() {
    for (int k = 1; k <= kNumStates; ++k) w_.x[k] = c_.stat[k].value;
    const paramarray& d = c_.drive;
    w_.Ec = d[dr::Ec].value;
    w_.Tamax = d[dr::Tamax].value;
    w_.Tamin = d[dr::Tamin].value;
    w_.Io = d[dr::Io].value;
    w_.Rnh4e = d[dr::Rnh4e].value;
    w_.Rno3e = d[dr::Rno3e].value;
    w_.Rdoce = d[dr::Rdoce].value;
    w_.Rdone = d[dr::Rdone].value;
    w_.Rnh4u = d[dr::Rnh4u].value;
    w_.Rno3u = d[dr::Rno3u].value;
    w_.Rdocu = d[dr::Rdocu].value;
    w_.Rdonu = d[dr::Rdonu].value;
    w_.Wr = d[dr::Wr].value;
    w_.Drd = d[dr::Drd].value;
    w_.Drc = d[dr::Drc].value;
  }

  // --- Vegetation ----------------------------------------------------------

  void AirTemperature() { w_.Ta = (w_.Tamax + w_.Tamin) / 2; }

  void ActiveTissueAndOptimalCN() {
    const double Bc = w_.x[st::Bc];
    const double Bamax = P(pa::Bamax), c = P(pa::c), qmin = P(pa::qmin), qmax = P(pa::qmax);
    w_.Ba = Bamax * c * Bc / (c * Bc + Bamax);
    w_.q = Bc * qmin * qmax / (w_.Ba * qmax + (Bc - w_.Ba) * qmin);
  }

  // Leaf-out follows the degree days up to the full canopy, leaf fall is a
  // straight line over the deciduous litter window; the evergreen part stays.
  void CanopyFraction() {
    const double Jday = w_.x[st::Jday], Dday = w_.x[st::Dday];
    const double fcmin = P(pa::fcmin), Ddbud = P(pa::Ddbud), Ddfull = P(pa::Ddfull);
    const double Jddstart = P(pa::Jddstart), Jddend = P(pa::Jddend);
    if (Dday >= Ddbud && Jday <= Jddstart)
      w_.fc = std::min(1.0, fcmin + (1 - fcmin) * (Dday - Ddbud) / (Ddfull - Ddbud));
    else if (Jddstart <= Jday && Jday <= Jddend)
      w_.fc = fcmin + (1 - fcmin) * (Jddend - Jday) / (Jddend - Jddstart);
    else
      w_.fc = fcmin;
  }

  void LeafAreaAndRootLength() {
    w_.Sc = P(pa::bbc) * w_.x[st::Vc] * w_.fc * w_.Ba;
    w_.Sn = P(pa::bbn) * w_.x[st::Vn] * w_.Ba;
  }

  void UptakeMoistureResponse() { w_.Msp = 1 / (std::pow(w_.Wr / P(pa::Ww), P(pa::bmsp)) + 1); }

  void PlantUptake() {
    const double tempC = std::pow(P(pa::Q10gc), w_.Ta / 10);
    const double tempN = std::pow(P(pa::Q10gn), w_.Ta / 10);
    w_.ggc = tempC * P(pa::ggc) * w_.Msp;
    w_.ggnh4 = tempN * P(pa::ggnh4);
    w_.ggno3 = tempN * P(pa::ggno3);

    w_.GC = w_.ggc * w_.Ec / (P(pa::kc) + w_.Ec);
    w_.Gnh4 = w_.Enh4aq != 0 ? w_.ggnh4 * w_.Enh4aq / (P(pa::knh4) + w_.Enh4aq) : 0.0;
    w_.Gno3 = w_.Eno3aq != 0 ? w_.ggno3 * w_.Eno3aq / (P(pa::kno3) + w_.Eno3aq) : 0.0;

    w_.UCv = (1 - std::exp(-P(pa::ki) * w_.Sc)) * w_.GC * w_.Io;
    const double rootCapture = 1 - std::exp(-P(pa::ks) * w_.Sn);
    w_.Unh4v = rootCapture * w_.Gnh4;
    w_.Uno3v = rootCapture * w_.Gno3;
    w_.UNv = w_.Unh4v + w_.Uno3v;
  }

  // Nitrogen fixation is switched off in this model.
  void NitrogenFixation() {
    w_.rNup = 0;
    w_.Unfix = 0;
  }

  void PlantRespiration() {
    const double Bc = w_.x[st::Bc];
    w_.ra = std::pow(P(pa::Q10ra), w_.Ta / 10) * P(pa::ra);
    w_.rw = std::pow(P(pa::Q10rw), w_.Ta / 10) * P(pa::rw);
    w_.RCva = w_.ra * w_.Ba;
    w_.RCvw = (Bc - w_.Ba) * w_.rw;
    w_.RCv = w_.RCva + w_.RCvw + w_.Unfix * P(pa::rnfix);
  }

  // A double logistic window on the day of year: near 1 between the start day
  // j1 and the stop day j2, with edges as steep as the rate beta.
  static double LitterWindow(double jday, double beta, double j1, double j2) {
    return 1 / ((1 + std::exp(-beta * (jday - j1))) * (1 + std::exp(beta * (jday - j2))));
  }

  void LitterSwitches() {
    const double Jday = w_.x[st::Jday];
    w_.Swle = LitterWindow(Jday, P(pa::betaSle), P(pa::Jdestart), P(pa::Jdeend));
    w_.Swld = LitterWindow(Jday, P(pa::betaSld), P(pa::Jddstart), P(pa::Jddend));
    w_.Swlr = LitterWindow(Jday, P(pa::betaSlr), P(pa::Jdrstart), P(pa::Jdrend));
    w_.Swlw = LitterWindow(Jday, P(pa::betaSlw), P(pa::Jdwstart), P(pa::Jdwend));
  }

  void CarbonLitter() {
    const double Bc = w_.x[st::Bc], Vc = w_.x[st::Vc], Vn = w_.x[st::Vn];
    const double ma = P(pa::ma), mw = P(pa::mw), fcmin = P(pa::fcmin);
    w_.Lcve = w_.Swle * ma * Vc * fcmin * w_.Ba;
    w_.Lcvd = Vc * w_.Ba * (1 - fcmin) * w_.Swld / (P(pa::Jddend) - P(pa::Jddstart));
    w_.Lcvr = w_.Swlr * ma * Vn * w_.Ba;
    w_.Lcvw = w_.Swlw * mw * (Bc - w_.Ba);
    w_.Lcvf = w_.Lcve + w_.Lcvd;
    w_.Lcva = w_.Lcvf + w_.Lcvr;
    w_.LCv = w_.Lcve + w_.Lcvd + w_.Lcvr + w_.Lcvw;
  }

  // Litter leaves at the tissue C:N scaled by the plant's actual to optimal C:N.
  void NitrogenLitter() {
    const double r = w_.q * w_.x[st::Bn] / w_.x[st::Bc];
    const double qa = P(pa::qa), qw = P(pa::qw);
    w_.Lnve = r * w_.Lcve / qa;
    w_.Lnvd = r * w_.Lcvd / qa;
    w_.Lnvr = r * w_.Lcvr / qa;
    w_.Lnvw = r * w_.Lcvw / qw;
    w_.Lnvf = w_.Lnve + w_.Lnvd;
    w_.Lnva = w_.Lnvf + w_.Lnvr;
    w_.LNv = w_.Lnve + w_.Lnvd + w_.Lnvr + w_.Lnvw;
  }

  // The harvest happens only in the period update.
  void NoHarvest() {
    w_.Hcv = 0;
    w_.Hnv = w_.Hcv * w_.x[st::Bn] / w_.x[st::Bc];
  }

  void VegetationBalancesAndEffort() {
    const double Bc = w_.x[st::Bc], Bn = w_.x[st::Bn];
    const double Vc = w_.x[st::Vc], Vn = w_.x[st::Vn];
    const double aa = P(pa::aa);
    w_.dBc = w_.UCv - w_.RCv - w_.LCv;
    w_.dBn = w_.UNv - w_.LNv + w_.Unfix;
    // Acclimation: effort moves towards the resource that limits growth.
    w_.A = std::log(Bc / (w_.q * Bn)) + P(pa::h) * (w_.dBc / Bc - w_.dBn / Bn);
    w_.dVc = w_.A > 0 ? -aa * w_.A * Vc : -aa * w_.A * Vn;
    w_.dmrNup = (w_.rNup - w_.x[st::mrNup]) * P(pa::tau);
  }

  void VegetationTotals() {
    w_.qveg = w_.x[st::Bc] / w_.x[st::Bn];
    w_.NPP = w_.UCv - w_.RCv;
  }

  // --- Soil ----------------------------------------------------------------

  // Dissolved ammonium in equilibrium with a saturating sorbed pool; nitrate
  // is all dissolved.
  void DissolvedInorganicNitrogen() {
    const double Enh4 = w_.x[st::Enh4], Eno3 = w_.x[st::Eno3];
    const double etaenh4 = P(pa::etaenh4);
    const double water = kNConversion * w_.Wr;
    const double b = (Enh4 - P(pa::rhos) * P(pa::z) * P(pa::Vnh4smax)) / water - etaenh4;
    w_.Enh4aq = 0.5 * (b + std::sqrt(b * b + 4 * etaenh4 * Enh4 / water));
    w_.Eno3aq = Eno3 / water;
  }

  void MicrobialProcesses() {
    const double Dc = w_.x[st::Dc], Dn = w_.x[st::Dn];
    const double epsilonC = P(pa::epsilonC), epsilonN = P(pa::epsilonN);
    w_.theta = epsilonN * P(pa::phi) / epsilonC;

    const double Wropt = P(pa::Wropt);
    const double wet = w_.Wr - P(pa::Wrmin);
    w_.Msd = 1 - (wet - Wropt) * (wet - Wropt) / (P(pa::alphaSD) * Wropt * wet + Wropt * Wropt);
    if (w_.Msd < 0) w_.Msd = 0;

    w_.psi = std::pow(P(pa::Q10d), w_.Ta / 10) * P(pa::psi) * w_.Msd;

    w_.Unh4m = w_.psi * P(pa::alphaNH4) * Dc * Dc * w_.Enh4aq /
               (w_.theta * Dn * (P(pa::knh4m) + w_.Enh4aq));
    w_.Uno3m = w_.Eno3aq != 0 ? w_.psi * P(pa::alphaNO3) * Dc * Dc * w_.Eno3aq /
                                    (w_.theta * Dn * (P(pa::kno3m) + w_.Eno3aq))
                              : 0.0;
    w_.UNm = w_.Unh4m + w_.Uno3m;

    w_.Mn = w_.psi * Dn + w_.UNm;
    const double consumption = w_.psi * Dc + w_.theta * w_.Mn;
    w_.LambdaC = epsilonC * w_.theta * w_.Mn / consumption;
    w_.LambdaN = epsilonN * w_.psi * Dc / consumption;
    w_.Rcm = w_.psi * Dc * (1 - w_.LambdaC);
    w_.Rnm = (1 - w_.LambdaN) * w_.Mn;
    w_.Nnmin = w_.Rnm - w_.UNm;
  }

  void Nitrification() {
    const double lambdaMax = P(pa::lambdaMax), lambdaOpt = P(pa::lambdaOpt);
    const double lambdaMin = P(pa::lambdaMin), dnitr = P(pa::dnitr);
    const double Tnitmax = P(pa::Tnitmax), anitr = P(pa::anitr), bnitr = P(pa::bnitr);

    const double W = w_.Wr / (1000 * P(pa::z) * P(pa::thetas));  // water-filled pore space
    const double m1 = (W - lambdaMax) / (lambdaOpt - lambdaMax);
    const double m2 = (W - lambdaMin) / (lambdaOpt - lambdaMin);
    w_.Msnitr = std::pow(m2, dnitr) *
                std::pow(m1, (lambdaMax - lambdaOpt) * dnitr / (lambdaOpt - lambdaMin));

    const double x = (Tnitmax - w_.Ta) / (Tnitmax - P(pa::Tnitopt));
    w_.Tnitr = std::pow(x, anitr) * std::exp((1 - std::pow(x, bnitr)) * anitr / bnitr);

    w_.Lnitr = P(pa::gammaNitr) * w_.Msnitr * w_.Tnitr * w_.Enh4aq / (P(pa::knh4Nitr) + w_.Enh4aq);
  }

  // gammaDenit only switches denitrification on or off.
  void Denitrification() {
    const double Eno3 = w_.x[st::Eno3];
    if (P(pa::gammaDenit) != 0 && Eno3 > 0) {
      const double W2 = w_.Wr / (P(pa::thetas) * P(pa::z) * 10);
      const double nitrate = P(pa::aFno3) * std::pow(Eno3, P(pa::bFno3));
      const double respiration = P(pa::aFco2) * std::pow(w_.Rcm, P(pa::bFco2));
      const double moisture =
          P(pa::aFh2o) + std::atan(P(pa::bFh2o) * (P(pa::cFh2o) * W2 - P(pa::dFh2o))) / P(pa::eFh2o);
      w_.Ldenit = std::min(nitrate, respiration) * moisture;
    } else {
      w_.Ldenit = 0;
    }
  }

  // Dissolved organic carbon in equilibrium with a saturating sorbed pool.
  void DissolvedOrganicMatter() {
    const double Dc = w_.x[st::Dc];
    const double alphaDOC = P(pa::alphaDOC), etaDoc = P(pa::etaDoc);
    const double water = kCConversion * w_.Wr;
    const double b = (alphaDOC * Dc - P(pa::rhos) * P(pa::z) * P(pa::Vdocsmax)) / water - etaDoc;
    w_.Docaq = 0.5 * (b + std::sqrt(b * b + 4 * etaDoc * alphaDOC * Dc / water));
    w_.Donaq = w_.Docaq / P(pa::qDOM);
  }

  // Losses with the water flowing downslope (Drd) and to the channel (Drc).
  void WaterLosses() {
    w_.Ldocd = kCConversion * w_.Drd * w_.Docaq;
    w_.Ldocc = kCConversion * w_.Drc * w_.Docaq;
    w_.Ldond = kNConversion * w_.Drd * w_.Donaq;
    w_.Ldonc = kNConversion * w_.Drc * w_.Donaq;
    w_.Ldoc = w_.Ldocc + w_.Ldocd;
    w_.Ldon = w_.Ldonc + w_.Ldond;
    w_.Lnh4d = kNConversion * w_.Enh4aq * w_.Drd;
    w_.Lno3d = kNConversion * w_.Eno3aq * w_.Drd;
    w_.Lnh4c = kNConversion * w_.Enh4aq * w_.Drc;
    w_.Lno3c = kNConversion * w_.Eno3aq * w_.Drc;
    w_.Lndin = w_.Lnh4d + w_.Lnh4c + w_.Lno3d + w_.Lno3c;
    w_.Lnd = w_.Lnh4d + w_.Lno3d + w_.Ldond;
    w_.Lnc = w_.Lnh4c + w_.Lno3c + w_.Ldonc;
    w_.Lnt = w_.Lnd + w_.Lnc + w_.Ldenit;
  }

  void EcosystemTotals() {
    w_.qsoil = w_.x[st::Dc] / w_.x[st::Dn];
    w_.NEP = w_.NPP - w_.Rcm;
    w_.Ect = w_.x[st::Bc] + w_.x[st::Dc];
    w_.Ent = w_.x[st::Bn] + w_.x[st::Dn] + w_.x[st::Enh4] + w_.x[st::Eno3];
  }

  // --- Once per discrete step: calendar, degree days and the harvest --------

  void PeriodUpdate() {
    double& Jday = w_.x[st::Jday];
    double& Dday = w_.x[st::Dday];
    const double dayStep = Jday == kLastDayOfYear ? -Jday : 1;
    if (Jday < P(pa::Jdegstart))
      Dday = 0;
    else if (w_.Ta > 0)
      Dday = Dday + w_.Ta;
    Jday = Jday + dayStep;

    double& Bc = w_.x[st::Bc];
    double& Bn = w_.x[st::Bn];
    if (Jday == P(pa::Jdharvest)) {
      // The harvested matter leaves the system.
      w_.Hcv = P(pa::gammaH) * Bc;
      w_.Hnv = w_.Hcv * Bn / Bc;
      Bc = Bc - w_.Hcv;
      Bn = Bn - w_.Hnv;
    } else {
      w_.Hcv = 0;
      w_.Hnv = 0;
    }
  }

  // --- Derivatives, in state order, under the hold rule ---------------------

  void Derivatives() {
    double* dx = w_.dx;
    const Working& v = w_;
    dx[st::Enh4] = Held(st::Enh4, v.Rnh4e + v.Rnh4u + v.Rnm - v.Lnh4d - v.Lnh4c - v.Unh4m -
                                      v.Unh4v - v.Lnitr);
    dx[st::Eno3] = Held(st::Eno3, v.Rno3e + v.Rno3u + v.Lnitr - v.Lno3d - v.Lno3c - v.Uno3m -
                                      v.Uno3v - v.Ldenit);
    dx[st::Bc] = Held(st::Bc, v.dBc);
    dx[st::Bn] = Held(st::Bn, v.dBn);
    dx[st::Dc] = Held(st::Dc, v.Rdoce + v.Rdocu + v.LCv - v.Rcm - v.Ldocd - v.Ldocc);
    dx[st::Dn] = Held(st::Dn, v.Rdone + v.Rdonu + v.LNv + v.UNm - v.Rnm - v.Ldond - v.Ldonc);
    dx[st::Vc] = Held(st::Vc, v.dVc);
    dx[st::Vn] = Held(st::Vn, -dx[st::Vc]);  // effort moves between carbon and nitrogen
    dx[st::mrNup] = Held(st::mrNup, v.dmrNup);
    dx[st::Jday] = Held(st::Jday, 0);  // the calendar changes only in the period update
    dx[st::Dday] = Held(st::Dday, 0);

    dx[st::CumUcv] = Held(st::CumUcv, v.UCv);
    dx[st::CumRcv] = Held(st::CumRcv, v.RCv);
    dx[st::CumRcva] = Held(st::CumRcva, v.RCva);
    dx[st::CumRcvw] = Held(st::CumRcvw, v.RCvw);
    dx[st::CumLcv] = Held(st::CumLcv, v.LCv);
    dx[st::CumRNe] = Held(st::CumRNe, v.Rnh4e + v.Rno3e);
    dx[st::CumRnh4e] = Held(st::CumRnh4e, v.Rnh4e);
    dx[st::CumRno3e] = Held(st::CumRno3e, v.Rno3e);
    dx[st::CumRN] =
        Held(st::CumRN, v.Rnh4e + v.Rno3e + v.Rdone + v.Rnh4u + v.Rno3u + v.Rdonu);
    dx[st::CumLnv] = Held(st::CumLnv, v.LNv);
    dx[st::CumUnh4v] = Held(st::CumUnh4v, v.Unh4v);
    dx[st::CumUno3v] = Held(st::CumUno3v, v.Uno3v);
    dx[st::CumUnv] = Held(st::CumUnv, v.UNv);
    dx[st::CumLnh4d] = Held(st::CumLnh4d, v.Lnh4d);
    dx[st::CumLno3d] = Held(st::CumLno3d, v.Lno3d);
    dx[st::CumLnh4c] = Held(st::CumLnh4c, v.Lnh4c);
    dx[st::CumLno3c] = Held(st::CumLno3c, v.Lno3c);
    dx[st::CumLndin] = Held(st::CumLndin, v.Lndin);
    dx[st::CumRnm] = Held(st::CumRnm, v.Rnm);
    dx[st::CumUnh4m] = Held(st::CumUnh4m, v.Unh4m);
    dx[st::CumUno3m] = Held(st::CumUno3m, v.Uno3m);
    dx[st::CumUnm] = Held(st::CumUnm, v.UNm);
    dx[st::CumNNmin] = Held(st::CumNNmin, v.Nnmin);
    dx[st::CumRcm] = Held(st::CumRcm, v.Rcm);
    dx[st::CumNfix] = Held(st::CumNfix, v.Unfix);
    dx[st::CumLcve] = Held(st::CumLcve, v.Lcve);
    dx[st::CumLcvd] = Held(st::CumLcvd, v.Lcvd);
    dx[st::CumLcvf] = Held(st::CumLcvf, v.Lcvf);
    dx[st::CumLcvr] = Held(st::CumLcvr, v.Lcvr);
    dx[st::CumLcva] = Held(st::CumLcva, v.Lcva);
    dx[st::CumLcvw] = Held(st::CumLcvw, v.Lcvw);
    dx[st::CumLnve] = Held(st::CumLnve, v.Lnve);
    dx[st::CumLnvd] = Held(st::CumLnvd, v.Lnvd);
    dx[st::CumLnvf] = Held(st::CumLnvf, v.Lnvf);
    dx[st::CumLnvr] = Held(st::CumLnvr, v.Lnvr);
    dx[st::CumLnva] = Held(st::CumLnva, v.Lnva);
    dx[st::CumLnvw] = Held(st::CumLnvw, v.Lnvw);
    dx[st::CumLdocd] = Held(st::CumLdocd, v.Ldocd);
    dx[st::CumLdond] = Held(st::CumLdond, v.Ldond);
    dx[st::CumLdocc] = Held(st::CumLdocc, v.Ldocc);
    dx[st::CumLdonc] = Held(st::CumLdonc, v.Ldonc);
    dx[st::CumLdoc] = Held(st::CumLdoc, v.Ldocd + v.Ldocc);
    dx[st::CumLdon] = Held(st::CumLdon, v.Ldond + v.Ldonc);
    dx[st::CumLnd] = Held(st::CumLnd, v.Lnd);
    dx[st::CumLnc] = Held(st::CumLnc, v.Lnc);
    dx[st::CumLnt] = Held(st::CumLnt, v.Lnt);
    dx[st::CumLnitr] = Held(st::CumLnitr, v.Lnitr);
    dx[st::CumLdenit] = Held(st::CumLdenit, v.Ldenit);
    dx[st::CumNPP] = Held(st::CumNPP, v.NPP);
    dx[st::CumNEP] = Held(st::CumNEP, v.NEP);
    dx[st::CumLnh4] = Held(st::CumLnh4, v.Lnh4c + v.Lnh4d);
    dx[st::CumLno3] = Held(st::CumLno3, v.Lno3c + v.Lno3d);
  }

  // The working states differ from those read only after a period update.
  void WriteStates() {
    for (int k = 1; k <= kNumStates; ++k) c_.stat[k].value = w_.x[k];
  }

  void WriteProcesses() {
    processarray& p = c_.proc;
    for (int k = 1; k <= kNumStates; ++k) p[k].value = w_.dx[k];
    const Working& v = w_;
    p[pr::Ta].value = v.Ta;
    p[pr::fc].value = v.fc;
    p[pr::dum3].value = 0;  // a heading for the calendar parameters
    p[pr::Ba].value = v.Ba;
    p[pr::q].value = v.q;
    p[pr::Sc].value = v.Sc;
    p[pr::Sn].value = v.Sn;
    p[pr::GC].value = v.GC;
    p[pr::Gnh4].value = v.Gnh4;
    p[pr::Gno3].value = v.Gno3;
    p[pr::UCv].value = v.UCv;
    p[pr::Unh4v].value = v.Unh4v;
    p[pr::Uno3v].value = v.Uno3v;
    p[pr::UNv].value = v.UNv;
    p[pr::rNup].value = v.rNup;
    p[pr::Unfix].value = v.Unfix;
    p[pr::Swle].value = v.Swle;
    p[pr::Swlr].value = v.Swlr;
    p[pr::Swld].value = v.Swld;
    p[pr::Swlw].value = v.Swlw;
    p[pr::LCv].value = v.LCv;
    p[pr::LNv].value = v.LNv;
    p[pr::RCv].value = v.RCv;
    p[pr::RCva].value = v.RCva;
    p[pr::RCvw].value = v.RCvw;
    p[pr::A].value = v.A;
    p[pr::dum].value = 0;  // a heading for the temperature responses
    p[pr::Msp].value = v.Msp;
    p[pr::Msd].value = v.Msd;
    p[pr::Lcve].value = v.Lcve;
    p[pr::Lcvd].value = v.Lcvd;
    p[pr::Lcvf].value = v.Lcvf;
    p[pr::Lcvr].value = v.Lcvr;
    p[pr::Lcva].value = v.Lcva;
    p[pr::Lcvw].value = v.Lcvw;
    p[pr::Lnve].value = v.Lnve;
    p[pr::Lnvd].value = v.Lnvd;
    p[pr::Lnvf].value = v.Lnvf;
    p[pr::Lnvr].value = v.Lnvr;
    p[pr::Lnva].value = v.Lnva;
    p[pr::Lnvw].value = v.Lnvw;
    p[pr::swNfix].value = 0;  // fixation is off
    p[pr::Hcv].value = v.Hcv;
    p[pr::Hnv].value = v.Hnv;
    p[pr::dum2].value = 0;  // a heading for the soil layer parameters
    p[pr::theta].value = v.theta;
    p[pr::Unh4m].value = v.Unh4m;
    p[pr::Uno3m].value = v.Uno3m;
    p[pr::UNm].value = v.UNm;
    p[pr::Mn].value = v.Mn;
    p[pr::LambdaC].value = v.LambdaC;
    p[pr::LambdaN].value = v.LambdaN;
    p[pr::Rcm].value = v.Rcm;
    p[pr::Rnm].value = v.Rnm;
    p[pr::Enh4aq].value = v.Enh4aq;
    p[pr::Eno3aq].value = v.Eno3aq;
    p[pr::Nnmin].value = v.Nnmin;
    p[pr::Docaq].value = v.Docaq;
    p[pr::Donaq].value = v.Donaq;
    p[pr::Lnh4d].value = v.Lnh4d;
    p[pr::Lno3d].value = v.Lno3d;
    p[pr::Lnh4c].value = v.Lnh4c;
    p[pr::Lno3c].value = v.Lno3c;
    p[pr::Lndin].value = v.Lndin;
    p[pr::Lnd].value = v.Lnd;
    p[pr::Lnc].value = v.Lnc;
    p[pr::Lnt].value = v.Lnt;
    p[pr::Ldocd].value = v.Ldocd;
    p[pr::Ldond].value = v.Ldond;
    p[pr::Ldocc].value = v.Ldocc;
    p[pr::Ldonc].value = v.Ldonc;
    p[pr::Ldoc].value = v.Ldoc;
    p[pr::Ldon].value = v.Ldon;
    p[pr::Msnitr].value = v.Msnitr;
    p[pr::Tnitr].value = v.Tnitr;
    p[pr::Lnitr].value = v.Lnitr;
    p[pr::Ldenit].value = v.Ldenit;
    p[pr::qveg].value = v.qveg;
    p[pr::qsoil].value = v.qsoil;
    p[pr::NPP].value = v.NPP;
    p[pr::NEP].value = v.NEP;
    p[pr::Ect].value = v.Ect;
    p[pr::Ent].value = v.Ent;
  }

  DerivCall& c_;
  Working w_;
};

}  // namespace

// ---------------------------------------------------------------------------

void Nuv2005dModel::Define(ModelData& md) {
  TModelDef& def = md.ModelDef;
  def.modelname = "NUV2005 Daily 1 layers";
  def.versionnumber = "3.12";
  def.contactperson = "NUV model development team";
  def.contactaddress1 = "Ecosystem modelling group";
  def.contactaddress2 = "Carbon and nitrogen cycling in forests";
  def.contactaddress3 = "nuv2005d daily model";
  def.timeunit = "days";

  def.numstates = kNumStates;
  for (int k = 1; k <= kNumStates; ++k) {
    const Entry& e = kStates[k - 1];
    SetState(md, k, e.name, e.units, e.symbol);
  }

  // Each process, then its parameters from its first parameter position on.
  def.numprocesses = def.numstates + kNumModelProcesses;
  const Entry* param = kParameters;
  for (int n = def.numstates + 1; n <= def.numprocesses; ++n) {
    const ProcessEntry& e = kProcesses[n - def.numstates - 1];
    Tprocessvariable& p = md.proc[n];
    p.name = e.name;
    p.units = e.units;
    p.symbol = e.symbol;
    p.parameters = kParameterCounts[static_cast<std::size_t>(n - def.numstates - 1)];
    p.colour = static_cast<uint8_t>(e.colour);
    const int first = md.ParCount(n);
    for (int i = 1; i <= p.parameters; ++i, ++param)
      SetParam(md, first + i, param->name, param->units, param->symbol);
  }

  def.numdrivers = kNumDrivers;
  for (int k = 1; k <= kNumDrivers; ++k) {
    const Entry& e = kDrivers[k - 1];
    SetDriver(md, k, e.name, e.units, e.symbol);
  }

  // The derivative processes own no parameters and keep colour class 0.
  for (int k = 1; k <= def.numstates; ++k) {
    md.proc[k].parameters = 0;
    md.proc[k].colour = 0;
  }
  BuildDerivedProcesses(md);
}

void Nuv2005dModel::Derivs(DerivCall& c) {
  Evaluation e(c);
  e.Run();
}

std::unique_ptr<Model> MakeNuv2005dModel() { return std::make_unique<Nuv2005dModel>(); }

}  // namespace nuv
