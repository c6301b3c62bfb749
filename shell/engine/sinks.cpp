/*
 * Receives a run's rows and passes them to the output file, to a table in memory or to slots for
 * chosen times. For each sink Header prepares the buffers or the file, Row relies on that
 * preparation, and Close finishes the work. The in-memory values can be put through the file's own
 * text format and back, so that they agree with what a reader of the file would get.
 */
#include "sinks.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "numfmt.h"
#include "runcontroller.h"
#include "session.h"

namespace nuv {

namespace {

// The significant digits of the output file's value fields.
constexpr int kValueDigits = 13;

double ParseWritten(const char* b, const char* e) {
  double v = 0;
  TryStrToFloat(std::string_view(b, static_cast<size_t>(e - b)), v);
  return v;
}

// The time as the output file's first field gives it.
double TimeAsWritten(double t) {
  // Whole times, the usual case, are written exactly.
  if (!std::isfinite(t) || (t == std::trunc(t) && std::fabs(t) < 1e15)) return t;
  char buf[kFieldRoom + 2];
  return ParseWritten(buf, PutG(buf, t, 1));
}

}  // namespace

OutputFileSink::OutputFileSink(const Session& s) : s_(s), out_(s.outputForm) {}

void OutputFileSink::Header(const ModelData& md, bool append) {
  // The check comes before the opening, so a refused target is not touched; the lock it takes is
  // held until Close.
  GuardRunOutput(s_, lock_);
  out_.Open(s_.outFileName, md, append);
}

void OutputFileSink::Close() {
  try {
    out_.Close();
  } catch (...) {
    // The lock is let go only after the writer has closed, and also when closing fails, or the
    // file would stay locked.
    lock_.Release();
    throw;
  }
  lock_.Release();
}

RunResult MakeFileRun(Session& s, RunReporter* reporter, uint64_t seed, const std::vector<RowSink*>& more) {
  // The file sink lives only for this call and comes first in the list, so each row reaches it
  // before the caller's sinks.
  OutputFileSink file(s);
  std::vector<RowSink*> sinks{&file};
  sinks.insert(sinks.end(), more.begin(), more.end());
  return MakeRun(s, reporter, seed, sinks);
}

std::string WrittenText(double v) {
  char buf[kFieldRoom + 2];
  return std::string(buf, PutE(buf, v, kValueDigits, 1));
}

double AsWritten(double v) {
  if (!std::isfinite(v)) return v;
  char buf[kFieldRoom + 2];
  return ParseWritten(buf, PutE(buf, v, kValueDigits, 1));
}

// ---- TableSink ----

void TableSink::Header(const ModelData& md, bool) {
  columns_ = OutputColumns(md, form_);
  fields_ = columns_.size();
  // Dropping old rows lets the same sink serve another run.
  values_.clear();
  if (reserve_) values_.reserve(reserve_ * fields_);
}

void TableSink::Row(double time, const ModelData& md) {
  const size_t at = values_.size();
  values_.resize(at + fields_);
  // The address is taken after the resize, which may move the block. With 5 fields the third row
  // starts at index 10.
  GatherRow(time, md, form_, values_.data() + at);
}

// ---- ColumnsAtTimesSink ----

ColumnsAtTimesSink::ColumnsAtTimesSink(OutputForm form, std::vector<int> columns, std::vector<double> times,
                                       Repeat repeat)
    : form_(form), columns_(std::move(columns)), repeat_(repeat) {
  // Sorting positions keeps the caller's numbering: times 30, 10, 20 give order_ 1, 2, 0 and
  // times_ 10, 20, 30.
  order_.resize(times.size());
  std::iota(order_.begin(), order_.end(), size_t{0});
  std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return times[a] < times[b]; });
  for (size_t i : order_) times_.push_back(times[i]);
  // Without chosen times one slot is still needed, for the single row that is kept.
  const size_t slots = std::max<size_t>(times_.size(), 1);
  reached_.assign(slots, 0);
  values_.assign(slots * columns_.size(), 0.0);
}

void ColumnsAtTimesSink::Header(const ModelData& md, bool) {
  row_.resize(static_cast<size_t>(OutputFieldCount(form_, md.ModelDef)));
  // values_ is not cleared, so a slot's values mean something only where reached() is true.
  std::fill(reached_.begin(), reached_.end(), 0);
  everyRow_.clear();
}

void ColumnsAtTimesSink::Row(double time, const ModelData& md) {
  GatherRow(time, md, form_, row_.data());
  auto keep = [&](size_t slot) {
    if (repeat_ == Repeat::KeepFirst && reached_[slot]) return;
    reached_[slot] = 1;
    double* into = &values_[slot * columns_.size()];
    for (size_t c = 0; c < columns_.size(); ++c) into[c] = row_[static_cast<size_t>(columns_[c])];
  };
  if (every_) {
    everyRow_.push_back(TimeAsWritten(time));
    for (int c : columns_) everyRow_.push_back(row_[static_cast<size_t>(c)]);
  }
  if (times_.empty()) {
    keep(0);
    return;
  }
  const double t = TimeAsWritten(time);
  // The chosen times this row's time matches, as a time read from the file matches them.
  auto it = std::lower_bound(times_.begin(), times_.end(), t, [](double a, double tt) {
    return a + 1e-9 * std::max(1.0, std::fabs(a)) < tt;
  });
  // Equal or nearly equal chosen times each get the row. The tolerance grows with the time: 1e-9
  // up to 1, 1e-6 at 1000.
  for (; it != times_.end(); ++it) {
    const double a = *it;
    if (std::fabs(t - a) > 1e-9 * std::max(1.0, std::fabs(a))) break;
    keep(order_[static_cast<size_t>(it - times_.begin())]);
  }
}

void ColumnsAtTimesSink::Close() {
  // Rounded once, at the end: a row kept is often replaced by a later one.
  for (double& v : values_) v = AsWritten(v);
  // Each group starts with its time, already rounded in Row. With two columns the stride is 3, so
  // entries 0, 3 and 6 are skipped.
  const size_t stride = columns_.size() + 1;
  for (size_t i = 0; i < everyRow_.size(); ++i)
    if (i % stride) everyRow_[i] = AsWritten(everyRow_[i]);
}

}  // namespace nuv
