// The working values of the NUVIV derivatives routine: one named double for every
// driver, state variable, parameter and process of the model, the intermediates
// the steps pass on to each other, and the state derivatives.
//
// The lists of quantities.h give the fields; one record serves both revisions,
// each revision's load and store routines walk the entries it carries and check
// at compile time that they cover its tables in order. EDOM is spelled EDOM_
// because <cerrno> defines a macro of that name.
#pragma once

#include "quantities.h"

#define NUVIV_FIELD(R, tag, s, ...) double s = 0;
#define NUVIV_PARAM_FIELD(R, tag, owner, s, ...) double s = 0;

namespace nuv::nuviv {

// The eight acquisition efforts in the order the acquisition functions take them.
struct Efforts {
  double C = 0, NH4 = 0, NO3 = 0, P = 0, I = 0, W = 0, DON = 0, Nfix = 0;
};

// One time derivative per state variable, named like the state.
struct StateDerivatives {
  NUVIV_STATES(NUVIV_FIELD, )
};

struct WorkingValues {
  Revision rev = Revision::kSecond;

  NUVIV_DRIVERS(NUVIV_FIELD, )
  NUVIV_STATES(NUVIV_FIELD, )
  NUVIV_PARAMS(NUVIV_PARAM_FIELD, )
  NUVIV_PROCESSES(NUVIV_FIELD, )

  // Intermediates handed from one step to the next.
  double fThaw = 0;   // thawed fraction of the soil
  double Jmid = 0;    // mid-point of leaf fall
  double UCcap = 0;   // CO2-saturated photosynthetic capacity
  Efforts reduced;    // acquisition of each resource with its effort perturbed
  Efforts dVpert;     // the perturbation step of each effort
  double fSoil = 0;   // decomposition environment factor
  double RAmax = 0;   // reference N yield of the N split
  double PHIold = 0;  // previous iterate of the requirement-ratio mean
  double Ts = 0;      // snow surface temperature
  int phiPasses = 0;  // passes the requirement-ratio iteration took
  bool calibrated = false;  // the year-end calibration ran in this call

  StateDerivatives dt;
};

}  // namespace nuv::nuviv

#undef NUVIV_FIELD
#undef NUVIV_PARAM_FIELD
