// The multi-species NUV model: one to five plant species competing for light and
// soil nitrogen on one plot, with soil organic matter, microbes, inorganic
// nitrogen with sorption, and a yearly stochastic disturbance and immigration
// step. The tables are rebuilt for the chosen number of species.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "model.h"
#include "nuvspecies.h"
#include "stypes.h"

namespace nuv {

inline constexpr int kMaxSpecies = 5;
inline constexpr int kProcsPerSpecies = 16;
inline constexpr int kParamsPerSpecies = 28;
inline constexpr int kSharedProcesses = 34;
inline constexpr int kSharedParams = 55;

// Offsets of the sixteen processes of one species block.
enum SpeciesProcess : int {
  kBA = 0, kQopt, kQ, kSc, kSn, kWC, kWN, kUCv, kNPP, kUNv, kLCv, kLNv, kRCv, kAcclim, kNfix, kCostNup
};

// Offsets of the 28 parameters of one species block (allometry slot i at kAllom + i - 1).
enum SpeciesParam : int {
  kBamax = 0, kAllom = 1, kQmin = 6, kQmax, kBC, kBN, kFC, kFN, kGC, kKC, kGN, kKN, kMA, kMW, kSW,
  kQA, kQW, kRA, kRW, kAcclimRate, kAcclimDamping, kGNfix, kVNfix, kRNfix
};

// Offsets of the shared processes after the species blocks.
enum SharedProcess : int {
  kBCT = 0, kBNT, kUCvT, kRCvT, kNPPT, kSCT, kSNT, kQ10v, kLNE, kQD, kTheta, kUNm, kMUN, kLambdaC,
  kLambdaN, kRCm, kRNm, kLCD, kLND, kNetMin, kNEP, kNfixm, kNT, kDBall, kDB1 = 24, kImm1 = 29
};

// Offsets of the shared parameters after the species parameters.
enum SharedParam : int {
  kKl = 0, kKS, kKSm, kDKS, kQ10gC, kQ10gN, kQ10rA, kQ10rW, kQ10gNfix, kBetaNe, kGamma, kPhi, kR10,
  kAlphaN, kKappaNm, kEpsilonC, kEpsilonN, kPsi, kQ10psi, kBetaCD, kEta, kGNfixm, kQNfix, kRNfixm,
  kNmax, kBeta0, kGammaN, kDB0all, kDBkall, kDBwt,
  kDB0first = 30,   // DB0 of species i at kDB0first + 3(i-1), then DBk, frac
  kImm0first = 45,  // imm0 of species i at kImm0first + 2(i-1), then immk
};

// 1-based table indices of the model's entries for J species.
struct SpeciesLayout {
  int J = 1;

  int numstates() const { return 3 * J + 3; }
  int numprocesses() const { return numstates() + kProcsPerSpecies * J + kSharedProcesses; }
  int numparams() const { return kParamsPerSpecies * J + kSharedParams; }

  int Bc(int s) const { return 3 * (s - 1) + 1; }
  int Bn(int s) const { return 3 * (s - 1) + 2; }
  int Vc(int s) const { return 3 * (s - 1) + 3; }
  int DC() const { return 3 * J + 1; }
  int DN() const { return 3 * J + 2; }
  int EN() const { return 3 * J + 3; }

  int speciesProcess(int s, int k) const { return numstates() + kProcsPerSpecies * (s - 1) + k + 1; }
  int sharedProcess(int m) const { return numstates() + kProcsPerSpecies * J + m + 1; }
  int speciesParam(int s, int p) const { return kParamsPerSpecies * (s - 1) + p + 1; }
  int sharedParam(int m) const { return kParamsPerSpecies * J + m + 1; }
};

// Driver indices (1-based).
enum SpeciesDriver : int { kDriverEC = 1, kDriverT, kDriverI, kDriverRne };

// Texts the calibrate dialog shows in its status box.
inline constexpr const char* kCalibratingStatus = "Calibrating";
inline constexpr const char* kCalibrationCompleteStatus = "Calibration Complete";

// What one calibration stored, for the calibrate dialog.
struct SpeciesCalibration {
  int species = 0;                // J
  double qmin[kMaxSpecies] = {};  // per species, index s-1
  double gC[kMaxSpecies] = {};
  double gN[kMaxSpecies] = {};
  double betaNe = 0;
  double alphaN = 0;
  double psi = 0;
  std::string status;             // kCalibrationCompleteStatus once everything is stored
};


// The event draw: a is the probability of no event (negative: the same with |a|,
// using the event step's shared number U instead of a fresh one); b >= 0 gives an
// amount uniform on (0, b], b < 0 a fraction in (0, 1] that steepens with |b|.
// `fresh` yields a new uniform number on [0, 1) and is called only by the
// 0 <= a < 1 rows. A negative result, or one that is not a number, is 0.
template <class Fresh>
double DrawEvent(double a, double b, double U, Fresh&& fresh) {
  double x;
  if (a >= 1) return 0;
  if (a >= 0) {
    const double r = fresh();
    x = b < 0 ? 1 - (1 - std::exp((1 - r) * b)) / (1 - std::exp((1 - a) * b)) : (r - a) * b / (1 - a);
  } else {
    x = b < 0 ? 1 - (1 - std::exp((1 - U) * b)) / (1 - std::exp((1 + a) * b)) : (U + a) * b / (1 + a);
  }
  return x > 0 ? x : 0.0;
}

// The model offers a choice of the number of species and a calibration to
// steady state.
class SpeciesModel : public Model, public SpeciesCapability, public CalibrationCapability {
 public:
  SpeciesModel();
  Capacities capacities() const override { return kSpeciesCapacities; }
  std::unique_ptr<Model> Clone() const override { return std::make_unique<SpeciesModel>(*this); }

  void Define(ModelData& md) override;
  void Derivs(DerivCall& c) override;
  // Seeds the event step's random generator; the run controller calls it at the
  // start of every run.
  void StartRun(uint64_t seed) override;

  using Model::speciesCapability;
  SpeciesCapability* speciesCapability() override { return this; }
  CalibrationCapability* calibrationCapability() override { return this; }

  int MinSpeciesCount() const override { return 1; }
  int MaxSpeciesCount() const override { return kMaxSpecies; }
  int SpeciesCount() const override { return numSpecies_; }
  // 1..5: zero or less gives one species, more than five gives five.
  void SetSpeciesCount(int n) override;

  // Layout of the tables as last defined.
  const SpeciesLayout& layout() const { return layout_; }
  int ProcsPerSpecies() const { return procsPerSpecies_; }
  int ParamsPerSpecies() const { return paramsPerSpecies_; }

  // The next uniform number on [0, 1) of the event generator.
  double Uniform();
  // The event draw with this model's generator and the current event step's U.
  double Draw(double a, double b);

  // Sets qmin, gC and gN of every species and the shared betaNe, alphaN and psi so
  // that the model is at steady state at `presentTime` with the present states.
  // `setDrivers` sets the driver table for that time (empty: the caller already
  // did). Works on the global tables of `md`; floating-point failures of the
  // formulas raise EZeroDivide/EInvalidOp/EOverflow, and the parameters stored
  // before the failure stay changed.
  SpeciesCalibration CalibrateToSteadyState(ModelData& md, double presentTime, const DriverSetter& setDrivers);
  // The same, as the calibrate dialog asks for it.
  void Calibrate(ModelData& md, double time, const DriverSetter& setDrivers) override {
    CalibrateToSteadyState(md, time, setDrivers);
  }
  const char* CalibratingStatus() const override { return kCalibratingStatus; }
  const char* CalibratedStatus() const override { return kCalibrationCompleteStatus; }

 private:
  // Working values of one species within one call.
  struct SpeciesWork {
    bool present;  // carbon and nitrogen above the guards
    double Bc, Bn, Vc;
    double BA, q, Sc, Sn, wC, wN;
    double UCv, UNv, Nfix, cost, LCv, LNv, RCv;
    double dBc, dBn, A, dVc;
  };
  // Working values of one call.
  struct Work {
    SpeciesWork sp[kMaxSpecies + 1];  // index s = 1..J
    double EC, T, I, Rne;             // drivers
    double DC, DN, EN;                // soil states after the guard
    double KSe;                       // effective soil resource extinction
    double ScT, SnT, wCT, wNT, BcT;
    double psiT, LNE, theta, UNm, Nfixm, MUN, lambdaC, lambdaN, RCm, RNm, LCD, LND;
    double NT, slope, dDC, dDN, dEN;
    double U;                         // the event step's shared uniform number
  };

  double SpPar(const paramarray& par, int s, int p) const {
    return par[paramsPerSpecies_ * (s - 1) + p + 1].value;
  }
  double ShPar(const paramarray& par, int m) const { return par[sharedParBase_ + m + 1].value; }
  double TempFactor(double Q) const { return Q > 0 ? std::pow(Q, w_.T / 10) : 1; }
  double Uptake(double g, double Q, double R, double w, double L, double K, double S, double k,
                double W) const;

  void GuardStates(statearray& stat) const;
  void ReadInputs(const DerivCall& c);
  void ActiveTissue(const paramarray& par);
  void Competition(const paramarray& par);
  void UptakeAndFixation(const paramarray& par);
  double MarginalCost(const paramarray& par, int s) const;
  void LitterAndEffort(const paramarray& par);
  void Soil(const paramarray& par);
  void Sorption(const paramarray& par);
  void WriteDerivatives(DerivCall& c) const;
  void WriteProcesses(processarray& proc) const;
  void EventStep(DerivCall& c);

  int numSpecies_ = 1;        // chosen count; takes effect at the next Define
  SpeciesLayout layout_;      // as last defined
  int procsPerSpecies_ = kProcsPerSpecies;
  int paramsPerSpecies_ = kParamsPerSpecies;
  int sharedParBase_ = kParamsPerSpecies;  // 0-based position of the first shared parameter
  Work w_{};
  std::mt19937_64 rng_;
};

}  // namespace nuv
