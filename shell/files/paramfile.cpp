#include "paramfile.h"

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "numfmt.h"
#include "textio.h"

namespace nuv {

namespace {

constexpr const char* kMarkHeader = "Units                     Holdconstant              Reset";

// Closes the file on every path out of a reader.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

std::string WithoutBlanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The header names this model when its first `width` characters, trimmed and
// without blanks, equal the model name without blanks, ignoring letter case.
// The version is then the text after them up to its first blank; a header of
// another model gives "Unknown".
std::string FileVersion(std::string_view line1, size_t width, const std::string& modelname) {
  const std::string_view head = textio::Trim(textio::Field(line1, 0, width));
  const bool match = WithoutBlanks(head) == WithoutBlanks(modelname);
  if (!match) return "Unknown";
  std::string_view rest = textio::Trim(line1.size() > width ? line1.substr(width) : std::string_view{});
  const size_t blank = rest.find(' ');
  if (blank != std::string_view::npos) rest = rest.substr(0, blank);
  return std::string(rest);
}

bool IsTrueMark(std::string_view field) {
  const std::string_view t = textio::Trim(field);
  return !t.empty() && (t[0] == 'T' || t[0] == 't');
}

// The column layout of one dialect of the file.
struct ParLayout {
  size_t nameWidth;  // name column; the value follows it
  size_t valueAt;    // where the value column starts
  bool marks;        // state lines carry hold and reset marks
};
constexpr ParLayout kMarkedLayout{25, 26, true};
constexpr ParLayout kValuesOnlyLayout{20, 20, false};

// What a parameter file holds, for messages about a file made for another
// program or species count: its state and parameter lines, counted again.
std::string Holdings(const std::string& fileName, const ParLayout& layout, int numstates,
                     int numparams) {
  long states = 0, entries = 0;
  try {
    FileCloser file{textio::OpenOrThrow(fileName, "rb", "open")};
    textio::SkipByteOrderMark(file.f);
    std::string line;
    for (long n = 1; textio::ReadLine(file.f, line, fileName, n); ++n) {
      if (n == 1 || textio::IsBlankLine(line)) continue;
      ++entries;
      if (layout.marks && !textio::Trim(textio::Field(line, 78, 52)).empty()) ++states;
    }
  } catch (const std::exception&) {
    return {};
  }
  const std::string held =
      layout.marks ? std::to_string(states) + " state lines and " +
                         std::to_string(std::max(0L, entries - states - 1)) + " parameter lines"
                   : std::to_string(entries) + " state and parameter lines";
  return " The file holds " + held + "; this program expects " + std::to_string(numstates) +
         " states and " + std::to_string(numparams) + " parameters.";
}

// Reads a parameter file's lines one by one, checking each line's name
// against the table entry it fills (blanks and letter case aside), so that a
// line too many or too few, or a file of another program, is refused instead
// of shifting every later value.
class ParReader {
 public:
  ParReader(const std::string& fileName, const ParLayout& layout, int numstates, int numparams)
      : fileName_(fileName), layout_(layout), numstates_(numstates), numparams_(numparams),
        file_{textio::OpenOrThrow(fileName, "rb", "open")} {
    textio::SkipByteOrderMark(file_.f);
  }

  // The header line; false for an empty file.
  bool Header(std::string& line) {
    if (!textio::ReadLine(file_.f, line, fileName_, 1)) return false;
    lineNo_ = 1;
    return true;
  }

  // The next entry line, its name checked against `expected`.
  const std::string& Entry(const std::string& expected) {
    if (!textio::ReadLine(file_.f, line_, fileName_, lineNo_ + 1))
      throw EInOutError("Unexpected end of file " + fileName_ + " at line " +
                        std::to_string(lineNo_ + 1) + "." + Holdings());
    ++lineNo_;
    const std::string shown = PadRight(expected, static_cast<int>(layout_.nameWidth), true);
    const std::string_view found = textio::Field(line_, 0, layout_.nameWidth);
    if (!WithoutBlanks(shown).empty() && WithoutBlanks(found) != WithoutBlanks(shown))
      Refuse(": the line names '" + textio::Echo(found) + "' where this model has '" +
             std::string(textio::Trim(shown)) + "'.");
    return line_;
  }

  // The number that starts in the value column (blanks before it skipped,
  // ending at the next blank, however long it is).
  double Value() const {
    size_t pos = std::min(layout_.valueAt, line_.size());
    return textio::ToNumber(textio::NextWord(line_, pos), fileName_, lineNo_, 2);
  }

  // Refuses lines with entries after the last one this model has.
  void RequireEnd() {
    std::string rest;
    while (textio::ReadLine(file_.f, rest, fileName_, lineNo_ + 1)) {
      ++lineNo_;
      if (!textio::IsBlankLine(rest)) Refuse(": the file has more lines than this model has entries.");
    }
  }

 private:
  std::string Holdings() const { return nuv::Holdings(fileName_, layout_, numstates_, numparams_); }
  [[noreturn]] void Refuse(const std::string& what) const {
    throw EInvalidParFile(std::string(kIncompatibleParFile) + "\n" +
                          textio::Where(fileName_, lineNo_) + what + Holdings());
  }

  std::string fileName_;
  ParLayout layout_;
  int numstates_, numparams_;
  FileCloser file_;
  std::string line_;
  long lineNo_ = 0;
};

// The entries of a file read whole, taken into the tables only then.
struct ParValues {
  std::vector<double> states, params;
  std::vector<char> hold, reset;

  void TakeInto(statearray& stat, int numstates, paramarray& par, int numparams) const {
    for (int k = 1; k <= numstates; ++k) {
      const size_t i = static_cast<size_t>(k - 1);
      stat[k].value = states[i];
      if (i < hold.size()) stat[k].holdconstant = hold[i] != 0;
      if (i < reset.size()) stat[k].reset = reset[i] != 0;
    }
    for (int k = 1; k <= numparams; ++k) par[k].value = params[static_cast<size_t>(k - 1)];
  }
};

// The incompatibility message followed by what the header names and what this
// program expects.
std::string HeaderMismatch(const std::string& fileName, std::string_view line1, size_t width,
                           const TModelDef& def, bool empty) {
  if (empty) return std::string(kIncompatibleParFile) + "\n" + fileName + " is empty.";
  const std::string_view name = textio::Trim(textio::Field(line1, 0, width));
  const std::string_view rest =
      textio::Trim(line1.size() > width ? line1.substr(width) : std::string_view{});
  size_t pos = 0;
  const std::string version = textio::Echo(textio::NextWord(rest, pos));
  return std::string(kIncompatibleParFile) + "\n" + fileName + " is for model '" +
         textio::Echo(name) + "'" + (version.empty() ? "" : " version '" + version + "'") +
         "; this program expects model '" + def.modelname + "' version '" + def.versionnumber + "'.";
}

}  // namespace

bool ReadParamFile(const std::string& fileName, int numparams, paramarray& par,
                   double& totalResidual, statearray& stat, int numstates, const TModelDef& def) {
  ParReader in(fileName, kMarkedLayout, numstates, numparams);
  std::string line;
  const bool any = in.Header(line);
  if (!any || FileVersion(line, 26, def.modelname) != def.versionnumber)
    throw EInvalidParFile(HeaderMismatch(fileName, line, 26, def, !any));

  ParValues v;
  for (int k = 1; k <= numstates; ++k) {
    const std::string& l = in.Entry(stat[k].name);
    v.states.push_back(in.Value());
    v.hold.push_back(IsTrueMark(textio::Field(l, 78, 26)));
    v.reset.push_back(IsTrueMark(textio::Field(l, 104, 26)));
  }
  for (int k = 1; k <= numparams; ++k) {
    in.Entry(par[k].name);
    v.params.push_back(in.Value());
  }
  in.Entry("Total Residual");
  const double residual = in.Value();
  in.RequireEnd();

  // The whole file has been read: only now do the tables change.
  v.TakeInto(stat, numstates, par, numparams);
  totalResidual = residual == 0 ? 999 : residual;
  return true;
}

void WriteParamFile(const std::string& fileName, int numparams, const paramarray& par,
                    double totalResidual, const statearray& stat, int numstates,
                    const TModelDef& def) {
  std::string out;
  out.reserve(static_cast<size_t>(160 * (numstates + numparams + 2)));
  out += PadRight(def.modelname, 25, true);
  out += ' ';
  out += PadRight(def.versionnumber, 25, true);
  out += ' ';
  out += PadRight(kMarkHeader, 77, false);
  out += '\n';
  for (int k = 1; k <= numstates; ++k) {
    const Tstatevariable& s = stat[k];
    out += PadRight(s.name, 25, true);
    out += ' ';
    out += PadRight(FormatE(s.value, 15), 25, true);
    out += ' ';
    out += PadRight(s.units, 25, true);
    out += ' ';
    out += PadRight(s.holdconstant ? "True" : "False", 25, true);
    out += ' ';
    out += PadRight(s.reset ? "True" : "False", 25, true);
    out += '\n';
  }
  for (int k = 1; k <= numparams; ++k) {
    const Tparamvariable& p = par[k];
    out += PadRight(p.name, 25, true);
    out += ' ';
    out += PadRight(FormatE(p.value, 15), 25, false);
    out += ' ';
    out += PadRight(p.units, 25, true);
    out += '\n';
  }
  out += PadRight("Total Residual ", 25, true);
  out += ' ';
  out += PadRight(FormatG(totalResidual), 25, false);
  out += '\n';
  textio::WriteFileReplacing(fileName, out);
}

SpeciesParRead ReadSpeciesParamFile(const std::string& fileName, int numparams, paramarray& par,
                                    statearray& stat, int numstates, const TModelDef& def) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(fileName, ec))) {
    // A new name: the file is created empty and the current values stay.
    std::fclose(textio::OpenOrThrow(fileName, "wb", "create"));
    return SpeciesParRead::Created;
  }
  ParReader in(fileName, kValuesOnlyLayout, numstates, numparams);
  std::string line;
  if (!in.Header(line)) throw EInvalidParFile(HeaderMismatch(fileName, line, 21, def, true));
  if (FileVersion(line, 21, def.modelname) != def.versionnumber) return SpeciesParRead::Mismatch;
  ParValues v;
  for (int k = 1; k <= numstates; ++k) {
    in.Entry(stat[k].name);
    v.states.push_back(in.Value());
  }
  for (int k = 1; k <= numparams; ++k) {
    in.Entry(par[k].name);
    v.params.push_back(in.Value());
  }
  in.RequireEnd();
  v.TakeInto(stat, numstates, par, numparams);
  return SpeciesParRead::Read;
}

void WriteSpeciesParamFile(const std::string& fileName, int numparams, const paramarray& par,
                           const statearray& stat, int numstates, const TModelDef& def) {
  std::string out;
  out.reserve(static_cast<size_t>(70 * (numstates + numparams + 1)));
  out += PadRight(def.modelname, 20, true);
  out += ' ';
  out += PadRight(def.versionnumber, 20, true);
  out += '\n';
  auto line = [&out](const std::string& name, double value, const std::string& units) {
    out += PadRight(name, 20, true);
    out += FormatReal23(value);
    out += ' ';
    out += PadRight(units, 20, true);
    out += '\n';
  };
  for (int k = 1; k <= numstates; ++k) line(stat[k].name, stat[k].value, stat[k].units);
  for (int k = 1; k <= numparams; ++k) line(par[k].name, par[k].value, par[k].units);
  textio::WriteFileReplacing(fileName, out);
}

}  // namespace nuv
