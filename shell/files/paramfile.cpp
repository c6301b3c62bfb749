#include "paramfile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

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
std::string FileVersion(std::string_view line1, size_t width, const std::string& modelname,
                        bool* named = nullptr) {
  const std::string_view head = textio::Trim(textio::Field(line1, 0, width));
  const bool match = WithoutBlanks(head) == WithoutBlanks(modelname);
  if (named) *named = match;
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

// Reads the next line or reports the early end of the file.
void NextLine(std::FILE* f, std::string& line, long& lineNo, const std::string& fileName) {
  if (!textio::ReadLine(f, line, fileName))
    throw EInOutError("Unexpected end of file " + fileName + " at line " +
                      std::to_string(lineNo + 1));
  ++lineNo;
}

// The number that starts after `skip` characters (blanks before it skipped,
// ending at the next blank).
double NumberAfter(const std::string& line, size_t skip, const std::string& fileName, long lineNo) {
  size_t pos = skip < line.size() ? skip : line.size();
  const std::string_view word = textio::NextWord(line, pos);
  return textio::ToNumber(word, fileName, lineNo, 2);
}

}  // namespace

bool ReadParamFile(const std::string& fileName, int numparams, paramarray& par,
                   double& totalResidual, statearray& stat, int numstates, const TModelDef& def) {
  FileCloser file{textio::OpenOrThrow(fileName, "rb", "open")};
  std::FILE* f = file.f;
  std::string line;
  long lineNo = 0;

  if (textio::ReadLine(f, line, fileName)) lineNo = 1;
  bool named = false;
  const std::string version = FileVersion(line, 26, def.modelname, &named);
  if (!named) {
    // Not this model's header: the values would start at the first line.
    std::rewind(f);
    lineNo = 0;
  }
  if (version != def.versionnumber) throw EInvalidParFile(kIncompatibleParFile);

  for (int k = 1; k <= numstates; ++k) {
    NextLine(f, line, lineNo, fileName);
    stat[k].value = textio::ToNumber(textio::Field(line, 26, 26), fileName, lineNo, 2);
    stat[k].holdconstant = IsTrueMark(textio::Field(line, 78, 26));
    stat[k].reset = IsTrueMark(textio::Field(line, 104, 26));
  }
  for (int k = 1; k <= numparams; ++k) {
    NextLine(f, line, lineNo, fileName);
    par[k].value = NumberAfter(line, 26, fileName, lineNo);
  }
  NextLine(f, line, lineNo, fileName);
  totalResidual = NumberAfter(line, 26, fileName, lineNo);
  if (totalResidual == 0) totalResidual = 999;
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
  errno = 0;
  std::FILE* raw = std::fopen(fileName.c_str(), "rb");
  if (!raw) {
    if (errno != ENOENT) throw EInOutError(textio::OpenFailure(fileName, "open", errno ? errno : EIO));
    // A new name: the file is created empty and the current values stay.
    std::fclose(textio::OpenOrThrow(fileName, "wb", "create"));
    return SpeciesParRead::Created;
  }
  FileCloser file{raw};
  std::string line;
  long lineNo = 0;
  if (textio::ReadLine(raw, line, fileName)) lineNo = 1;
  if (FileVersion(line, 21, def.modelname) != def.versionnumber) return SpeciesParRead::Mismatch;
  for (int k = 1; k <= numstates; ++k) {
    NextLine(raw, line, lineNo, fileName);
    stat[k].value = NumberAfter(line, 20, fileName, lineNo);
  }
  for (int k = 1; k <= numparams; ++k) {
    NextLine(raw, line, lineNo, fileName);
    par[k].value = NumberAfter(line, 20, fileName, lineNo);
  }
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
