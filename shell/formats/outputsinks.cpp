/*
 * Builds the sink for a run's output file and the texts that go with it. MakeOutputSink wraps the
 * CSV and NetCDF sinks in a GuardedSink, which checks and locks the target in Header, passes rows
 * straight through and releases the lock in Close. The .out sink is returned without that wrapper.
 * DescribeRun gathers what the other two record about the run.
 */
#include "outputsinks.h"

#include "csvsink.h"
#include "netcdfsink.h"
#include "sinks.h"

namespace nuv {

namespace {

// A file sink with the output target's checks and lock around it.
class GuardedSink : public RowSink {
 public:
  GuardedSink(const Session& s, std::unique_ptr<RowSink> inner) : s_(s), inner_(std::move(inner)) {}
  void Header(const ModelData& md, bool append) override {
    // Runs before the inner Header, so a refused target stops the run before the inner sink is
    // asked to open anything.
    GuardRunOutput(s_, lock_);
    inner_->Header(md, append);
  }
  void Row(double time, const ModelData& md) override { inner_->Row(time, md); }
  void Close() override {
    try {
      inner_->Close();
    } catch (...) {
      // The lock is given up even when closing fails, but only after the inner sink has finished
      // with the file.
      lock_.Release();
      throw;
    }
    lock_.Release();
  }

 private:
  // Held by reference, so the session must outlive the sink.
  const Session& s_;
  std::unique_ptr<RowSink> inner_;
  OutputLock lock_;
};

}  // namespace

RunDescription DescribeRun(const Session& s, const std::string& runOptions, uint64_t seed) {
  RunDescription d;
  d.program = s.program.name + " " + s.program.version;
  d.parFile = s.parFileName;
  d.drvFile = s.drvFileName;
  d.runOptions = runOptions;
  // A program with seeded runs records the seed (as the batch summary does).
  if (s.variant.seededRuns) d.seed = seed;
  d.startTime = s.times.StartTime;
  d.stopTime = s.times.StopTime;
  return d;
}

std::unique_ptr<RowSink> MakeOutputSink(OutputFormat format, const Session& s, const RunDescription& d) {
  switch (format) {
    case OutputFormat::Csv:
      return std::make_unique<GuardedSink>(s, std::make_unique<CsvSink>(s.outFileName, s.outputForm, d));
    case OutputFormat::NetCdf:
      return std::make_unique<GuardedSink>(s, std::make_unique<NetCdfSink>(s.outFileName, s.outputForm, d));
    case OutputFormat::Out: break;
  }
  return std::make_unique<OutputFileSink>(s);
}

const char* OutputExtension(OutputFormat format) {
  switch (format) {
    case OutputFormat::Csv: return ".csv";
    case OutputFormat::NetCdf: return ".nc";
    case OutputFormat::Out: break;
  }
  return ".out";
}

std::string RowsKeptMessage(const std::string& fileName, long rows) {
  if (rows <= 0) return {};
  return fileName + " keeps the " + std::to_string(rows) + " rows written.";
}

std::string JoinOptions(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += ' ';
    // An empty word is quoted too, or it would vanish from the text. A word with a backslash but
    // no blank or quote stays as it is.
    if (!w.empty() && w.find_first_of(" \t\"'") == std::string::npos) {
      text += w;
      continue;
    }
    text += '"';
    for (char c : w) {
      // Inside quotes both the quote and the backslash are escaped: the word a "b becomes "a \"b".
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

}  // namespace nuv
