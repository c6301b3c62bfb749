// What the derivatives routines of the two NUVIV revisions share: the mapping
// between a revision's tables and the working values, and the steps of a call
// that do not depend on the revision. A revision lists its tables as slots by
// applying the NUVIV_*_SLOT macros below to the lists of quantities.h with its
// own revision (FIRST or SECOND), where its st, dr, pa and pr namespaces are
// in scope; it checks them with CoversTables and adds its own steps around
// BeginCall and FinishCall.
#pragma once

#include <span>

#include "model.h"
#include "nuviv.h"
#include "slots.h"
#include "working_values.h"

namespace nuv::nuviv {

using Slot = nuv::Slot<WorkingValues>;
using StateSlot = nuv::StateSlot<WorkingValues, StateDerivatives>;

#define NUVIV_DRIVER_SLOT(R, tag, s, ...) NUVIV_IN(R, tag, Slot{dr::s, &WorkingValues::s}, )
#define NUVIV_PARAM_SLOT(R, tag, owner, s, ...) NUVIV_IN(R, tag, Slot{pa::s, &WorkingValues::s}, )
#define NUVIV_PROCESS_SLOT(R, tag, s, ...) NUVIV_IN(R, tag, Slot{pr::s, &WorkingValues::s}, )
#define NUVIV_STATE_SLOT(R, tag, s, ...) \
  NUVIV_IN(R, tag, StateSlot{st::s, &WorkingValues::s, &StateDerivatives::s}, )
#define NUVIV_STATE_VALUE_SLOT(s) Slot{st::s, &WorkingValues::s},

// The eight acquisition efforts among the state variables.
#define NUVIV_EFFORT_STATES(X) X(VC) X(VNH4) X(VNO3) X(VP) X(VW) X(VI) X(VNfix) X(VDON)

// A revision's tables, and its efforts, which go back into the state table as
// soon as they are normalised.
struct RevisionTables {
  Revision rev;
  SlotTables<WorkingValues, StateDerivatives> tables;
  std::span<const Slot> efforts;
};

// Drivers, states and parameters into the working values.
void LoadFromTables(const RevisionTables& t, const DerivCall& c, WorkingValues& w);
// Derivatives (0 for a state held constant), then the states, then the model
// processes back into the tables.
void StoreToTables(const RevisionTables& t, DerivCall& c, const WorkingValues& w);

class RevisionModel : public Model {
 public:
  // The working values of the latest call, for inspection by tests.
  const WorkingValues& LastWorkingValues() const { return w_; }
  Capacities capacities() const override { return kNuvivCapacities; }
  bool TakesIntegratorVectors() const override { return true; }

 protected:
  explicit RevisionModel(const RevisionTables& tables) : tables_(tables) {}

  // The steps before the discrete time step's: a fresh load (nothing is kept
  // from one call to the next), deposition, the normalised efforts (which go
  // back into the state table at once) and the continuous steps.
  void BeginCall(DerivCall& c);
  // The state derivatives, and everything stored back into the tables.
  void FinishCall(DerivCall& c);

  WorkingValues w_;

 private:
  const RevisionTables& tables_;
};

}  // namespace nuv::nuviv
