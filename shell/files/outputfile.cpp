#include "outputfile.h"

#include <cerrno>
#include <cstring>

#include "numfmt.h"
#include "textio.h"

namespace nuv {

void OutputWriter::Open(const std::string& fileName, const ModelData& md, bool append) {
  Close();
  fileName_ = fileName;
  if (append) {
    // Only an existing file can be added to.
    f_ = textio::OpenOrThrow(fileName, "r+b", "open for appending");
    if (std::fseek(f_, 0, SEEK_END) != 0) {
      const int err = errno ? errno : EIO;
      Close();
      throw EInOutError(textio::OpenFailure(fileName, "open for appending", err));
    }
    return;
  }
  f_ = textio::OpenOrThrow(fileName, "wb", "create");
  const TModelDef& d = md.ModelDef;
  const int w = form_.width;
  const int first = FirstOutputProcess(form_, d);
  buf_.clear();
  auto field = [&](const std::string& s) {
    buf_ += PadLeft(s, w, true);
    buf_ += ' ';
  };
  field("Time");
  for (int k = 1; k <= d.numdrivers; ++k) field(md.drive[k].name);
  for (int k = 1; k <= d.numstates; ++k) field(md.stat[k].name);
  for (int k = first; k <= d.numprocesses; ++k) field(md.proc[k].name);
  buf_ += '\n';
  field(d.timeunit);
  for (int k = 1; k <= d.numdrivers; ++k) field(md.drive[k].units);
  for (int k = 1; k <= d.numstates; ++k) field(md.stat[k].units);
  for (int k = first; k <= d.numprocesses; ++k) field(md.proc[k].units);
  buf_ += '\n';
  try {
    textio::WriteAll(f_, buf_, fileName_);
  } catch (...) {
    Close();
    throw;
  }
}

void OutputWriter::WriteRow(double time, const ModelData& md) {
  if (!f_) throw EInOutError("File not open: " + fileName_);
  const TModelDef& d = md.ModelDef;
  const int w = form_.width;
  buf_.clear();
  AppendG(buf_, time, w);
  buf_ += ' ';
  for (int k = 1; k <= d.numdrivers; ++k) {
    AppendE(buf_, md.drive[k].value, 13, w);
    buf_ += ' ';
  }
  for (int k = 1; k <= d.numstates; ++k) {
    AppendE(buf_, md.stat[k].value, 13, w);
    buf_ += ' ';
  }
  for (int k = FirstOutputProcess(form_, d); k <= d.numprocesses; ++k) {
    AppendE(buf_, md.proc[k].value, 13, w);
    buf_ += ' ';
  }
  buf_ += '\n';
  // One write and one flush per row: a run that stops keeps every row it wrote.
  textio::WriteAll(f_, buf_, fileName_);
}

void OutputWriter::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

void OutputReader::Open(const std::string& fileName) {
  Close();
  fileName_ = fileName;
  lineNo_ = 0;
  f_ = textio::OpenOrThrow(fileName, "rb", "open");
  // The two header lines are skipped unread.
  for (int i = 0; i < 2 && textio::ReadLine(f_, line_, fileName_); ++i) ++lineNo_;
}

bool OutputReader::ReadRow(int n, double* values) {
  if (!f_) throw EInOutError("File not open: " + fileName_);
  // Lines holding only blanks carry no row (a trailing line end gives none).
  do {
    if (!textio::ReadLine(f_, line_, fileName_)) return false;
    ++lineNo_;
  } while (textio::IsBlankLine(line_));

  size_t pos = 0;
  for (int k = 0; k < n; ++k) {
    const std::string_view word = textio::NextWord(line_, pos);
    double v = 0;
    if (word.empty() || !TryStrToFloat(word, v))
      throw EInOutError("Invalid numeric input in " + fileName_ + ", line " +
                        std::to_string(lineNo_) + ", field " + std::to_string(k + 1) +
                        (word.empty() ? std::string(": value missing")
                                      : ": '" + std::string(word) + "'"));
    values[k] = v;
  }
  return true;
}

void OutputReader::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

}  // namespace nuv
