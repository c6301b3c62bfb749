// A model's tables listed as slots: each entry of the driver, state, parameter
// and process tables names its table index and the member of the model's
// working record that holds its value during a derivatives call. A model
// declares each quantity once, in one list per table, builds its slot lists
// from those, and checks at compile time that the lists cover its tables
// exactly and in table order, so that loading and storing by list cannot
// shift a value into a neighbour's entry.
#pragma once

#include <cstddef>
#include <span>

#include "model.h"

namespace nuv {

// One table entry and the working value that holds it.
template <class W>
struct Slot {
  int index;
  double W::*value;
};

// One state: its entry, its working value and its time derivative in the
// record of derivatives D.
template <class W, class D>
struct StateSlot {
  int index;
  double W::*value;
  double D::*rate;
};

// A model's four tables as slot lists, each in table order.
template <class W, class D>
struct SlotTables {
  std::span<const Slot<W>> drivers;
  std::span<const StateSlot<W, D>> states;
  std::span<const Slot<W>> params;
  std::span<const Slot<W>> processes;
};

// `slots` walk one table entry by entry, in table order, from entry `first` on,
// and there are `count` of them.
template <class S>
constexpr bool InTableOrder(std::span<const S> slots, int first, int count) {
  if (static_cast<int>(slots.size()) != count) return false;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].index != first + static_cast<int>(i)) return false;
  return true;
}

// The lists cover the tables exactly and in table order; the model processes
// follow the states' derived processes.
template <class W, class D>
constexpr bool CoversTables(const SlotTables<W, D>& t, int states, int drivers, int params,
                            int modelProcesses) {
  return InTableOrder(t.states, 1, states) && InTableOrder(t.drivers, 1, drivers) &&
         InTableOrder(t.params, 1, params) && InTableOrder(t.processes, states + 1, modelProcesses);
}

// The values of a table's entries into the working record.
template <class W, class Table>
void LoadSlots(std::span<const Slot<W>> slots, const Table& table, W& w) {
  for (const Slot<W>& s : slots) w.*s.value = table[s.index].value;
}

// The working values back into a table's entries.
template <class W, class Table>
void StoreSlots(std::span<const Slot<W>> slots, const W& w, Table& table) {
  for (const Slot<W>& s : slots) table[s.index].value = w.*s.value;
}

// State k is held constant in this call: its derivative is 0 whatever the
// equations give.
inline bool Held(const DerivCall& c, int k) { return c.options.HoldStatesConstant && c.stat[k].holdconstant; }

// Where this call's derivative of state k goes.
inline double& Rate(DerivCall& c, int k) { return c.dydx ? c.dydx[k] : c.proc[k].value; }

// Drivers, states and parameters into the working values.
template <class W, class D>
void LoadFromTables(const SlotTables<W, D>& t, const DerivCall& c, W& w) {
  LoadSlots(t.drivers, c.drive, w);
  if (c.y)
    for (const StateSlot<W, D>& s : t.states) w.*s.value = c.y[s.index];
  else
    for (const StateSlot<W, D>& s : t.states) w.*s.value = c.stat[s.index].value;
  LoadSlots(t.params, c.par, w);
}

// The derivatives `rates` (0 for a state held constant) into the derived
// processes, then the states, then the model processes back into the tables.
// A call on the integrator's vectors takes the derivatives there, and its
// states are not stored: nothing reads them back.
template <class W, class D>
void StoreToTables(const SlotTables<W, D>& t, DerivCall& c, const W& w, const D& rates) {
  if (c.dydx) {
    for (const StateSlot<W, D>& s : t.states) c.dydx[s.index] = Held(c, s.index) ? 0 : rates.*s.rate;
  } else {
    for (const StateSlot<W, D>& s : t.states) c.proc[s.index].value = Held(c, s.index) ? 0 : rates.*s.rate;
    for (const StateSlot<W, D>& s : t.states) c.stat[s.index].value = w.*s.value;
  }
  StoreSlots(t.processes, w, c.proc);
}

}  // namespace nuv
