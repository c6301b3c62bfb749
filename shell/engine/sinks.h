// The row sinks a caller hands to a run: the output file, a run's whole table
// in memory, or chosen columns at chosen times. A run writes no file of its
// own: its rows go only to the sinks its caller passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outputfile.h"
#include "outputguard.h"
#include "rowsink.h"
#include "runloop.h"

namespace nuv {

struct Session;
class RunReporter;

// The session's output file (its name, form and checks), written on a thread
// of its own beside the run. The target is checked (an input file, an
// appended file's rows, another run writing it, the room for the rows) when
// the run opens its sinks, and kept locked until the sink is closed.
class OutputFileSink : public RowSink {
 public:
  explicit OutputFileSink(const Session& s);
  void Header(const ModelData& md, bool append) override;
  void Row(double time, const ModelData& md) override { out_.WriteRow(time, md); }
  void Close() override;

 private:
  const Session& s_;
  BackgroundOutputWriter out_;
  OutputLock lock_;
};

// One run whose rows go to the session's output file, then to `more`: what
// the command line's run and the windows make.
RunResult MakeFileRun(Session& s, RunReporter* reporter, uint64_t seed, const std::vector<RowSink*>& more = {});

// The value the output file shows for v: v rounded to the digits of its field.
double AsWritten(double v);
// The text of the field the output file writes for v, without its padding.
std::string WrittenText(double v);

// The whole run in memory: every row's fields in file order, one contiguous
// row-major block.
class TableSink : public RowSink {
 public:
  explicit TableSink(OutputForm form) : form_(form) {}
  void Header(const ModelData& md, bool append) override;
  void Row(double time, const ModelData& md) override;

  const std::vector<OutputColumn>& columns() const { return columns_; }
  size_t rows() const { return fields_ ? values_.size() / fields_ : 0; }
  size_t fields() const { return fields_; }
  // rows() x fields() values, row by row.
  const std::vector<double>& values() const { return values_; }
  std::vector<double>& values() { return values_; }
  // Space for this many rows in advance (a run knows how many it writes).
  void Reserve(size_t rows) { reserve_ = rows; }

 private:
  OutputForm form_;
  std::vector<OutputColumn> columns_;
  std::vector<double> values_;
  size_t fields_ = 0;
  size_t reserve_ = 0;
};

// Chosen columns (indices into a row: 0 the time, then drivers, states,
// processes) at chosen times, or of the last row when no time is chosen. After
// Close the values are those the output file shows (AsWritten), and a row's
// time is matched as the file writes it, so that they equal what a written
// file gives.
class ColumnsAtTimesSink : public RowSink {
 public:
  // Which row of a time written more than once is kept.
  enum class Repeat { KeepFirst, KeepLast };
  ColumnsAtTimesSink(OutputForm form, std::vector<int> columns, std::vector<double> times,
                     Repeat repeat = Repeat::KeepLast);
  void Header(const ModelData& md, bool append) override;
  void Row(double time, const ModelData& md) override;
  void Close() override;

  // Per chosen time (or the one last row): whether a row was written at it, and its values.
  bool reached(size_t t) const { return reached_[t]; }
  const double* values(size_t t) const { return &values_[t * columns_.size()]; }
  size_t times() const { return reached_.size(); }
  size_t columns() const { return columns_.size(); }
  // Each row's time with the chosen columns' values, for whole series (off by default).
  void KeepEveryRow(bool keep) { every_ = keep; }
  const std::vector<double>& everyRow() const { return everyRow_; }

 private:
  OutputForm form_;
  std::vector<int> columns_;
  std::vector<double> times_;  // ascending copy of the chosen times, with their order below
  std::vector<size_t> order_;
  Repeat repeat_;
  std::vector<char> reached_;
  std::vector<double> values_;
  std::vector<double> row_;
  bool every_ = false;
  std::vector<double> everyRow_;
};

}  // namespace nuv
