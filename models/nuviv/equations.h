// The steps of the NUVIV derivatives routine, shared by both revisions of the
// model. Each step reads and assigns working values only; loading the values
// from the tables and storing them back is the business of each revision's
// routine (model_r1.cpp, model_r2.cpp), which calls these steps in the order
// listed here.
// Where the two revisions differ, a step looks at WorkingValues::rev.
#pragma once

#include "working_values.h"

namespace nuv::nuviv {

// --- Frame and environment -------------------------------------------------

// Ndeptot: N deposition, the dissolved organic inputs counted by their N.
void TotalDeposition(WorkingValues& w);

// Projects the eight efforts so that each is at least Vsc and together they
// sum to 1; sets Vstar and VTot.
void NormaliseEfforts(WorkingValues& w);

// fThaw: thawed fraction of the soil depth, at most 1.
void ThawFraction(WorkingValues& w);

// Jday: whole-number day of the year of time t.
void DayOfYear(WorkingValues& w, double t);

// delta (solar declination) and DL (hours of daylight).
void DayLength(WorkingValues& w);

// Ta, psiS, DELTA_E and AW.
void WeatherAndSoilWater(WorkingValues& w);

// Soil water potential (MPa) of a water amount Wx (mm).
double SoilWaterPotential(const WorkingValues& w, double Wx);

// NH4aq, NO3aq, DOM, DOMR, PO4aq: dissolved concentrations in soil water.
void DissolvedConcentrations(WorkingValues& w);

// DDay := 0 before the day the degree-day sum starts.
void DegreeDayReset(WorkingValues& w);

// fc: canopy fraction from the degree-day sum (leaf-out) and the calendar (fall).
void CanopyPhenology(WorkingValues& w);

// --- Plant structure and resource acquisition ---------------------------------

// Active, leaf, wood and root biomass, leaf area, root length and near-root
// depletion for one effort vector (side effects only).
void PlantStructure(WorkingValues& w, const Efforts& v);

// Light-limited photosynthesis for light effort Vx.
double LightLimitedPhotosynthesis(const WorkingValues& w, double Vx);

// CO2-limited photosynthesis for CO2 effort Vc and water effort Vw; assigns
// c_cmax, UWp, UWS, c_cs, UCcap and Ci.
double CO2LimitedPhotosynthesis(WorkingValues& w, double Vc, double Vw);

// Uptake of a solute of dissolved concentration c by effort Vx, with
// half-saturation k, diffusion coefficient D, uptake constant g, Q10 value Q and
// mass factor f (g per umol L-1 per mm of water, times 1000).
double SoluteUptake(const WorkingValues& w, double c, double Vx, double k, double D, double g,
                    double Q, double f);

// Symbiotic N fixation by effort Vx.
double NitrogenFixation(const WorkingValues& w, double Vx, double g, double Q);

// The effort vector with the effort in `slot` lowered by one percent of its
// part above Vsc (raised by 1e-5 when that step would be below 1e-5); the step
// taken goes to dV.
Efforts PerturbEffort(const Efforts& v, double Efforts::*slot, double Vsc, double& dV);

// Aggregated-canopy GPP estimate for leaf area Lx.
double CanopyGPP(const WorkingValues& w, double Lx);

// The acquisitions with each effort slightly reduced (w.reduced, w.dVpert).
void ReducedAcquisitions(WorkingValues& w);

// Structure and acquisitions at the actual efforts.
void ActualAcquisitions(WorkingValues& w);

// Marginal yields, the best carbon yield, UCW, UCc, photosynthesis, canopy
// conductance, transpiration, effort yields, UNtot, WmGPP and WUE.
void MarginalYieldsAndConductance(WorkingValues& w);

// PaW, PO4P, PnoW, PocclW, PnoS.
void MineralPTransformations(WorkingValues& w);

// --- Litter, respiration, requirements and effort allocation ------------------

// qN, qP, aqN, aqP.
void TissueConcentrations(WorkingValues& w);

// LitCan, coarse woody litter LCW*, fine litter Lit* (without the weathering
// cost), NUE and PUE.
void Litter(WorkingValues& w);

// RCm, NPP, RCPt.
void RespirationAndNPP(WorkingValues& w);

// RCg, RNg, RPg, RC, RNT, RP, the plant's P weathering cost, RW.
void Requirements(WorkingValues& w);

// RAmax, sumUy and the N requirement of each N source.
void SplitNRequirement(WorkingValues& w);

// LAMBDA_* and PHI by fixed-point iteration (at most kMaxPhiPasses passes).
inline constexpr int kMaxPhiPasses = 1000;
void RequirementRatioMean(WorkingValues& w);

// dVC .. dVW and dVtot.
void EffortChanges(WorkingValues& w);

// --- Soil ---------------------------------------------------------------------

// RO and the leaching of every solute.
void DrainageAndLeaching(WorkingValues& w);

// fSoil: moisture, temperature and thaw factor of decomposition, at least 1e-9.
void DecompositionEnvironment(WorkingValues& w);

// Coarse woody debris activation, phase II transfer and mineralisation, and
// non-symbiotic N fixation.
void OrganicMatterTransfers(WorkingValues& w);

// thetaN, thetaP, microbial uptake, consumption, efficiencies and gross
// mineralisation.
void MicrobialProcesses(WorkingValues& w);

// DOM production, nitrification and denitrification.
void DOMProductionAndNitrogenTransformations(WorkingValues& w);

// netNmin, netPmin, NEP, NENB, NEPB, Cbud; SM and Intrcpt start at 0.
void Budgets(WorkingValues& w);

// Every step from the thaw fraction to the budgets, in order.
void ContinuousSteps(WorkingValues& w, double t);

// --- Discrete steps -----------------------------------------------------------

// The parameters the year-end calibration adjusts; a revision's routine writes
// exactly these back into its parameter table.
#define NUVIV_CALIBRATED_PARAMS(X)                                                               \
  X(aDNtr) X(gC) X(gI) X(gW) X(gNH4) X(gNO3) X(gDOM) X(gNfix) X(gPO4) X(alphaNH4) X(alphaNO3)    \
  X(alphaDOM) X(alphaPO4) X(xiII) X(rhoII) X(rrDOM) X(rrDOMR) X(mAL) X(mW) X(mAR) X(qLNl)       \
  X(qWNl) X(qRNl) X(qLPl) X(qWPl) X(qRPl) X(nuN) X(nuP) X(psi) X(Cgain) X(Ngain) X(Pgain)        \
  X(rmA) X(rmW) X(lastVC) X(lastVI) X(lastVW) X(mCW) X(rrNitr) X(omega) X(ROfDOM) X(ROfDOMR)    \
  X(ROfNH4) X(ROfNO3) X(ROfPO4) X(rPaW) X(rPO4P) X(rPnoW) X(rPocclW)

// On day 365 (and when calibrate > -100): adjusts gains, rate constants and
// litter concentrations towards their targets and resets the efforts. Returns
// whether it ran (w.calibrated as well).
bool YearEndCalibration(WorkingValues& w);

// Degree days, snowmelt, infiltration, interception and the water sums, for a
// discrete step of length dt.
void DiscreteWaterAndDegreeDays(WorkingValues& w, double dt);

// --- Derivatives ----------------------------------------------------------------

// w.dt: the time derivative of every state (the free accumulators get 0 here;
// the revision's routine fills them from the process table).
void ComputeStateDerivatives(WorkingValues& w);

}  // namespace nuv::nuviv
