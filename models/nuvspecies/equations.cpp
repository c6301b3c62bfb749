/*
 * Simulates plant species that compete for light and soil nitrogen while exchanging carbon and
 * nitrogen with soil organic matter and microbes. Define numbers the states, processes and
 * parameters for the chosen species count, and the evaluation steps find their values through that
 * numbering, so it must run before them. Derivs passes one working record, w_, through a fixed
 * chain of steps in which later ones read what earlier ones left, then copies the results to the
 * process array. On event calls, random disturbance and immigration change the states directly.
 * CalibrateToSteadyState runs the same evaluation and derives rate parameters from the balances at
 * the present states.
 */
#include "equations.h"

#include <algorithm>

#include "fpcheck.h"

namespace nuv {

namespace {

std::string Digit(int s) { return std::to_string(s); }

// The order of processes and of the parameters inside them fixes the parameter numbers, which
// SpPar finds by offset within a block. Blocks must have equal length for every species, because
// Define measures the first one and uses that stride for the others. Adding a parameter here means
// moving the matching index constants too.
void DefineSpeciesBlock(ModelData& md, const SpeciesLayout& L, int s) {
  const std::string d = Digit(s);
  auto proc = [&](int k) { return L.speciesProcess(s, k); };

  SetProcess(md, proc(kBA), "Act Tiss C Sp" + d, "gC m-2 grnd", "BA" + d, 0,
             {{"Max Active Tiss Sp" + d, "gC/m2 grnd", "Bamax" + d}, {}, {}, {}, {}, {}});
  // Allometry slot i holds the effect of species i on this species; slots beyond
  // the species count stay empty.
  const int first = md.ParCount(proc(kBA)) + 1;
  for (int i = 1; i <= kMaxSpecies; ++i) SetParam(md, first + i, "", "", "");
  // The symbol carries the acting species first: i = 2 in the block of species 1 gives 10 * 2 + 1,
  // hence C21. Slot first holds Bamax, so the allometry entries start one after it.
  for (int i = 1; i <= L.J; ++i)
    SetParam(md, first + i, "Allometry Eff " + Digit(i) + " on " + d, "gC/gC",
             "C" + std::to_string(10 * i + s));

  SetProcess(md, proc(kQopt), "Opt. C:N Sp. " + d, "gC/gN", "q_opt" + d, 0,
             {{"Min C:N Sp" + d, "gC/gN", "qmin" + d}, {"Max C:N Sp" + d, "gC/gN", "qmax" + d}});
  SetProcess(md, proc(kQ), "C:N Sp. " + d, "gC/gN", "q" + d, 0, {});
  SetProcess(md, proc(kSc), "LAI Sp. " + d, "m2/m2", "Sc" + d, 0, {{"LA /gC Sp" + d, "m2/gC", "bC" + d}});
  SetProcess(md, proc(kSn), "Root Length Sp. " + d, "m/m2", "Sn" + d, 0,
             {{"Root Len/gC Sp" + d, "m/gC", "bN" + d}});
  SetProcess(md, proc(kWC), "Canopy Scaling Sp" + d, "", "wC" + d, 0, {{"Canopy Domin Sp" + d, "", "fC" + d}});
  SetProcess(md, proc(kWN), "Root Scaling Sp. " + d, "", "wN" + d, 0, {{"Soil Domin Sp" + d, "", "fN" + d}});
  SetProcess(md, proc(kUCv), "GPP Sp " + d, "gC/m2/yr", "UCv" + d, 0,
             {{"Plant C Uptake Sp" + d, "gC/m2/yr", "gC" + d}, {"CO2 Half Sat Sp" + d, "ppmv", "kC" + d}});
  SetProcess(md, proc(kNPP), "NPP Sp. " + d, "gC/m2/yr", "NPP Sp " + d, 0, {});
  SetProcess(md, proc(kUNv), "N uptake Sp " + d, "gN/m2/yr", "UNv" + d, 0,
             {{"Plant N Uptake Sp" + d, "gN/m2/yr", "gN" + d}, {"N Half Sat Sp" + d, "gN/m2", "kN" + d}});
  SetProcess(md, proc(kLCv), "C litter Sp " + d, "gC/m2/yr", "LCv" + d, 0,
             {{"Act Tissue Lit Sp" + d, "1/yr", "mA" + d},
                 {"Wood Lit Sp" + d, "1/yr/g(sw-1)C", "mW" + d},
                 {"Wood exp Sp" + d, "", "sW" + d}});
  SetProcess(md, proc(kLNv), "N in litter Sp " + d, "gN/m2/yr", "LNv" + d, 0,
             {{"C:N Act Tiss Lit Sp" + d, "gC/gN", "qA" + d}, {"C:N Wood Lit Sp" + d, "gC/gN", "qW" + d}});
  SetProcess(md, proc(kRCv), "Respiration Sp" + d, "gC/m2/yr", "RCv" + d, 0,
             {{"Act Tiss Resp Sp" + d, "1/yr", "rA" + d}, {"Wood Resp Sp" + d, "1/yr", "rW" + d}});
  SetProcess(md, proc(kAcclim), "Acclim Pot Sp" + d, "", "A" + d, 0,
             {{"Acclim Rate Sp" + d, "1/yr", "a" + d}, {"Acclim Damping Sp" + d, "yr", "h" + d}});
  SetProcess(md, proc(kNfix), "Nfix" + d, "gN/m2/yr", "Nfix" + d, 0,
             {{"Nfix Rate Sp" + d, "gN/m/yr", "gNfix" + d},
                 {"Nfix shutoff" + d, "", "VNfix" + d},
                 {"Nfix C cost Sp" + d, "gC/gN", "rNfix" + d}});
  SetProcess(md, proc(kCostNup), "costNup" + d, "", "costNup" + d, 0, {});
}

// ShPar addresses these parameters by their offset from sharedParBase_, so the order of the calls
// and of the entries in each list must agree with the shared index constants.
void DefineSharedProcesses(ModelData& md, const SpeciesLayout& L) {
  auto proc = [&](int m) { return L.sharedProcess(m); };
  SetProcess(md, proc(kBCT), "Total veg C", "gC/m2", "BCT", 0, {});
  SetProcess(md, proc(kBNT), "Total veg N", "gN/m2", "BNT", 0, {});
  SetProcess(md, proc(kUCvT), "Total GPP", "gC/m2/yr", "UCvT", 0, {});
  SetProcess(md, proc(kRCvT), "Total veg resp", "gC/m2/yr", "RCvT", 0, {});
  SetProcess(md, proc(kNPPT), "Total NPP", "gC/m2/yr", "NPP", 0, {});
  SetProcess(md, proc(kSCT), "Total Leaf Area", "m2/m2", "SCT", 0, {{"Light Extinction", "m2/m2", "Kl"}});
  SetProcess(md, proc(kSNT), "Total root Length", "m/m2", "SNT", 0,
             {{"Soil Resource Ext", "m2/m", "KS"},
                 {"Soil Resource mod", "m2/gN", "KSm"},
                 {"Soil Resource Ext range", "m2/m", "DKS"}});
  // This process exists to own the Q10 parameters of the plant rates; WriteProcesses reports 0 as
  // its value.
  SetProcess(md, proc(kQ10v), "veg Q10", "", "Q10v", 0,
             {{"Q10 on gC", "", ""}, {"Q10 on gN", "", ""}, {"Q10 on rA", "", ""}, {"Q10 on rW", "", ""},
                 {"Q10 on gNfix", "", ""}});
  SetProcess(md, proc(kLNE), "N leaching", "gN/m2/yr", "LNE", 0,
             {{"Inorg N Loss", "gN^(1-gamma)/m^(2+2gamma)/yr", "betaNe"}, {"Inorg N Loss Exp", "", "gamma"}});
  SetProcess(md, proc(kQD), "Soil C:N", "gC/gN", "qD", 0, {});
  SetProcess(md, proc(kTheta), "microb C:N consump", "gC/gN", "theta", 0,
             {{"C:N microb byprod", "gC/gN", "phi"}, {"Q10 on phi", "", "R10"}});
  SetProcess(md, proc(kUNm), "Microb. N uptake", "gN/m2/yr", "UNm", 0,
             {{"Microb N Uptake/C", "gN/gC", "alphaN"}, {"Microb N Half Sat", "gN/m2", "kappaNm"}});
  SetProcess(md, proc(kMUN), "Tot mic N consump", "gN/m2/yr", "MUN", 0, {});
  SetProcess(md, proc(kLambdaC), "Micrb C efficiency", "", "lambdaC", 0, {{"Max Micrb C Effic.", "", "epsilonC"}});
  SetProcess(md, proc(kLambdaN), "Micrb N efficiency", "", "lambdaN", 0, {{"Max Micrb N Effic.", "", "epsilonN"}});
  SetProcess(md, proc(kRCm), "Microb. resp.", "gC/m2/yr", "RCm", 0,
             {{"Decomp Rate", "1/yr", "psi"}, {"Q10 on psi", "", "Q10psi"}});
  SetProcess(md, proc(kRNm), "Gross N min.", "gN/m2/yr", "RNm", 0, {});
  SetProcess(md, proc(kLCD), "DOC loss", "gC/m2/yr", "LCD", 0, {{"Organic C Loss", "1/yr", "betaCD"}});
  SetProcess(md, proc(kLND), "DON loss", "gN/m2/yr", "LND", 0, {{"C:N leached OM", "gC/gN", "eta"}});
  SetProcess(md, proc(kNetMin), "Net N min.", "gN/m2/yr", "RNm-UNm", 0, {});
  SetProcess(md, proc(kNEP), "NEP", "gC/m2/yr", "UCvT-RCvT-RCm", 0, {});
  SetProcess(md, proc(kNfixm), "free N fix", "gN/m2/yr", "Nfixm", 0,
             {{"free Nfix Rate", "gN/gC/yr", "gNfixm"},
                 {"free Nfix shutoff", "", "qNfix"},
                 {"free Nfix C cost", "gC/gN", "rNfixm"}});
  SetProcess(md, proc(kNT), "Total inorg. N", "gN/m2", "NT", 0,
             {{"Max sorbed N", "gN/m2", "Nmax"}, {"slope", "", "beta0"}, {"fitting par", "", "gammaN"}});
  SetProcess(md, proc(kDBall), "DBall", "", "DBall", 1,
             {{"DB0all", "", "DB0all"}, {"DBkall", "", "DBkall"}, {"DBwt", "", "DBwt"}});
  // The event processes are defined up to kMaxSpecies rather than the current count, so the shared
  // block keeps one length and the offsets of the immigration parameters do not move. EventStep
  // relies on three parameters per disturbance: species 2 has DB0 at kDB0first + 3, DBk at + 4 and
  // frac at + 5.
  for (int i = 1; i <= kMaxSpecies; ++i) {
    const std::string d = Digit(i);
    SetProcess(md, proc(kDB1 + i - 1), "DB" + d, "", "DB" + d, 1,
               {{"DB0" + d, "", "DB0" + d}, {"DBk" + d, "", "DBk" + d}, {"frac" + d, "", "frac" + d}});
  }
  for (int i = 1; i <= kMaxSpecies; ++i) {
    const std::string d = Digit(i);
    SetProcess(md, proc(kImm1 + i - 1), "imm" + d, "", "IMM" + d, 1,
               {{"imm0" + d, "", "imm0" + d}, {"immk" + d, "", "immk" + d}});
  }
}

}  // namespace

// A fixed seed gives a repeatable sequence of draws even if StartRun is not called first.
SpeciesModel::SpeciesModel() { rng_.seed(5489u); }

// The new count is only remembered here. The evaluation steps keep using layout_, which changes
// when Define runs again.
void SpeciesModel::SetSpeciesCount(int n) { numSpecies_ = std::clamp(n, MinSpeciesCount(), MaxSpeciesCount()); }

void SpeciesModel::StartRun(uint64_t seed) { rng_.seed(seed); }

double SpeciesModel::Uniform() {
  // The top 53 bits of the generator as a double on [0, 1): exact, never 1, and
  // the same on every platform, so a seeded run reproduces everywhere.
  return static_cast<double>(rng_() >> 11) * 0x1.0p-53;
}

// Supplies both the uniform number shared by the whole event step, w_.U, and a source of further
// ones, so EventStep has to set w_.U before its first draw.
double SpeciesModel::Draw(double a, double b) {
  return DrawEvent(a, b, w_.U, [this] { return Uniform(); });
}

// ---------------------------------------------------------------------------
// Definition routine.

void SpeciesModel::Define(ModelData& md) {
  SpeciesLayout L{numSpecies_};
  auto& def = md.ModelDef;
  def.modelname = "ZLK NUV";
  def.versionnumber = "1.1.0";
  def.timeunit = "year";

  def.numstates = L.numstates();
  for (int s = 1; s <= L.J; ++s) {
    const std::string d = Digit(s);
    SetState(md, L.Bc(s), "Sp. " + d + " C", "gC m-2ground", "Bc" + d);
    SetState(md, L.Bn(s), "Sp. " + d + " N", "gN m-2ground", "Bn" + d);
    SetState(md, L.Vc(s), "Sp. " + d + " Vc", "", "Vc" + d);
  }
  SetState(md, L.DC(), "DC", "gC m-2ground", "DC");
  SetState(md, L.DN(), "DN", "gN m-2ground", "DN");
  SetState(md, L.EN(), "EN", "gN m-2ground", "EN");

  procsPerSpecies_ = kProcsPerSpecies;
  def.numprocesses = L.numprocesses();
  // The derivative processes own no parameters and have colour class 0, whatever
  // the entries held for another species count.
  for (int k = 1; k <= def.numstates; ++k) {
    // These counts have to be zero before the species blocks are defined, since ParCount would
    // otherwise include them and shift the parameter numbers that follow.
    md.proc[k].parameters = 0;
    md.proc[k].colour = 0;
  }

  // Species are defined in increasing order because each block looks up, through ParCount, how
  // many parameters the processes before it own.
  for (int s = 1; s <= L.J; ++s) DefineSpeciesBlock(md, L, s);
  // Counts the parameters ahead of the second block. The derivative processes own none, so the
  // result is the length of the first species block, used as the stride between species.
  paramsPerSpecies_ = md.ParCount(def.numstates + kProcsPerSpecies + 1);
  DefineSharedProcesses(md, L);
  sharedParBase_ = md.ParCount(L.sharedProcess(0));

  def.numdrivers = 4;
  SetDriver(md, kDriverEC, "CO2", "ppmv", "EC");
  SetDriver(md, kDriverT, "Air Temp", "deg C", "T");
  SetDriver(md, kDriverI, "Irradiance", "MJ m-2 day-1", "I");
  SetDriver(md, kDriverRne, "N Deposition", "gN m-2 yr-1", "Rne");

  // Derivative process texts and the parameter count.
  BuildDerivedProcesses(md);
  // From here on the evaluation steps index with the new species count.
  layout_ = L;
}

// ---------------------------------------------------------------------------
// Derivatives routine.

void SpeciesModel::Derivs(DerivCall& c) {
  // Each step depends on earlier ones: Competition needs leaf area and root length, fixation needs
  // both uptakes, litter needs the fixation cost, and the soil balances need the litter sums.
  // Reordering the calls would mix in values from the previous evaluation.
  GuardStates(c.stat);
  ReadInputs(c);
  ActiveTissue(c.par);
  Competition(c.par);
  UptakeAndFixation(c.par);
  LitterAndEffort(c.par);
  Soil(c.par);
  Sorption(c.par);
  WriteDerivatives(c);
  WriteProcesses(c.proc);
  // Runs after the derivatives and processes are written, so those describe the states as they
  // were before disturbance and immigration.
  if (c.discrete) EventStep(c);
}

// Maximum rate g times a temperature factor, a saturating response R / (k + R), the intercepted
// fraction 1 - exp(-K * S) of the whole canopy or root system, and the species' share w / W. With
// g = 100, temperature factor and L of 1, R = k, K * S = 1 and w / W = 0.5, the result is 100 *
// 0.5 * 0.632 * 0.5 = 15.8. The result is linear in g, which the calibration uses.
double SpeciesModel::Uptake(double g, double Q, double R, double w, double L, double K, double S,
                            double k, double W) const {
  if (!(W > 0)) return 0;
  return TempFactor(Q) * g * R * w * L * (1 - std::exp(-K * S)) / ((k + R) * W);
}

// Step 1: no state value below zero.
void SpeciesModel::GuardStates(statearray& stat) const {
  // The negated comparison also turns NaN into 0. The correction is made in the caller's state
  // array, not in a copy.
  for (int k = 1; k <= layout_.numstates(); ++k)
    if (!(stat[k].value > 0)) stat[k].value = 0;
}

// Steps 2 and 3: guarded species values, drivers, soil states and the effective
// soil resource extinction.
void SpeciesModel::ReadInputs(const DerivCall& c) {
  const SpeciesLayout& L = layout_;
  for (int s = 1; s <= L.J; ++s) {
    SpeciesWork& x = w_.sp[s];
    // Back to defaults first, because later steps skip absent species and the sums and outputs
    // would otherwise pick up their values from the previous evaluation.
    x = SpeciesWork{};
    x.Bc = c.stat[L.Bc(s)].value;
    x.Bn = c.stat[L.Bn(s)].value;
    // Falling below either limit empties both pools in the working copy, while the state array
    // keeps its values. A species with Bc = 5 and Bn = 0.00004 is therefore treated as absent,
    // which keeps later divisions by Bc and Bn away from zero.
    if (x.Bc < 0.001 || x.Bn < 0.00005) x.Bc = x.Bn = 0;
    x.Vc = c.stat[L.Vc(s)].value;
    if (x.Vc > 1) x.Vc = 1;
    if (!(x.Vc >= 0)) x.Vc = 0;
    x.present = x.Bc > 0 && x.Bn > 0;
    // Reported as the optimal C:N of an absent species; ActiveTissue replaces it for a present
    // one.
    x.q = 1;
  }
  w_.EC = c.drive[kDriverEC].value;
  w_.T = c.drive[kDriverT].value;
  w_.I = c.drive[kDriverI].value;
  w_.Rne = c.drive[kDriverRne].value;
  w_.DC = c.stat[L.DC()].value;
  w_.DN = c.stat[L.DN()].value;
  w_.EN = c.stat[L.EN()].value;
  // With a positive KSm the extinction falls from KS + DKS at DN = 0 towards KS as soil organic
  // nitrogen builds up. KS = 0.01, DKS = 0.02, KSm = 0.001 and DN = 1000 give 0.01 + 0.02 * 0.368
  // = 0.0174.
  w_.KSe = ShPar(c.par, kKS) + ShPar(c.par, kDKS) * std::exp(-ShPar(c.par, kKSm) * w_.DN);
}

// Step 4: active tissue, optimal C:N, leaf area and root length.
void SpeciesModel::ActiveTissue(const paramarray& par) {
  const int J = layout_.J;
  w_.ScT = w_.SnT = w_.BcT = 0;
  for (int s = 1; s <= J; ++s) {
    SpeciesWork& x = w_.sp[s];
    if (!x.present) continue;
    double S = 0;
    // The sum includes the species itself, and absent species add nothing because their working
    // carbon is 0.
    for (int j = 1; j <= J; ++j) S += SpPar(par, s, kAllom + j - 1) * w_.sp[j].Bc;
    const double Bamax = SpPar(par, s, kBamax);
    const double Css = SpPar(par, s, kAllom + s - 1);
    const double qmin = SpPar(par, s, kQmin), qmax = SpPar(par, s, kQmax);
    // Active tissue saturates as the weighted carbon grows. A species alone with Bamax = 400, Css
    // = 1 and Bc = 400 has S = 400 and BA = 200; carbon of other species raises S and lowers BA.
    x.BA = Bamax * Css * x.Bc / (Bamax + S);
    // Total nitrogen at the optimum is active tissue at qmin plus wood at qmax, so Bc / q = BA /
    // qmin + (Bc - BA) / qmax. With BA = 200, Bc = 400, qmin = 20 and qmax = 100 that is 10 + 2 =
    // 12, giving q = 33.3. The calibration inverts this same relation for qmin.
    x.q = x.Bc * qmin * qmax / (x.BA * qmax + (x.Bc - x.BA) * qmin);
    // Vc is the share of active tissue working as leaves; the next line gives the rest to roots.
    x.Sc = SpPar(par, s, kBC) * x.Vc * x.BA;
    x.Sn = (1 - x.Vc) * SpPar(par, s, kBN) * x.BA;
    w_.ScT += x.Sc;
    w_.SnT += x.Sn;
    w_.BcT += x.Bc;
  }
}

// Step 5: each species' share of light and of the soil resource.
void SpeciesModel::Competition(const paramarray& par) {
  const int J = layout_.J;
  const double Kl = ShPar(par, kKl), KSe = w_.KSe;
  w_.wCT = w_.wNT = 0;
  for (int s = 1; s <= J; ++s) {
    SpeciesWork& x = w_.sp[s];
    if (!x.present) continue;
    const double fCs = SpPar(par, s, kFC), fNs = SpPar(par, s, kFN);
    double PC = 1, PN = 1;
    for (int j = 1; j <= J; ++j) {
      // A species without carbon casts no shade and takes no nitrogen, so its factor would be 1 at
      // best; skipping it also avoids dividing by a zero sum of dominance values.
      if (!(w_.sp[j].Bc > 0)) continue;
      const double fCj = SpPar(par, j, kFC), fNj = SpPar(par, j, kFN);
      // Each factor lies between full shading by species j, when fCj is much the larger, and none,
      // when fCs is. Equal values give the mean of 1 and the light that j lets through.
      PC *= (fCs + fCj * std::exp(-Kl * w_.sp[j].Sc)) / (fCs + fCj);
      PN *= (fNs + fNj * std::exp(-KSe * w_.sp[j].Sn)) / (fNs + fNj);
    }
    const double eC = std::exp(-Kl * x.Sc);
    const double eN = std::exp(-KSe * x.Sn);
    // The product above includes the species itself, whose factor is (1 + eC) / 2. Multiplying by
    // 2 / (1 + eC) removes it, leaving own interception times the shading by others. Alone with eC
    // = 0.4, PC is 0.7 and wC = 2 * 0.6 * 0.7 / 1.4 = 0.6.
    x.wC = 2 * (1 - eC) * PC / (1 + eC);
    x.wN = 2 * (1 - eN) * PN / (1 + eN);
    w_.wCT += x.wC;
    w_.wNT += x.wN;
  }
}

// Steps 6 and 7: carbon and nitrogen uptake, then symbiotic fixation.
void SpeciesModel::UptakeAndFixation(const paramarray& par) {
  const double Kl = ShPar(par, kKl), KSe = w_.KSe;
  const double Q10gC = ShPar(par, kQ10gC), Q10gN = ShPar(par, kQ10gN), Q10gNfix = ShPar(par, kQ10gNfix);
  for (int s = 1; s <= layout_.J; ++s) {
    SpeciesWork& x = w_.sp[s];
    if (!x.present) continue;
    x.UCv = w_.wCT > 0 ? Uptake(SpPar(par, s, kGC), Q10gC, w_.EC, x.wC, w_.I, Kl, w_.ScT, SpPar(par, s, kKC), w_.wCT)
                       : 0;
    x.UNv = w_.wNT > 0 ? Uptake(SpPar(par, s, kGN), Q10gN, w_.EN, x.wN, 1, KSe, w_.SnT, SpPar(par, s, kKN), w_.wNT)
                       : 0;

    const double gNfix = SpPar(par, s, kGNfix), VNfix = SpPar(par, s, kVNfix);
    // Here kBN times BA is the root length if all active tissue were roots; the branches below
    // apply the actual root fraction 1 - Vc.
    const double potential = TempFactor(Q10gNfix) * gNfix * SpPar(par, s, kBN) * x.BA;
    if (gNfix == 0) {
      x.Nfix = 0;
      x.cost = 0;
    } else if (VNfix >= 0) {
      x.cost = 0;
      // A non-negative VNfix is the root fraction at which fixation starts. With VNfix = 0.5, Vc =
      // 0.3 yields 0.2 of the potential, and Vc = 0.6 yields -0.1, cut to 0.
      x.Nfix = potential * ((1 - x.Vc) - VNfix);
      if (x.Nfix < 0) x.Nfix = 0;
    } else {
      // Fixation controlled by the carbon cost of taking nitrogen up from the soil.
      x.cost = MarginalCost(par, s);
      // D is how much dearer soil nitrogen is than fixed nitrogen, in carbon. The size of a
      // negative VNfix acts as the half-saturation: cost 12, rNfix 8 and VNfix = -4 give D = 4 and
      // a factor of 4 / (4 + 4) = 0.5. MarginalCost reads this species' UCv and UNv, so both
      // uptakes must be set first.
      const double D = x.cost - SpPar(par, s, kRNfix);
      x.Nfix = potential * (1 - x.Vc) * D / (std::fabs(VNfix) + D);
      if (x.Nfix < 0) x.Nfix = 0;
    }
  }
}

// Carbon gained per nitrogen lost when effort moves from roots to leaves: the
// mean of the forward and the backward difference of -dG/dN in the effort fraction.
double SpeciesModel::MarginalCost(const paramarray& par, int s) const {
  const SpeciesWork& x = w_.sp[s];
  const double Kl = ShPar(par, kKl), KSe = w_.KSe;
  const double Q10gC = ShPar(par, kQ10gC), Q10gN = ShPar(par, kQ10gN);
  const double gC = SpPar(par, s, kGC), kC = SpPar(par, s, kKC);
  const double gN = SpPar(par, s, kGN), kN = SpPar(par, s, kKN);
  const double G0 = x.UCv, N0 = x.UNv;
  double z = 0;
  for (const double delta : {0.001, -0.001}) {
    const double V = std::clamp(x.Vc + delta, 0.0, 1.0);
    // Leaf area and root length are proportional to Vc and 1 - Vc, so they are rescaled instead of
    // recomputed; from Vc = 0.5 a step of 0.001 makes Sc1 = 1.002 * Sc and Sn1 = 0.998 * Sn.
    const double Sc1 = x.Vc > 0 ? x.Sc * V / x.Vc : 0;
    const double Sn1 = 1 - x.Vc > 0 ? x.Sn * (1 - V) / (1 - x.Vc) : 0;
    const double eC = std::exp(-Kl * x.Sc), eN = std::exp(-KSe * x.Sn);
    // Shading by other species does not depend on this species' effort, so only its own
    // interception is exchanged. The competition weights of the others are held fixed, and the
    // totals are corrected by the difference.
    const double wC1 = eC < 1 ? x.wC * (1 - std::exp(-Kl * Sc1)) / (1 - eC) : x.wC;
    const double wN1 = eN < 1 ? x.wN * (1 - std::exp(-KSe * Sn1)) / (1 - eN) : x.wN;
    const double wCT1 = w_.wCT - x.wC + wC1, wNT1 = w_.wNT - x.wN + wN1;
    const double ScT1 = w_.ScT - x.Sc + Sc1, SnT1 = w_.SnT - x.Sn + Sn1;
    const double G1 = Uptake(gC, Q10gC, w_.EC, wC1, w_.I, Kl, ScT1, kC, wCT1);
    const double N1 = Uptake(gN, Q10gN, w_.EN, wN1, 1, KSe, SnT1, kN, wNT1);
    const double dG = (G1 - G0) / delta, dN = (N1 - N0) / delta;
    // Moving effort to leaves normally raises G and lowers N, so the minus sign makes the cost
    // positive: dG = 50 and dN = -2 add 25. A zero dN has no defined cost and adds nothing.
    if (std::fabs(dN) > 0) z -= dG / dN;
  }
  return 0.5 * z;
}

// Step 8: litter, respiration, the species balances and the effort change.
void SpeciesModel::LitterAndEffort(const paramarray& par) {
  const double fRW = TempFactor(ShPar(par, kQ10rW)), fRA = TempFactor(ShPar(par, kQ10rA));
  for (int s = 1; s <= layout_.J; ++s) {
    SpeciesWork& x = w_.sp[s];
    if (!x.present) continue;
    const double mA = SpPar(par, s, kMA), mW = SpPar(par, s, kMW), sW = SpPar(par, s, kSW);
    const double wood = x.Bc - x.BA;
    // The total carbon of the present species enters through the power sW, so crowding can speed
    // up wood loss; sW = 0 leaves a plain first-order loss.
    const double W = std::pow(w_.BcT, sW) * wood * mW;
    x.LCv = W + mA * x.BA;
    // The last term charges the carbon cost of symbiotic fixation as respiration.
    x.RCv = fRW * wood * SpPar(par, s, kRW) + fRA * SpPar(par, s, kRA) * x.BA + x.Nfix * SpPar(par, s, kRNfix);
    // Litter nitrogen at the reference ratios qW and qA is scaled by optimal over actual C:N, so a
    // nitrogen-poor plant sheds nitrogen-poor litter. With q = 30, Bc = 300 and Bn = 8 the factor
    // is 30 * 8 / 300 = 0.8.
    x.LNv = (W / SpPar(par, s, kQW) + mA * x.BA / SpPar(par, s, kQA)) * x.q * x.Bn / x.Bc;
    x.dBc = x.UCv - x.RCv - x.LCv;
    x.dBn = x.UNv + x.Nfix - x.LNv;
    // Positive when the plant is rich in carbon relative to its optimum, or is heading that way by
    // the damping term, which compares the relative growth of carbon and nitrogen.
    x.A = std::log(x.Bc / (x.q * x.Bn)) + SpPar(par, s, kAcclimDamping) * (x.dBc / x.Bc - x.dBn / x.Bn);
    const double a = SpPar(par, s, kAcclimRate);
    // Excess carbon moves effort to roots, excess nitrogen moves it to leaves. The factors Vc and
    // 1 - Vc shrink the change near the ends of the range: a = 1 and A = -0.2 at Vc = 0.9 give
    // only +0.02.
    x.dVc = x.A > 0 ? -a * x.A * x.Vc : -a * x.A * (1 - x.Vc);
  }
}

// Step 9: soil organic matter and microbes.
void SpeciesModel::Soil(const paramarray& par) {
  Work& w = w_;
  const double epsilonC = ShPar(par, kEpsilonC), epsilonN = ShPar(par, kEpsilonN);
  w.psiT = TempFactor(ShPar(par, kQ10psi)) * ShPar(par, kPsi);
  w.LNE = w.EN > 0 ? ShPar(par, kBetaNe) * std::pow(w.EN, ShPar(par, kGamma)) : 0;
  // The ratio needs a positive epsilonC; otherwise a fixed theta stands in.
  w.theta = epsilonC > 0 ? TempFactor(ShPar(par, kR10)) * epsilonN * ShPar(par, kPhi) / epsilonC : 8;
  if (w.DN > 0) {
    const double DC2 = w.DC * w.DC;
    w.UNm = DC2 * w.psiT * ShPar(par, kAlphaN) * w.EN / (w.theta * w.DN * (ShPar(par, kKappaNm) + w.EN));
    // The logarithm is positive only while EN is below qNfix: qNfix = 2 and EN = 1 give 0.693, EN
    // = 2 gives 0, and beyond that the negative result is cut to 0 below.
    w.Nfixm = w.EN > 0 ? std::log(ShPar(par, kQNfix) / w.EN) * DC2 * w.psiT * ShPar(par, kGNfixm) / (w.theta * w.DN)
                       : 100;
    if (w.Nfixm < 0) w.Nfixm = 0;
  } else {
    // Both formulas divide by DN, so an empty nitrogen pool gets fixed rates instead.
    w.UNm = 100;
    w.Nfixm = 10;
  }
  w.MUN = w.psiT * w.DN + w.UNm + w.Nfixm;
  if (w.MUN > 0) {
    // The efficiencies share one denominator, so lambdaC / epsilonC and lambdaN / epsilonN add up
    // to 1. When psiT * DC equals theta * MUN, each is half its maximum; when nitrogen is scarce,
    // lambdaC falls and lambdaN rises.
    const double denom = w.psiT * w.DC + w.theta * w.MUN;
    w.lambdaC = epsilonC * w.theta * w.MUN / denom;
    w.lambdaN = epsilonN * w.psiT * w.DC / denom;
  } else {
    w.lambdaC = w.lambdaN = 0;
  }
  w.RCm = w.psiT * w.DC * (1 - w.lambdaC) + w.Nfixm * ShPar(par, kRNfixm);
  w.RNm = (1 - w.lambdaN) * w.MUN;
  w.LCD = ShPar(par, kBetaCD) * w.DC;
  const double eta = ShPar(par, kEta);
  w.LND = eta > 0 ? w.LCD / eta : 0;
}

// Steps 10 and 11: sorption of inorganic nitrogen and the soil derivatives.
void SpeciesModel::Sorption(const paramarray& par) {
  Work& w = w_;
  const double Nmax = ShPar(par, kNmax), beta0 = ShPar(par, kBeta0), gammaN = ShPar(par, kGammaN);
  if (w.EN == 0) {
    w.NT = 0;
    w.slope = 1;
  } else if (Nmax <= 0) {
    w.NT = w.EN;
    w.slope = 1;
  } else {
    // Sorbed nitrogen is beta0 * Nmax * EN / X and, for positive gammaN, levels off at Nmax for
    // large EN. With gammaN = 1, Nmax = 10, beta0 = 2 and EN = 5, X is 20 and NT = 5 + 5 = 10.
    const double X = std::pow(std::pow(Nmax, gammaN) + std::pow(beta0 * w.EN, gammaN), 1 / gammaN);
    w.NT = beta0 * Nmax * w.EN / X + w.EN;
    w.slope = 1 + beta0 * Nmax / X - beta0 * beta0 * gammaN * Nmax * std::pow(w.EN, gammaN) / (X * X);
  }
  double sumLCv = 0, sumLNv = 0, sumUNv = 0;
  for (int s = 1; s <= layout_.J; ++s) {
    sumLCv += w.sp[s].LCv;
    sumLNv += w.sp[s].LNv;
    sumUNv += w.sp[s].UNv;
  }
  w.dDC = -w.RCm - w.LCD + sumLCv;
  w.dDN = w.UNm + w.Nfixm - w.RNm - w.LND + sumLNv;
  // UNm and RNm appear here with the opposite sign to dDN, since they move nitrogen between the
  // two soil pools.
  w.dEN = (w.Rne + w.RNm - w.LNE - w.UNm - sumUNv) / w.slope;
}

// Step 12: the derivative processes; a state marked to be held gets 0.
void SpeciesModel::WriteDerivatives(DerivCall& c) const {
  const SpeciesLayout& L = layout_;
  // The derivative of state k is process k, so one index serves both arrays.
  auto put = [&](int k, double v) { c.proc[k].value = c.stat[k].holdconstant ? 0 : v; };
  for (int s = 1; s <= L.J; ++s) {
    put(L.Bc(s), w_.sp[s].dBc);
    put(L.Bn(s), w_.sp[s].dBn);
    put(L.Vc(s), w_.sp[s].dVc);
  }
  put(L.DC(), w_.dDC);
  put(L.DN(), w_.dDN);
  put(L.EN(), w_.dEN);
}

// Step 13: species and shared process values (the event processes are written
// by the event step only).
void SpeciesModel::WriteProcesses(processarray& proc) const {
  const SpeciesLayout& L = layout_;
  // Totals use the working values, so a species treated as absent adds nothing even if its state
  // is slightly above zero.
  double BCT = 0, BNT = 0, UCvT = 0, RCvT = 0;
  for (int s = 1; s <= L.J; ++s) {
    const SpeciesWork& x = w_.sp[s];
    auto put = [&](int k, double v) { proc[L.speciesProcess(s, k)].value = v; };
    put(kBA, x.BA);
    put(kQopt, x.q);
    put(kQ, x.Bn > 0 ? x.Bc / x.Bn : 1);
    put(kSc, x.Sc);
    put(kSn, x.Sn);
    put(kWC, x.wC);
    put(kWN, x.wN);
    put(kUCv, x.UCv);
    put(kNPP, x.UCv - x.RCv);
    put(kUNv, x.UNv);
    put(kLCv, x.LCv);
    put(kLNv, x.LNv);
    put(kRCv, x.RCv);
    put(kAcclim, x.A);
    put(kNfix, x.Nfix);
    put(kCostNup, x.cost);
    BCT += x.Bc;
    BNT += x.Bn;
    UCvT += x.UCv;
    RCvT += x.RCv;
  }
  auto put = [&](int m, double v) { proc[L.sharedProcess(m)].value = v; };
  const Work& w = w_;
  put(kBCT, BCT);
  put(kBNT, BNT);
  put(kUCvT, UCvT);
  put(kRCvT, RCvT);
  put(kNPPT, UCvT - RCvT);
  put(kSCT, w.ScT);
  put(kSNT, w.SnT);
  put(kQ10v, 0);
  put(kLNE, w.LNE);
  put(kQD, w.DN > 0 ? w.DC / w.DN : 1);
  put(kTheta, w.theta);
  put(kUNm, w.UNm);
  put(kMUN, w.MUN);
  put(kLambdaC, w.lambdaC);
  put(kLambdaN, w.lambdaN);
  put(kRCm, w.RCm);
  put(kRNm, w.RNm);
  put(kLCD, w.LCD);
  put(kLND, w.LND);
  put(kNetMin, w.RNm - w.UNm);
  put(kNEP, UCvT - RCvT - w.RCm);
  put(kNfixm, w.Nfixm);
  put(kNT, w.NT);
}

// Step 14: disturbance and immigration at the end of a time step. Draws are taken
// in a fixed order: U, the plot-wide disturbance, the species disturbances, the
// immigrations, species in increasing order.
void SpeciesModel::EventStep(DerivCall& c) {
  const SpeciesLayout& L = layout_;
  const paramarray& par = c.par;
  processarray& proc = c.proc;
  statearray& stat = c.stat;
  const int J = L.J;

  w_.U = Uniform();
  const double DBkall = ShPar(par, kDBkall), DBwt = ShPar(par, kDBwt);
  const double DBall = Draw(ShPar(par, kDB0all), DBkall);
  proc[L.sharedProcess(kDBall)].value = DBall;

  for (int s = 1; s <= J; ++s) {
    const double Bc = w_.sp[s].Bc;
    const double DBk = ShPar(par, kDB0first + 3 * (s - 1) + 1);
    // A negative DBkall or DBk marks the draw as a fraction of the species' carbon, otherwise it
    // is an amount. DBall = 0.2 with DBkall < 0 and Bc = 500 gives t = 100; with DBwt = 0.25 and
    // an own loss of 40, DB = 25 + 30 = 55.
    const double t = DBkall < 0 ? DBall * Bc : DBall;
    const double r = Draw(ShPar(par, kDB0first + 3 * (s - 1)), DBk);
    double DB = DBwt * t + (1 - DBwt) * (DBk < 0 ? r * Bc : r);
    if (DB > Bc) DB = Bc;
    proc[L.sharedProcess(kDB1 + s - 1)].value = DB;
  }

  for (int s = 1; s <= J; ++s) {
    const double k = std::fabs(ShPar(par, kImm0first + 2 * (s - 1) + 1));
    double IMM = Draw(ShPar(par, kImm0first + 2 * (s - 1)), k);
    // No state has changed yet, so the damping sees carbon from before the disturbance. Above 1000
    // immigration fades exponentially: at Bc = 1200 the factor is exp(-1) = 0.37.
    const double Bc = stat[L.Bc(s)].value;
    if (Bc >= 1000) IMM = std::exp(-0.005 * (Bc - 1000)) * IMM;
    proc[L.sharedProcess(kImm1 + s - 1)].value = IMM;
  }

  double& DC = stat[L.DC()].value;
  double& DN = stat[L.DN()].value;
  for (int s = 1; s <= J; ++s) {
    double& Bc = stat[L.Bc(s)].value;
    double& Bn = stat[L.Bn(s)].value;
    double& Vc = stat[L.Vc(s)].value;
    const double frac = ShPar(par, kDB0first + 3 * (s - 1) + 2);
    double D = proc[L.sharedProcess(kDB1 + s - 1)].value;
    double DNs = 0;
    if (Bc > 0) {
      // Nitrogen leaves in proportion to carbon, so the loss does not change the plant's C:N.
      DNs = D * Bn / Bc;
    } else {
      D = 0;
    }
    Bc -= D;
    Bn -= DNs;
    // Only the fraction frac of the lost material enters the soil pools; the rest leaves the
    // modelled system.
    DC += D * frac;
    DN += DNs * frac;
    const double G = proc[L.sharedProcess(kImm1 + s - 1)].value;
    // Carbon has to be updated before Vc, whose average divides by the new total. With 90 left
    // after the loss, G = 10 and Vc = 0.3, the new Vc is (5 + 27) / 100 = 0.32.
    Bc += G;
    Bn += G / SpPar(par, s, kQmin);
    // Immigrants bring an effort fraction of 0.5, averaged with the residents by
    // carbon; a species left without carbon keeps its fraction.
    if (Bc != 0) Vc = (0.5 * G + (Bc - G) * Vc) / Bc;
  }
}

// ---------------------------------------------------------------------------
// Calibration to steady state at the present time.

SpeciesCalibration SpeciesModel::CalibrateToSteadyState(ModelData& md, double presentTime,
                                                        const DriverSetter& setDrivers) {
  if (setDrivers) setDrivers(md.drive, presentTime);
  const SpeciesLayout& L = layout_;
  const int J = L.J;
  // Evaluations write to this local array. Each call is built from the model's data at that
  // moment, so changed parameters take effect at the next evaluate.
  processarray proc(md.caps.processes);
  TRunOptions options;
  auto evaluate = [&] {
    DerivCall c{md.drive, md.par, md.stat, presentTime, presentTime, proc, false, options, md.ModelDef,
                md.dayofyear};
    EvaluateModel(*this, c);
  };
  auto par = [&](int k) -> double& { return md.par[k].value; };
  auto spPar = [&](int s, int p) -> double& { return par(paramsPerSpecies_ * (s - 1) + p + 1); };
  auto shPar = [&](int m) -> double& { return par(sharedParBase_ + m + 1); };
  auto spProc = [&](int s, int k) { return proc[L.speciesProcess(s, k)].value; };
  auto shProc = [&](int m) { return proc[L.sharedProcess(m)].value; };
  auto stat = [&](int k) { return md.stat[k].value; };
  // Stores a computed value unless its computation failed.
  auto store = [](double& to, double v) {
    v = FpSettle(v);
    RaiseFpFlags();
    to = v;
  };

  SpeciesCalibration out;
  out.species = J;

  for (int s = 1; s <= J; ++s) {
    // The calibration scales the existing rate by the ratio of needed to simulated uptake, and a
    // zero rate would give zero uptake and nothing to scale.
    if (!(spPar(s, kGC) > 0)) spPar(s, kGC) = 0.001;
    if (!(spPar(s, kGN) > 0)) spPar(s, kGN) = 0.001;
  }
  evaluate();

  // The qmin for which the optimal C:N of each species equals its present C:N.
  auto qminFor = [&](int s) {
    const double Bc = stat(L.Bc(s)), Bn = stat(L.Bn(s));
    const double q = Bn > 0 ? Bc / Bn : 1;
    if (!(Bc > 0)) return 1.0;
    const double BA = spProc(s, kBA), qmax = spPar(s, kQmax);
    // Solves the optimal C:N relation of ActiveTissue for qmin: BA = 200, Bc = 400, qmax = 100 and
    // q = 33.3 return 20. BA does not depend on qmin, so the value from the previous evaluation
    // can be used.
    return BA * qmax * q / (Bc * qmax - (Bc - BA) * q);
  };
  // Floating-point status flags stay set until cleared, so leftovers from the evaluation must not
  // be blamed on the values stored next.
  ClearFpFlags();
  for (int s = 1; s <= J; ++s) store(spPar(s, kQmin), qminFor(s));
  // Needed because litter nitrogen depends on the optimal C:N, which the new qmin has just
  // changed.
  evaluate();

  // Species: carbon gain equals carbon loss, nitrogen uptake equals nitrogen loss
  // less fixation.
  double sumLCv = 0, sumLNv = 0, sumNfix = 0;
  ClearFpFlags();
  for (int s = 1; s <= J; ++s) {
    const double LCv = spProc(s, kLCv), LNv = spProc(s, kLNv), Nfix = spProc(s, kNfix);
    const double RCv = spProc(s, kRCv), UCv = spProc(s, kUCv), UNv = spProc(s, kUNv);
    sumLCv += LCv;
    sumLNv += LNv;
    sumNfix += Nfix;
    const double qmin = qminFor(s);
    const double gC0 = spPar(s, kGC) > 0 ? spPar(s, kGC) : 0.001;
    const double gN0 = spPar(s, kGN) > 0 ? spPar(s, kGN) : 0.001;
    // Uptake is linear in its rate, so scaling by loss over gain closes the gap: losses of 1000
    // against UCv = 800 turn a rate of 2 into 2.5. Without uptake there is no ratio, and the rate
    // becomes 0.
    const double gC = UCv > 0 ? (LCv + RCv) * gC0 / UCv : 0;
    const double gN = UNv > 0 ? (LNv - Nfix) * gN0 / UNv : 0;
    store(spPar(s, kQmin), qmin);
    store(spPar(s, kGC), gC);
    store(spPar(s, kGN), gN);
    out.qmin[s - 1] = qmin;
    out.gC[s - 1] = gC;
    out.gN[s - 1] = gN;
  }

  // Shared soil parameters: leaching, microbial nitrogen uptake and decomposition
  // that close the soil balances.
  const double Rne = md.drive[kDriverRne].value, T = md.drive[kDriverT].value;
  const double DC = stat(L.DC()), DN = stat(L.DN()), EN = stat(L.EN());
  const double LNE = shProc(kLNE), theta = shProc(kTheta), LCD = shProc(kLCD), LND = shProc(kLND);
  const double Nfixm = shProc(kNfixm);
  const double epsilonC = shPar(kEpsilonC), epsilonN = shPar(kEpsilonN);

  ClearFpFlags();
  // With plants and soil pools steady, leaching must carry off what deposition and fixation bring
  // in, less the organic loss. Rne = 0.5, sumNfix = 0.3, Nfixm = 0.2 and LND = 0.1 require 0.9; if
  // LNE is now 0.6, betaNe grows by 1.5.
  store(shPar(kBetaNe), shPar(kBetaNe) * (Rne + sumNfix - LND + Nfixm) / LNE);
  // By the efficiency formulas in Soil, K is the C:N ratio of the material microbes return to the
  // soil, at the present temperature.
  const double K = epsilonC * theta / epsilonN;
  const double X = (sumLCv - LCD - shPar(kRNfixm) * Nfixm - K * (sumLNv - LND + Nfixm)) / (DC - K * DN);
  const double R = X * DN + LND - sumLNv - Nfixm;
  const double M = R * X * DC / (epsilonN * X * DC - theta * R);
  store(shPar(kAlphaN), (M - X * DN) * theta * DN * (shPar(kKappaNm) + EN) / (DC * DC * X * EN));
  // X plays the part of the temperature-adjusted psiT, so the temperature effect is divided out
  // before storing: X = 0.4 with Q10psi = 2 and T = 20 gives psi = 0.1.
  store(shPar(kPsi), X / std::pow(shPar(kQ10psi), T / 10));
  out.betaNe = shPar(kBetaNe);
  out.alphaN = shPar(kAlphaN);
  out.psi = shPar(kPsi);
  out.status = kCalibrationCompleteStatus;
  return out;
}

std::unique_ptr<Model> MakeSpeciesModel() { return std::make_unique<SpeciesModel>(); }

}  // namespace nuv
