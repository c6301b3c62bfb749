// The output file: two header lines, then per output time the time, every
// driver, every state and the model's own processes, in fixed-width columns.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rowring.h"
#include "stypes.h"

namespace nuv {

struct OutputForm {
  int width = 25;                   // 25 (nuviv, nuv2005d) or 20 (nuvspecies)
  bool includeDerived = false;      // nuvspecies writes processes 1..numprocesses
};

// Number of processes written per row and their first table index.
inline int FirstOutputProcess(const OutputForm& f, const TModelDef& d) {
  return f.includeDerived ? 1 : d.numstates + 1;
}
// Number of numeric fields of a row: time, drivers, states, processes.
inline int OutputFieldCount(const OutputForm& f, const TModelDef& d) {
  return 1 + d.numdrivers + d.numstates + (d.numprocesses - FirstOutputProcess(f, d) + 1);
}

// One column of the output file: its header text (the name cut to the column
// width), the quantity's symbol ("time" for the time), full name and units.
struct OutputColumn {
  std::string name;
  std::string symbol;
  std::string fullName;
  std::string units;
};
// The columns in row order: time, drivers, states, written processes.
std::vector<OutputColumn> OutputColumns(const ModelData& md, const OutputForm& form);
// The column named `text` (its header text, its full name or its symbol,
// tried in that order); -1 when none. The last match wins, as in the display.
int FindOutputColumn(const std::vector<OutputColumn>& cols, const std::string& text);

// The two header lines: names, then units, of time, drivers, states and processes.
std::string OutputHeader(const ModelData& md, const OutputForm& form);

// The fields of one row in file order: time, drivers, states, processes.
void GatherRow(double time, const ModelData& md, const OutputForm& form, double* fields);

// Under a file-size limit (ulimit -f) the system ends a process that writes
// past it with SIGXFSZ: no message, half a row. Each program calls this at its
// start, so that such a write fails with EFBIG instead and the writers' own
// handling applies (whole rows kept, the file and the reason named).
void IgnoreFileSizeSignal();

class OutputWriter {
 public:
  explicit OutputWriter(OutputForm form) : form_(form) {}
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Creates or overwrites the file with its two header lines, or with `append`
  // opens an existing file for appending (a missing file is an EInOutError).
  // Failures name the file and the reason.
  void Open(const std::string& fileName, const ModelData& md, bool append);
  // One row: time, drivers, states and processes from the tables; the row is
  // formatted into a buffer and handed to the system in one write, so a run
  // that stops or is killed keeps every row it wrote and no part of another.
  // When the write fails (a full disk, a removed folder) the file is cut back
  // to the end of the last whole row and EInOutError names the file.
  void WriteRow(double time, const ModelData& md);
  // `rows` gathered rows of `fields` values each, written as above in whole
  // rows, except that the rows after the one that crosses the file's last
  // 256 KB boundary are held back for the next call or Close (the system
  // keeps the file's pages in large pieces then); a failure keeps the whole
  // rows that reached the file.
  void WriteRows(const double* values, size_t rows, int fields);
  // Writes the text held back, then closes the file; a failed write is an
  // EInOutError as above, and the file is closed all the same.
  void Close();
  bool IsOpen() const { return f_ != nullptr; }
  const std::string& fileName() const { return fileName_; }

 private:
  void WriteWhole(std::string_view data);
  void WriteHeld();

  OutputForm form_;
  std::FILE* f_ = nullptr;
  std::string fileName_;
  std::string buf_;
  std::vector<double> row_;
  long long end_ = 0;  // offset just past the last whole line written
  size_t held_ = 0;     // text at the start of buf_ not yet written
};

// The output file written beside the run: rows go through a BackgroundRows
// ring and a writer thread formats and writes each full block as OutputWriter
// does, while the run goes on. Every guarantee of OutputWriter holds: whole
// rows only, and a failed write cuts the file back to its last whole row and
// is reported with the file's name, by the next WriteRow or else by Close.
class BackgroundOutputWriter {
 public:
  explicit BackgroundOutputWriter(OutputForm form) : out_(form), form_(form) {}
  ~BackgroundOutputWriter();
  BackgroundOutputWriter(const BackgroundOutputWriter&) = delete;
  BackgroundOutputWriter& operator=(const BackgroundOutputWriter&) = delete;

  // As OutputWriter::Open, on the calling thread.
  void Open(const std::string& fileName, const ModelData& md, bool append);
  // Copies the row into the ring.
  void WriteRow(double time, const ModelData& md);
  // Writes every row still in the ring, ends the thread and closes the file;
  // throws the write failure not yet reported.
  void Close();

 private:
  OutputWriter out_;
  OutputForm form_;
  int fields_ = 0;
  BackgroundRows rows_;
};

// Parses one output row: n numbers separated by any blanks, nothing after
// them. On a bad row returns false with the field (1-based) and what is wrong
// with it. "NAN" and "INF" are read, so that the display can show what a run
// wrote before it failed. With roundDigits every field after the time is
// rounded to that many significant digits, as RoundSignificant rounds it.
bool ParseOutputRow(std::string_view line, int n, double* values, int& badField, std::string& why,
                    int roundDigits = 0);

class OutputReader {
 public:
  OutputReader() = default;
  ~OutputReader() { Close(); }
  OutputReader(const OutputReader&) = delete;
  OutputReader& operator=(const OutputReader&) = delete;
  // Opens for reading and skips the two header lines (EInOutError when missing
  // or not a regular file).
  void Open(const std::string& fileName);
  // Reads one row of n numbers separated by any blanks. False at the end of the
  // file (a trailing empty line gives no row). A field that is not a number,
  // a missing field, or a row with more than n fields (the file's columns are
  // not this model's) throws EInOutError naming the file, line and field.
  bool ReadRow(int n, double* values);
  void Close();
  long line() const { return lineNo_; }

 private:
  std::FILE* f_ = nullptr;
  std::string fileName_;
  long lineNo_ = 0;
  std::string line_;
};

// Reads every data row of an output file as OutputReader does, in large blocks
// parsed on up to `threads` threads (0: as many as the machine has, at most
// two), with every field after the time rounded to `roundDigits` significant
// digits as ParseOutputRow rounds them (0: as written). `prepare` runs on the
// parsing thread for each block of `rows` rows of n values (row-major) and may
// change the values; `take` then receives the blocks on the calling thread, in
// file order. On a bad row the rows before it have been taken and the reader's
// EInOutError follows.
struct OutputReadOptions {
  unsigned threads = 0;
  int roundDigits = 0;
};
using OutputRowsFn = std::function<void(double* values, size_t rows)>;
void ReadOutputRows(const std::string& fileName, int n, const OutputRowsFn& prepare,
                    const OutputRowsFn& take, const OutputReadOptions& options = {});

}  // namespace nuv
