// What the derivatives routines of the two NUVIV revisions share: the mapping
// between a revision's tables and the working values, and the steps of a call
// that do not depend on the revision. A revision lists its tables with the
// NUVIV_*_SLOT macros below (expanded where its st, dr, pa and pr namespaces
// are in scope) and adds its own steps around BeginCall and FinishCall.
#pragma once

#include <cstddef>
#include <span>

#include "model.h"
#include "nuviv.h"
#include "working_values.h"

namespace nuv::nuviv {

// One table entry and the working value it holds.
struct Slot {
  int index;
  double WorkingValues::*value;
};

// One state: its entry, its working value and its time derivative.
struct StateSlot {
  int index;
  double WorkingValues::*value;
  double StateDerivatives::*rate;
};

#define NUVIV_DRIVER_SLOT(s) Slot{dr::s, &WorkingValues::s},
#define NUVIV_PARAM_SLOT(s) Slot{pa::s, &WorkingValues::s},
#define NUVIV_PROCESS_SLOT(s) Slot{pr::s, &WorkingValues::s},
#define NUVIV_STATE_SLOT(s) StateSlot{st::s, &WorkingValues::s, &StateDerivatives::s},
#define NUVIV_STATE_VALUE_SLOT(s) Slot{st::s, &WorkingValues::s},

// The eight acquisition efforts among the state variables.
#define NUVIV_EFFORT_STATES(X) X(VC) X(VNH4) X(VNO3) X(VP) X(VW) X(VI) X(VNfix) X(VDON)

// A revision's tables, each list in table order.
struct RevisionTables {
  Revision rev;
  std::span<const Slot> drivers;
  std::span<const StateSlot> states;
  std::span<const Slot> params;
  std::span<const Slot> processes;
  std::span<const Slot> efforts;
};

// `slots` walk one table entry by entry, in table order, from entry `first` on.
template <class S>
constexpr bool InTableOrder(std::span<const S> slots, int first, int count) {
  if (static_cast<int>(slots.size()) != count) return false;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].index != first + static_cast<int>(i)) return false;
  return true;
}

// The lists cover the revision's tables exactly and in table order (the model
// processes follow the states' derived processes), so that loading and storing
// by list cannot shift. Checked at compile time by each revision.
constexpr bool CoversTables(const RevisionTables& t, int states, int drivers, int params, int modelProcesses) {
  return InTableOrder(t.states, 1, states) && InTableOrder(t.drivers, 1, drivers) &&
         InTableOrder(t.params, 1, params) && InTableOrder(t.processes, states + 1, modelProcesses);
}

// Drivers, states and parameters into the working values.
void LoadFromTables(const RevisionTables& t, const DerivCall& c, WorkingValues& w);
// Derivatives (0 for a state held constant), then the states, then the model
// processes back into the tables.
void StoreToTables(const RevisionTables& t, DerivCall& c, const WorkingValues& w);

// State k is held constant in this run.
inline bool Held(const DerivCall& c, int k) { return c.options.HoldStatesConstant && c.stat[k].holdconstant; }

class RevisionModel : public Model {
 public:
  // The working values of the latest call, for inspection by tests.
  const WorkingValues& LastWorkingValues() const { return w_; }
  Capacities capacities() const override { return kNuvivCapacities; }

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
