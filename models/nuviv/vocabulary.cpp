#include "vocabulary.h"

#include <cstdint>
#include <iterator>
#include <string>

namespace nuv::nuviv {

namespace {

// Which revisions carry an entry.
enum class Tag { Both, First, Second };

constexpr bool Carries(Revision rev, Tag tag) {
  return tag == Tag::Both || (tag == Tag::First) == (rev == Revision::kFirst);
}

// A label, the same in both revisions or one text per revision.
struct Text {
  constexpr Text(const char* both) : first(both), second(both) {}  // NOLINT: a plain text converts
  constexpr Text(const char* f, const char* s) : first(f), second(s) {}
  const char* For(Revision rev) const { return rev == Revision::kFirst ? first : second; }
  const char* first;
  const char* second;
};

constexpr Text ByRevision(const char* first, const char* second) { return {first, second}; }

struct Entry {
  Tag tag;
  const char* symbol;
  Text name;
  Text units;
};

struct ProcessEntry {
  Tag tag;
  const char* symbol;
  Text name;
  Text units;
  int colour;
};

// Position of each model process in its list, for the parameters' owners.
namespace row {
#define NUVIV_PROCESS_ROW(R, tag, s, ...) s,
enum ProcessRow : int { NUVIV_PROCESSES(NUVIV_PROCESS_ROW, ) kProcessRows };
#undef NUVIV_PROCESS_ROW
}  // namespace row

struct ParamEntry {
  Tag tag;
  row::ProcessRow owner;
  const char* symbol;
  Text name;
  Text units;
};

#define NUVIV_ENTRY(R, tag, s, name, units) Entry{Tag::tag, #s, name, units},
#define NUVIV_PROCESS_ENTRY(R, tag, s, name, units, colour) ProcessEntry{Tag::tag, #s, name, units, colour},
#define NUVIV_PARAM_ENTRY(R, tag, owner, s, name, units) ParamEntry{Tag::tag, row::owner, #s, name, units},
constexpr Entry kStates[] = {NUVIV_STATES(NUVIV_ENTRY, )};
constexpr Entry kDrivers[] = {NUVIV_DRIVERS(NUVIV_ENTRY, )};
constexpr ProcessEntry kProcesses[] = {NUVIV_PROCESSES(NUVIV_PROCESS_ENTRY, )};
constexpr ParamEntry kParams[] = {NUVIV_PARAMS(NUVIV_PARAM_ENTRY, )};
#undef NUVIV_ENTRY
#undef NUVIV_PROCESS_ENTRY
#undef NUVIV_PARAM_ENTRY

// The parameters are grouped by owner in process order, and an owner is
// carried by every revision that carries one of its parameters, so that the
// definition routine puts each parameter at its place in the list.
constexpr bool ParametersInProcessOrder() {
  for (size_t i = 1; i < std::size(kParams); ++i)
    if (kParams[i].owner < kParams[i - 1].owner) return false;
  for (const ParamEntry& p : kParams) {
    const Tag owner = kProcesses[p.owner].tag;
    if (owner != Tag::Both && owner != p.tag) return false;
  }
  return true;
}
static_assert(ParametersInProcessOrder());

template <class E>
constexpr int Count(Revision rev, const E& list) {
  int n = 0;
  for (const auto& e : list) n += Carries(rev, e.tag);
  return n;
}

static_assert(Count(Revision::kFirst, kStates) == r1::kNumStates);
static_assert(Count(Revision::kFirst, kDrivers) == r1::kNumDrivers);
static_assert(Count(Revision::kFirst, kProcesses) == r1::kNumModelProcesses);
static_assert(Count(Revision::kFirst, kParams) == r1::kNumParams);
static_assert(Count(Revision::kSecond, kStates) == r2::kNumStates);
static_assert(Count(Revision::kSecond, kDrivers) == r2::kNumDrivers);
static_assert(Count(Revision::kSecond, kProcesses) == r2::kNumModelProcesses);
static_assert(Count(Revision::kSecond, kParams) == r2::kNumParams);

// The symbol as the tables show it: without the trailing '_' that keeps a
// symbol clear of a macro of the same name.
std::string Symbol(const char* s) {
  std::string t(s);
  if (!t.empty() && t.back() == '_') t.pop_back();
  return t;
}

void DefineStates(Revision rev, ModelData& md) {
  md.ModelDef.numstates = Count(rev, kStates);
  int k = 0;
  for (const Entry& e : kStates)
    if (Carries(rev, e.tag)) SetState(md, ++k, e.name.For(rev), e.units.For(rev), Symbol(e.symbol));
}

// Each process is followed at once by its parameters.
void DefineProcesses(Revision rev, ModelData& md) {
  TModelDef& def = md.ModelDef;
  def.numprocesses = def.numstates + Count(rev, kProcesses);
  int k = def.numstates;
  const ParamEntry* param = std::begin(kParams);
  for (int n = 0; n < row::kProcessRows; ++n) {
    const ProcessEntry& e = kProcesses[n];
    const ParamEntry* const first = param;
    while (param != std::end(kParams) && param->owner == n) ++param;
    if (!Carries(rev, e.tag)) continue;
    Tprocessvariable& p = md.proc[++k];
    p.name = e.name.For(rev);
    p.units = e.units.For(rev);
    p.symbol = Symbol(e.symbol);
    p.colour = static_cast<uint8_t>(e.colour);
    p.parameters = 0;
    int j = md.ParCount(k);
    for (const ParamEntry* a = first; a != param; ++a) {
      if (!Carries(rev, a->tag)) continue;
      SetParam(md, ++j, a->name.For(rev), a->units.For(rev), Symbol(a->symbol));
      ++p.parameters;
    }
  }
}

void DefineDrivers(Revision rev, ModelData& md) {
  md.ModelDef.numdrivers = Count(rev, kDrivers);
  int k = 0;
  for (const Entry& e : kDrivers)
    if (Carries(rev, e.tag)) SetDriver(md, ++k, e.name.For(rev), e.units.For(rev), Symbol(e.symbol));
}

}  // namespace

void DefineRevision(Revision rev, ModelData& md) {
  TModelDef& def = md.ModelDef;
  def.modelname = "NUVIV";
  def.versionnumber = "1.0.0";
  def.contactperson = "NUVIV model author";
  def.contactaddress1 = "Plant-Soil Modelling Group";
  def.contactaddress2 = "Department of Ecosystem Science";
  def.contactaddress3 = "1 Research Way, Springfield";
  def.timeunit = "day";
  DefineStates(rev, md);
  DefineProcesses(rev, md);
  DefineDrivers(rev, md);
  BuildDerivedProcesses(md);
}

}  // namespace nuv::nuviv
