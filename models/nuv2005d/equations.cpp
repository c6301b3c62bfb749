#include "equations.h"

#include <algorithm>
#include <cmath>

#include "slots.h"

namespace nuv {

using namespace nuv2005d;

namespace {

// ---------------------------------------------------------------------------
// The definition routine's texts, in table order.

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

#define NUV2005D_ENTRY(s, name, units) Entry{name, units, #s},
#define NUV2005D_PROCESS_ENTRY(s, name, units, colour) ProcessEntry{name, units, #s, colour},
#define NUV2005D_PARAM_ENTRY(owner, s, name, units) Entry{name, units, #s},
constexpr Entry kStates[] = {NUV2005D_STATES(NUV2005D_ENTRY)};
constexpr Entry kDrivers[] = {NUV2005D_DRIVERS(NUV2005D_ENTRY)};
constexpr ProcessEntry kProcesses[] = {NUV2005D_PROCESSES(NUV2005D_PROCESS_ENTRY)};
constexpr Entry kParameters[] = {NUV2005D_PARAMS(NUV2005D_PARAM_ENTRY)};
#undef NUV2005D_ENTRY
#undef NUV2005D_PROCESS_ENTRY
#undef NUV2005D_PARAM_ENTRY

// ---------------------------------------------------------------------------
// Constants of the equations.

// g N m-2 per (umol N L-1 of soil water times mm of water), and the same for carbon.
constexpr double kNConversion = 1.4e-05;
constexpr double kCConversion = 1.2e-05;
// Last day of the model year: the calendar steps from it back to day 0.
constexpr double kLastDayOfYear = 365;

#define NUV2005D_MEMBER(s, ...) double s;

// The time derivatives of the states, named after the states.
struct Rates {
  NUV2005D_STATES(NUV2005D_MEMBER)
};

// All working values of one evaluation, named after their symbols: the
// states, the drivers, the model processes, the intermediate quantities the
// steps pass on, and the derivatives. Lives on the stack and starts at 0.
struct Working {
  NUV2005D_STATES(NUV2005D_MEMBER)
  NUV2005D_DRIVERS(NUV2005D_MEMBER)
  NUV2005D_PROCESSES(NUV2005D_MEMBER)

  double ggc, ggnh4, ggno3;  // temperature- (and moisture-) adjusted uptake rates
  double ra, rw;             // temperature-adjusted respiration rates
  double psi;                // temperature- and moisture-adjusted decomposition rate
  double dBc, dBn, dVc, dmrNup;

  Rates dt;
};

#undef NUV2005D_MEMBER

// The tables as slots of the working values; the parameters are read from
// the parameter table where the equations need them.
#define NUV2005D_DRIVER_SLOT(s, ...) Slot<Working>{dr::s, &Working::s},
#define NUV2005D_STATE_SLOT(s, ...) StateSlot<Working, Rates>{st::s, &Working::s, &Rates::s},
#define NUV2005D_PROCESS_SLOT(s, ...) Slot<Working>{pr::s, &Working::s},
constexpr Slot<Working> kDriverSlots[] = {NUV2005D_DRIVERS(NUV2005D_DRIVER_SLOT)};
constexpr StateSlot<Working, Rates> kStateSlots[] = {NUV2005D_STATES(NUV2005D_STATE_SLOT)};
constexpr Slot<Working> kProcessSlots[] = {NUV2005D_PROCESSES(NUV2005D_PROCESS_SLOT)};
#undef NUV2005D_DRIVER_SLOT
#undef NUV2005D_STATE_SLOT
#undef NUV2005D_PROCESS_SLOT
constexpr SlotTables<Working, Rates> kTables{kDriverSlots, kStateSlots, {}, kProcessSlots};
static_assert(CoversTables(kTables, kNumStates, kNumDrivers, 0, kNumModelProcesses));

// The evaluation steps share the call's tables and the working values.
class Evaluation {
 public:
  explicit Evaluation(DerivCall& c) : c_(c), w_{} {}

  void Run() {
    LoadFromTables(kTables, c_, w_);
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
    StoreToTables(kTables, c_, w_, w_.dt);
    c_.dayofyear = w_.Jday;
  }

 private:
  double P(int k) const { return c_.par[k].value; }

  // --- Vegetation ----------------------------------------------------------

  void AirTemperature() { w_.Ta = (w_.Tamax + w_.Tamin) / 2; }

  void ActiveTissueAndOptimalCN() {
    const double Bc = w_.Bc;
    const double Bamax = P(pa::Bamax), c = P(pa::c), qmin = P(pa::qmin), qmax = P(pa::qmax);
    w_.Ba = Bamax * c * Bc / (c * Bc + Bamax);
    w_.q = Bc * qmin * qmax / (w_.Ba * qmax + (Bc - w_.Ba) * qmin);
  }

  // Leaf-out follows the degree days up to the full canopy, leaf fall is a
  // straight line over the deciduous litter window; the evergreen part stays.
  void CanopyFraction() {
    const double Jday = w_.Jday, Dday = w_.Dday;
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
    w_.Sc = P(pa::bbc) * w_.Vc * w_.fc * w_.Ba;
    w_.Sn = P(pa::bbn) * w_.Vn * w_.Ba;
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
    const double Bc = w_.Bc;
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
    const double Jday = w_.Jday;
    w_.Swle = LitterWindow(Jday, P(pa::betaSle), P(pa::Jdestart), P(pa::Jdeend));
    w_.Swld = LitterWindow(Jday, P(pa::betaSld), P(pa::Jddstart), P(pa::Jddend));
    w_.Swlr = LitterWindow(Jday, P(pa::betaSlr), P(pa::Jdrstart), P(pa::Jdrend));
    w_.Swlw = LitterWindow(Jday, P(pa::betaSlw), P(pa::Jdwstart), P(pa::Jdwend));
  }

  void CarbonLitter() {
    const double Bc = w_.Bc, Vc = w_.Vc, Vn = w_.Vn;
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
    const double r = w_.q * w_.Bn / w_.Bc;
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
    w_.Hnv = w_.Hcv * w_.Bn / w_.Bc;
  }

  void VegetationBalancesAndEffort() {
    const double Bc = w_.Bc, Bn = w_.Bn;
    const double Vc = w_.Vc, Vn = w_.Vn;
    const double aa = P(pa::aa);
    w_.dBc = w_.UCv - w_.RCv - w_.LCv;
    w_.dBn = w_.UNv - w_.LNv + w_.Unfix;
    // Acclimation: effort moves towards the resource that limits growth.
    w_.A = std::log(Bc / (w_.q * Bn)) + P(pa::h) * (w_.dBc / Bc - w_.dBn / Bn);
    w_.dVc = w_.A > 0 ? -aa * w_.A * Vc : -aa * w_.A * Vn;
    w_.dmrNup = (w_.rNup - w_.mrNup) * P(pa::tau);
  }

  void VegetationTotals() {
    w_.qveg = w_.Bc / w_.Bn;
    w_.NPP = w_.UCv - w_.RCv;
  }

  // --- Soil ----------------------------------------------------------------

  // Dissolved ammonium in equilibrium with a saturating sorbed pool; nitrate
  // is all dissolved.
  void DissolvedInorganicNitrogen() {
    const double Enh4 = w_.Enh4, Eno3 = w_.Eno3;
    const double etaenh4 = P(pa::etaenh4);
    const double water = kNConversion * w_.Wr;
    const double b = (Enh4 - P(pa::rhos) * P(pa::z) * P(pa::Vnh4smax)) / water - etaenh4;
    w_.Enh4aq = 0.5 * (b + std::sqrt(b * b + 4 * etaenh4 * Enh4 / water));
    w_.Eno3aq = Eno3 / water;
  }

  void MicrobialProcesses() {
    const double Dc = w_.Dc, Dn = w_.Dn;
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
    const double Eno3 = w_.Eno3;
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
    const double Dc = w_.Dc;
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
    w_.qsoil = w_.Dc / w_.Dn;
    w_.NEP = w_.NPP - w_.Rcm;
    w_.Ect = w_.Bc + w_.Dc;
    w_.Ent = w_.Bn + w_.Dn + w_.Enh4 + w_.Eno3;
  }

  // --- Once per discrete step: calendar, degree days and the harvest --------

  void PeriodUpdate() {
    double& Jday = w_.Jday;
    double& Dday = w_.Dday;
    const double dayStep = Jday == kLastDayOfYear ? -Jday : 1;
    if (Jday < P(pa::Jdegstart))
      Dday = 0;
    else if (w_.Ta > 0)
      Dday = Dday + w_.Ta;
    Jday = Jday + dayStep;

    double& Bc = w_.Bc;
    double& Bn = w_.Bn;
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

  // --- Derivatives, in state order; a held state's is stored as 0 ----------

  void Derivatives() {
    Rates& d = w_.dt;
    const Working& v = w_;
    d.Enh4 = v.Rnh4e + v.Rnh4u + v.Rnm - v.Lnh4d - v.Lnh4c - v.Unh4m - v.Unh4v - v.Lnitr;
    d.Eno3 = v.Rno3e + v.Rno3u + v.Lnitr - v.Lno3d - v.Lno3c - v.Uno3m - v.Uno3v - v.Ldenit;
    d.Bc = v.dBc;
    d.Bn = v.dBn;
    d.Dc = v.Rdoce + v.Rdocu + v.LCv - v.Rcm - v.Ldocd - v.Ldocc;
    d.Dn = v.Rdone + v.Rdonu + v.LNv + v.UNm - v.Rnm - v.Ldond - v.Ldonc;
    d.Vc = v.dVc;
    d.Vn = -(Held(c_, st::Vc) ? 0.0 : d.Vc);  // effort moves between carbon and nitrogen
    d.mrNup = v.dmrNup;
    d.Jday = 0;  // the calendar changes only in the period update
    d.Dday = 0;

    d.CumUcv = v.UCv;
    d.CumRcv = v.RCv;
    d.CumRcva = v.RCva;
    d.CumRcvw = v.RCvw;
    d.CumLcv = v.LCv;
    d.CumRNe = v.Rnh4e + v.Rno3e;
    d.CumRnh4e = v.Rnh4e;
    d.CumRno3e = v.Rno3e;
    d.CumRN = v.Rnh4e + v.Rno3e + v.Rdone + v.Rnh4u + v.Rno3u + v.Rdonu;
    d.CumLnv = v.LNv;
    d.CumUnh4v = v.Unh4v;
    d.CumUno3v = v.Uno3v;
    d.CumUnv = v.UNv;
    d.CumLnh4d = v.Lnh4d;
    d.CumLno3d = v.Lno3d;
    d.CumLnh4c = v.Lnh4c;
    d.CumLno3c = v.Lno3c;
    d.CumLndin = v.Lndin;
    d.CumRnm = v.Rnm;
    d.CumUnh4m = v.Unh4m;
    d.CumUno3m = v.Uno3m;
    d.CumUnm = v.UNm;
    d.CumNNmin = v.Nnmin;
    d.CumRcm = v.Rcm;
    d.CumNfix = v.Unfix;
    d.CumLcve = v.Lcve;
    d.CumLcvd = v.Lcvd;
    d.CumLcvf = v.Lcvf;
    d.CumLcvr = v.Lcvr;
    d.CumLcva = v.Lcva;
    d.CumLcvw = v.Lcvw;
    d.CumLnve = v.Lnve;
    d.CumLnvd = v.Lnvd;
    d.CumLnvf = v.Lnvf;
    d.CumLnvr = v.Lnvr;
    d.CumLnva = v.Lnva;
    d.CumLnvw = v.Lnvw;
    d.CumLdocd = v.Ldocd;
    d.CumLdond = v.Ldond;
    d.CumLdocc = v.Ldocc;
    d.CumLdonc = v.Ldonc;
    d.CumLdoc = v.Ldocd + v.Ldocc;
    d.CumLdon = v.Ldond + v.Ldonc;
    d.CumLnd = v.Lnd;
    d.CumLnc = v.Lnc;
    d.CumLnt = v.Lnt;
    d.CumLnitr = v.Lnitr;
    d.CumLdenit = v.Ldenit;
    d.CumNPP = v.NPP;
    d.CumNEP = v.NEP;
    d.CumLnh4 = v.Lnh4c + v.Lnh4d;
    d.CumLno3 = v.Lno3c + v.Lno3d;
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
    p.parameters = ParameterCount(n);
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
