// Vocabulary of the NUVIV model, both revisions: the table index of every state
// variable, driver, model process and parameter, the table sizes, and the
// definition routine that fills the identity record and the four tables. All
// of it comes from the lists of quantities.h.
#pragma once

#include "quantities.h"
#include "stypes.h"

// 1-based table entries named after the symbols, for revision R: states (st),
// drivers (dr), model processes (pr) and parameters (pa), each an int. The
// derivative of state k is process k; the model processes follow the states.
// kNone and kEnd bound each list. The positions are counted by an enumeration
// (row) and handed out as constants of type int.
#define NUVIV_ROW(R, tag, s, ...) NUVIV_IN(R, tag, s, )
#define NUVIV_PARAM_ROW(R, tag, owner, s, ...) NUVIV_IN(R, tag, s, )
#define NUVIV_CONSTANT(R, tag, s, ...) NUVIV_IN(R, tag, inline constexpr int s = row::s;)
#define NUVIV_PARAM_CONSTANT(R, tag, owner, s, ...) NUVIV_IN(R, tag, inline constexpr int s = row::s;)
#define NUVIV_TABLE_INDICES(R, LIST, ROW, CONSTANT, FIRST) \
  namespace row {                                          \
  enum : int { kNone = FIRST, LIST(ROW, R) kEnd };         \
  }                                                        \
  inline constexpr int kNone = row::kNone;                 \
  LIST(CONSTANT, R)                                        \
  inline constexpr int kEnd = row::kEnd;
#define NUVIV_REVISION_INDICES(R)                                                                \
  namespace st {                                                                                 \
  NUVIV_TABLE_INDICES(R, NUVIV_STATES, NUVIV_ROW, NUVIV_CONSTANT, 0)                             \
  }                                                                                              \
  namespace dr {                                                                                 \
  NUVIV_TABLE_INDICES(R, NUVIV_DRIVERS, NUVIV_ROW, NUVIV_CONSTANT, 0)                            \
  }                                                                                              \
  inline constexpr int kNumStates = st::kEnd - 1;                                                \
  inline constexpr int kNumDrivers = dr::kEnd - 1;                                               \
  namespace pr {                                                                                 \
  NUVIV_TABLE_INDICES(R, NUVIV_PROCESSES, NUVIV_ROW, NUVIV_CONSTANT, kNumStates)                 \
  }                                                                                              \
  namespace pa {                                                                                 \
  NUVIV_TABLE_INDICES(R, NUVIV_PARAMS, NUVIV_PARAM_ROW, NUVIV_PARAM_CONSTANT, 0)                 \
  }                                                                                              \
  inline constexpr int kNumModelProcesses = pr::kEnd - 1 - kNumStates;                           \
  inline constexpr int kNumParams = pa::kEnd - 1;

namespace nuv::nuviv {

// The definition routine of a revision: fills the identity record and the four
// tables; values stay as they are.
void DefineRevision(Revision rev, ModelData& md);

namespace r1 {
NUVIV_REVISION_INDICES(FIRST)
inline void DefineModel(ModelData& md) { DefineRevision(Revision::kFirst, md); }
}  // namespace r1

namespace r2 {
NUVIV_REVISION_INDICES(SECOND)
inline void DefineModel(ModelData& md) { DefineRevision(Revision::kSecond, md); }
}  // namespace r2

}  // namespace nuv::nuviv

#undef NUVIV_REVISION_INDICES
#undef NUVIV_TABLE_INDICES
#undef NUVIV_ROW
#undef NUVIV_PARAM_ROW
#undef NUVIV_CONSTANT
#undef NUVIV_PARAM_CONSTANT
