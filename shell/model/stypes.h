// The model's identity record, its four fixed-capacity tables, the symbol lookup
// and the exception classes shared by every part of the shell.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nuv {

// ---------------------------------------------------------------------------
// Exceptions. `Exception` is the base of every failure the shell reports with a
// message; the driver reader and FindSymbol raise it directly with theirs.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ERunTimeError : public Exception { public: using Exception::Exception; };
class EIntegratorError : public ERunTimeError { public: using ERunTimeError::ERunTimeError; };
class ETooManySteps : public EIntegratorError { public: using EIntegratorError::EIntegratorError; };
class EIntStepTooSmall : public EIntegratorError { public: using EIntegratorError::EIntegratorError; };

class EStepError : public Exception { public: using Exception::Exception; };
class EStepTooSmall : public EStepError { public: using EStepError::EStepError; };
class EStepTooLarge : public EStepError { public: using EStepError::EStepError; };
class EStepNotMultiple : public EStepError { public: using EStepError::EStepError; };

class EInvalidParFile : public Exception { public: using Exception::Exception; };

// Floating-point failures of a model evaluation (see fpcheck.h).
class EMathError : public Exception { public: using Exception::Exception; };
class EZeroDivide : public EMathError { public: using EMathError::EMathError; };
class EInvalidOp : public EMathError { public: using EMathError::EMathError; };
class EOverflow : public EMathError { public: using EMathError::EMathError; };

// Input/output and number conversion failures of the files.
class EInOutError : public Exception { public: using Exception::Exception; };
class EConvertError : public Exception { public: using Exception::Exception; };

// Raised by a run's progress callback when the user cancels (nuvspecies run loop).
class ECancelled : public Exception { public: using Exception::Exception; };

// ---------------------------------------------------------------------------
// Records.
struct TModelDef {
  std::string modelname;
  std::string versionnumber;
  std::string contactperson;
  std::string contactaddress1;
  std::string contactaddress2;
  std::string contactaddress3;
  std::string timeunit;
  int32_t numdrivers = 0;
  int32_t numstates = 0;
  int32_t numprocesses = 0;
  int32_t numparams = 0;
};

struct Tparamvariable {  // parameters and drivers
  std::string name;
  double value = 0;
  std::string units;
  std::string symbol;
};

struct Tstatevariable {
  std::string name;
  double value = 0;
  std::string units;
  std::string symbol;
  bool holdconstant = false;
  bool reset = false;
};

struct Tprocessvariable {
  std::string name;
  double value = 0;
  std::string units;
  std::string symbol;
  int32_t parameters = 0;
  uint8_t colour = 0;  // colour class 0..4, the tab colour in the parameter editor
};

// Table capacities of one program; every copy of a table has the same capacity.
struct Capacities {
  int states;
  int drivers;
  int params;
  int processes;
};

// A fixed-capacity table numbered from 1. Copying moves every entry of the
// capacity, whatever is in use.
template <class T>
class Table {
 public:
  Table() = default;
  explicit Table(int capacity) : v_(static_cast<size_t>(capacity)) {}
  T& operator[](int k) { return v_[static_cast<size_t>(k - 1)]; }
  const T& operator[](int k) const { return v_[static_cast<size_t>(k - 1)]; }
  int capacity() const { return static_cast<int>(v_.size()); }
  T* begin() { return v_.data(); }
  T* end() { return v_.data() + v_.size(); }
  const T* begin() const { return v_.data(); }
  const T* end() const { return v_.data() + v_.size(); }
  void clear() { std::fill(v_.begin(), v_.end(), T{}); }

 private:
  std::vector<T> v_;
};

using statearray = Table<Tstatevariable>;
using processarray = Table<Tprocessvariable>;
using paramarray = Table<Tparamvariable>;  // also the driver table

// Copy values and marks (not the texts) of entries 1..n; used where a working
// copy already holds the names and only the numbers must follow.
void CopyStateValues(const statearray& from, statearray& to, int n);

// Symbol lookup kinds.
enum SymbolKind : uint8_t { kDriverSymbol = 0, kStateSymbol = 1, kParamSymbol = 2, kProcessSymbol = 3 };

// The identity record and the four global tables of the one model a program holds,
// together with the shared day-of-year variable the yearly output rule reads.
struct ModelData {
  explicit ModelData(const Capacities& caps);

  Capacities caps;
  TModelDef ModelDef;
  statearray stat;
  processarray proc;
  paramarray par;
  paramarray drive;
  double dayofyear = 0;

  // Empties every table and the identity record (the definition routine starts from this).
  void Clear();

  // Index (1-based) of the last entry whose symbol equals `symbol` exactly.
  // Throws Exception("Could not find symbol, <s> in array.") when there is none.
  int FindSymbol(int kind, std::string_view symbol) const;

  // Sum of `parameters` over processes numstates+1 .. n-1.
  int ParCount(int n) const;
};

// Steps 5 and 6 of every definition routine: the derived processes dXdt of the
// states and the parameter count. Models call it after filling their tables.
void BuildDerivedProcesses(ModelData& md);

// Helpers for definition routines: fill entry k of a table.
void SetState(ModelData& md, int k, std::string name, std::string units, std::string symbol);
void SetDriver(ModelData& md, int k, std::string name, std::string units, std::string symbol);
void SetParam(ModelData& md, int k, std::string name, std::string units, std::string symbol);

// Name, units and symbol of one parameter, for SetProcess. The texts are copied
// into the table, so they may point into strings built for the call; an empty
// entry ({}) leaves the parameter's texts empty.
struct ParamText {
  std::string_view name;
  std::string_view units;
  std::string_view symbol;
};

// Fill model process k (numstates must be set) and, right after it, its parameters
// from parameter entry ParCount(k)+1 on; `parameters` := params.size().
void SetProcess(ModelData& md, int k, std::string name, std::string units, std::string symbol,
                int colour, std::initializer_list<ParamText> params = {});

}  // namespace nuv
