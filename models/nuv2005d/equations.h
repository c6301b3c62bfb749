// The NUV2005 daily model: one soil layer, carbon and nitrogen in vegetation
// (active tissue and wood), detritus, ammonium and nitrate with sorption,
// microbial decomposition, nitrification, denitrification, dissolved organic
// matter, losses downslope and to the channel, a daily calendar with degree
// days, a yearly harvest and a set of cumulative flux states.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "model.h"

namespace nuv {

namespace nuv2005d {

inline constexpr int kNumStates = 63;
inline constexpr int kNumDrivers = 15;
inline constexpr int kNumModelProcesses = 83;
inline constexpr int kNumProcesses = kNumStates + kNumModelProcesses;
inline constexpr int kNumParameters = 92;

// Number of parameters owned by each model process, in process order (process
// table entries 64 to 146).
inline constexpr std::array<int, kNumModelProcesses> kParameterCounts = {{
    0, 1, 4, 2, 4, 1, 1, 2, 2, 2, 1, 0, 0, 1, 0, 3, 3, 3, 3, 3, 2, 0, 2, 0, 0, 2, 6, 2, 3, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 3, 0, 0, 5, 0, 0, 0, 0, 0, 2, 0, 0, 4, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0
}};

// The first-parameter function: 0-based position in the parameter table of the
// first parameter of process p (a 1-based process number); 0 for p <= 64,
// otherwise the parameter counts of processes 64 to p-1 summed.
constexpr int FirstParameter(int p) {
  int sum = 0;
  for (int k = kNumStates + 1; k < p; ++k)
    sum += kParameterCounts[static_cast<std::size_t>(k - kNumStates - 1)];
  return sum;
}

// 1-based parameter table entry of the i-th (0-based) parameter of process p:
// the equations read every parameter there.
constexpr int ParameterIndex(int p, int i) { return FirstParameter(p) + i + 1; }

// 1-based table entries named after the symbols: states (st), drivers (dr),
// model processes (pr) and parameters (pa). The derivative of state k is
// process k.
namespace st {
enum : int {
  Enh4 = 1, Eno3, Bc, Bn, Dc, Dn, Vc, Vn, mrNup, Jday, Dday, CumUcv, CumRcv, CumRcva, CumRcvw,
  CumLcv, CumRNe, CumRnh4e, CumRno3e, CumRN, CumLnv, CumUnh4v, CumUno3v, CumUnv, CumLnh4d,
  CumLno3d, CumLnh4c, CumLno3c, CumLndin, CumRnm, CumUnh4m, CumUno3m, CumUnm, CumNNmin, CumRcm,
  CumNfix, CumLcve, CumLcvd, CumLcvf, CumLcvr, CumLcva, CumLcvw, CumLnve, CumLnvd, CumLnvf,
  CumLnvr, CumLnva, CumLnvw, CumLdocd, CumLdond, CumLdocc, CumLdonc, CumLdoc, CumLdon, CumLnd,
  CumLnc, CumLnt, CumLnitr, CumLdenit, CumNPP, CumNEP, CumLnh4, CumLno3
};
}  // namespace st

namespace dr {
enum : int {
  Ec = 1, Tamax, Tamin, Io, Rnh4e, Rno3e, Rdoce, Rdone, Rnh4u, Rno3u, Rdocu, Rdonu, Wr, Drd,
  Drc
};
}  // namespace dr

namespace pr {
enum : int {
  Ta = 64, fc, dum3, Ba, q, Sc, Sn, GC, Gnh4, Gno3, UCv, Unh4v, Uno3v, UNv, rNup, Unfix, Swle,
  Swlr, Swld, Swlw, LCv, LNv, RCv, RCva, RCvw, A, dum, Msp, Msd, Lcve, Lcvd, Lcvf, Lcvr, Lcva,
  Lcvw, Lnve, Lnvd, Lnvf, Lnvr, Lnva, Lnvw, swNfix, Hcv, Hnv, dum2, theta, Unh4m, Uno3m, UNm,
  Mn, LambdaC, LambdaN, Rcm, Rnm, Enh4aq, Eno3aq, Nnmin, Docaq, Donaq, Lnh4d, Lno3d, Lnh4c,
  Lno3c, Lndin, Lnd, Lnc, Lnt, Ldocd, Ldond, Ldocc, Ldonc, Ldoc, Ldon, Msnitr, Tnitr, Lnitr,
  Ldenit, qveg, qsoil, NPP, NEP, Ect, Ent
};
}  // namespace pr

namespace pa {
inline constexpr int fcmin = ParameterIndex(pr::fc, 0);
inline constexpr int Jdegstart = ParameterIndex(pr::dum3, 0);
inline constexpr int Ddbud = ParameterIndex(pr::dum3, 1);
inline constexpr int Ddfull = ParameterIndex(pr::dum3, 2);
inline constexpr int tau = ParameterIndex(pr::dum3, 3);
inline constexpr int Bamax = ParameterIndex(pr::Ba, 0);
inline constexpr int c = ParameterIndex(pr::Ba, 1);
inline constexpr int qmin = ParameterIndex(pr::q, 0);
inline constexpr int qmax = ParameterIndex(pr::q, 1);
inline constexpr int qa = ParameterIndex(pr::q, 2);
inline constexpr int qw = ParameterIndex(pr::q, 3);
inline constexpr int bbc = ParameterIndex(pr::Sc, 0);
inline constexpr int bbn = ParameterIndex(pr::Sn, 0);
inline constexpr int ggc = ParameterIndex(pr::GC, 0);
inline constexpr int kc = ParameterIndex(pr::GC, 1);
inline constexpr int ggnh4 = ParameterIndex(pr::Gnh4, 0);
inline constexpr int knh4 = ParameterIndex(pr::Gnh4, 1);
inline constexpr int ggno3 = ParameterIndex(pr::Gno3, 0);
inline constexpr int kno3 = ParameterIndex(pr::Gno3, 1);
inline constexpr int ki = ParameterIndex(pr::UCv, 0);
inline constexpr int ks = ParameterIndex(pr::UNv, 0);
inline constexpr int gnfix = ParameterIndex(pr::Unfix, 0);
inline constexpr int rnfix = ParameterIndex(pr::Unfix, 1);
inline constexpr int knfix = ParameterIndex(pr::Unfix, 2);
inline constexpr int betaSle = ParameterIndex(pr::Swle, 0);
inline constexpr int Jdestart = ParameterIndex(pr::Swle, 1);
inline constexpr int Jdeend = ParameterIndex(pr::Swle, 2);
inline constexpr int betaSlr = ParameterIndex(pr::Swlr, 0);
inline constexpr int Jdrstart = ParameterIndex(pr::Swlr, 1);
inline constexpr int Jdrend = ParameterIndex(pr::Swlr, 2);
inline constexpr int betaSld = ParameterIndex(pr::Swld, 0);
inline constexpr int Jddstart = ParameterIndex(pr::Swld, 1);
inline constexpr int Jddend = ParameterIndex(pr::Swld, 2);
inline constexpr int betaSlw = ParameterIndex(pr::Swlw, 0);
inline constexpr int Jdwstart = ParameterIndex(pr::Swlw, 1);
inline constexpr int Jdwend = ParameterIndex(pr::Swlw, 2);
inline constexpr int ma = ParameterIndex(pr::LCv, 0);
inline constexpr int mw = ParameterIndex(pr::LCv, 1);
inline constexpr int ra = ParameterIndex(pr::RCv, 0);
inline constexpr int rw = ParameterIndex(pr::RCv, 1);
inline constexpr int aa = ParameterIndex(pr::A, 0);
inline constexpr int h = ParameterIndex(pr::A, 1);
inline constexpr int Q10gc = ParameterIndex(pr::dum, 0);
inline constexpr int Q10gn = ParameterIndex(pr::dum, 1);
inline constexpr int Q10ra = ParameterIndex(pr::dum, 2);
inline constexpr int Q10rw = ParameterIndex(pr::dum, 3);
inline constexpr int Q10d = ParameterIndex(pr::dum, 4);
inline constexpr int Q10Nfix = ParameterIndex(pr::dum, 5);
inline constexpr int Ww = ParameterIndex(pr::Msp, 0);
inline constexpr int bmsp = ParameterIndex(pr::Msp, 1);
inline constexpr int alphaSD = ParameterIndex(pr::Msd, 0);
inline constexpr int Wrmin = ParameterIndex(pr::Msd, 1);
inline constexpr int Wropt = ParameterIndex(pr::Msd, 2);
inline constexpr int Jdharvest = ParameterIndex(pr::Hcv, 0);
inline constexpr int gammaH = ParameterIndex(pr::Hcv, 1);
inline constexpr int z = ParameterIndex(pr::dum2, 0);
inline constexpr int rhos = ParameterIndex(pr::dum2, 1);
inline constexpr int thetas = ParameterIndex(pr::dum2, 2);
inline constexpr int epsilonC = ParameterIndex(pr::theta, 0);
inline constexpr int epsilonN = ParameterIndex(pr::theta, 1);
inline constexpr int phi = ParameterIndex(pr::theta, 2);
inline constexpr int psi = ParameterIndex(pr::UNm, 0);
inline constexpr int alphaNH4 = ParameterIndex(pr::UNm, 1);
inline constexpr int alphaNO3 = ParameterIndex(pr::UNm, 2);
inline constexpr int knh4m = ParameterIndex(pr::UNm, 3);
inline constexpr int kno3m = ParameterIndex(pr::UNm, 4);
inline constexpr int Vnh4smax = ParameterIndex(pr::Enh4aq, 0);
inline constexpr int etaenh4 = ParameterIndex(pr::Enh4aq, 1);
inline constexpr int alphaDOC = ParameterIndex(pr::Docaq, 0);
inline constexpr int Vdocsmax = ParameterIndex(pr::Docaq, 1);
inline constexpr int etaDoc = ParameterIndex(pr::Docaq, 2);
inline constexpr int qDOM = ParameterIndex(pr::Docaq, 3);
inline constexpr int gammaNitr = ParameterIndex(pr::Lnitr, 0);
inline constexpr int knh4Nitr = ParameterIndex(pr::Lnitr, 1);
inline constexpr int lambdaMax = ParameterIndex(pr::Lnitr, 2);
inline constexpr int lambdaOpt = ParameterIndex(pr::Lnitr, 3);
inline constexpr int lambdaMin = ParameterIndex(pr::Lnitr, 4);
inline constexpr int dnitr = ParameterIndex(pr::Lnitr, 5);
inline constexpr int Tnitmax = ParameterIndex(pr::Lnitr, 6);
inline constexpr int Tnitopt = ParameterIndex(pr::Lnitr, 7);
inline constexpr int anitr = ParameterIndex(pr::Lnitr, 8);
inline constexpr int bnitr = ParameterIndex(pr::Lnitr, 9);
inline constexpr int gammaDenit = ParameterIndex(pr::Ldenit, 0);
inline constexpr int aFno3 = ParameterIndex(pr::Ldenit, 1);
inline constexpr int bFno3 = ParameterIndex(pr::Ldenit, 2);
inline constexpr int aFco2 = ParameterIndex(pr::Ldenit, 3);
inline constexpr int bFco2 = ParameterIndex(pr::Ldenit, 4);
inline constexpr int aFh2o = ParameterIndex(pr::Ldenit, 5);
inline constexpr int bFh2o = ParameterIndex(pr::Ldenit, 6);
inline constexpr int cFh2o = ParameterIndex(pr::Ldenit, 7);
inline constexpr int dFh2o = ParameterIndex(pr::Ldenit, 8);
inline constexpr int eFh2o = ParameterIndex(pr::Ldenit, 9);
}  // namespace pa

static_assert(FirstParameter(kNumProcesses + 1) == kNumParameters);
static_assert(pa::eFh2o == kNumParameters);

}  // namespace nuv2005d

// Table capacities of nuv2005d.
inline constexpr Capacities kNuv2005dCapacities{100, 50, 300, 300};

class Nuv2005dModel : public Model {
 public:
  Capacities capacities() const override { return kNuv2005dCapacities; }
  void Define(ModelData& md) override;
  void Derivs(DerivCall& c) override;
};

std::unique_ptr<Model> MakeNuv2005dModel();

}  // namespace nuv
