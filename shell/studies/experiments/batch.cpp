#include "batch.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "csv.h"
#include "outputsinks.h"
#include "runcontroller.h"
#include "sinks.h"
#include "textio.h"

namespace nuv::exp {

namespace fs = std::filesystem;

namespace {

// The messages of the core during one run, kept for its summary row.
class CollectingDialogs : public Dialogs {
 public:
  Answer Message(const std::string& text, MsgType, MsgButtons buttons) override {
    if (!text_.empty()) text_ += " ";
    text_ += text;
    return buttons == MsgButtons::Ok ? Answer::Ok : Answer::No;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class StopObserver : public RunReporter {
 public:
  explicit StopObserver(const std::function<bool()>& stop) : stop_(stop) {}
  bool CancelRequested(Session&) override { return stop_ && stop_(); }

 private:
  const std::function<bool()>& stop_;
};

// Positions of the chosen columns in an output row, and their names.
struct Columns {
  std::vector<int> index;
  std::vector<std::string> names;
};

Columns ChooseColumns(const Session& s, const std::vector<std::string>& wanted) {
  const std::vector<OutputColumn> all = OutputColumns(s.md, s.outputForm);
  Columns c;
  if (wanted.empty() || (wanted.size() == 1 && wanted[0] == "states")) {
    const int nd = s.md.ModelDef.numdrivers;
    for (int k = 1; k <= s.md.ModelDef.numstates; ++k) {
      c.index.push_back(nd + k);
      c.names.emplace_back(textio::Trim(all[static_cast<size_t>(nd + k)].symbol));
    }
    return c;
  }
  for (const std::string& w : wanted) {
    // The last column of that symbol, as the symbol lookup finds it.
    int found = -1;
    for (size_t i = 0; i < all.size(); ++i)
      if (textio::Trim(all[i].symbol) == w) found = static_cast<int>(i);
    if (found < 0) throw Exception("--columns: the output has no column '" + w + "'");
    c.index.push_back(found);
    c.names.push_back(w);
  }
  return c;
}

// One work item: a design row and its replicate.
struct Item {
  size_t row;
  long replicate;
};

// The chosen columns at the chosen times (or of the last row), as the output
// file shows them. Exception when a time has no row.
std::vector<std::string> Recorded(const ColumnsAtTimesSink& rows, const std::vector<double>& at) {
  std::vector<std::string> values;
  for (size_t j = 0; j < rows.times(); ++j) {
    if (!rows.reached(j))
      throw Exception(at.empty() ? "the run wrote no output row" : "the output has no row at time " + NumberText(at[j]));
    for (size_t c = 0; c < rows.columns(); ++c) values.push_back(WrittenText(rows.values(j)[c]));
  }
  return values;
}

std::string RunFileName(long run, long replicate, long replicates, OutputFormat format) {
  char buf[64];
  if (replicates > 1) std::snprintf(buf, sizeof buf, "run-%06ld-r%03ld", run, replicate);
  else std::snprintf(buf, sizeof buf, "run-%06ld", run);
  return buf + std::string(OutputExtension(format));
}

std::string Key(const std::string& run, const std::string& seed) { return run + "/" + seed; }

}  // namespace

std::pair<long, long> Slice(long rows, int task, int tasks) {
  if (task < 0) return {0, rows};
  const long first = rows * task / tasks;
  const long last = rows * (task + 1) / tasks;
  return {first, last};
}

std::string SummaryPath(const std::string& outdir, int task, int tasks) {
  if (task < 0) return (fs::path(outdir) / "summary.csv").string();
  char buf[64];
  std::snprintf(buf, sizeof buf, "task-%04d-of-%04d.csv", task, tasks);
  return (fs::path(outdir) / "parts" / buf).string();
}

std::vector<PartFile> ListParts(const std::string& outdir) {
  std::vector<PartFile> parts;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(outdir) / "parts", ec)) {
    int task, tasks;
    const std::string name = e.path().filename().string();
    if (std::sscanf(name.c_str(), "task-%d-of-%d.csv", &task, &tasks) == 2 && task >= 0 && task < tasks &&
        fs::path(SummaryPath(outdir, task, tasks)).filename() == name)
      parts.push_back({task, tasks, e.path().string()});
  }
  std::sort(parts.begin(), parts.end(), [](const PartFile& a, const PartFile& b) { return a.task < b.task; });
  return parts;
}

std::vector<std::string> SummaryHeader(const BatchSettings& s, const Design& d) {
  Session session(s.program);
  if (s.beforeDefine) s.beforeDefine(session);
  session.Define();
  const Columns cols = ChooseColumns(session, s.columns);
  std::vector<std::string> h{"run"};
  h.insert(h.end(), d.parameters.begin(), d.parameters.end());
  if (s.program.variant.seededRuns) h.push_back("seed");
  h.push_back("status");
  h.push_back("message");
  if (s.at.empty()) h.insert(h.end(), cols.names.begin(), cols.names.end());
  for (double t : s.at)
    for (const std::string& n : cols.names) h.push_back(n + "@" + NumberText(t));
  return h;
}

namespace {

// Writes the summary rows in the order of the work list, whatever order the runs
// end in: a row waits only for the runs dispatched before it.
class SummaryWriter {
 public:
  SummaryWriter(const std::string& path, const std::vector<std::string>& header, bool resume,
                std::set<std::string>& recorded, const std::string& seedName)
      : path_(path) {
    const bool exists = fs::exists(path) && fs::file_size(path) > 0;
    if (exists && !resume)
      throw Exception(path + " exists: use --resume to go on with it, or choose another folder");
    if (exists) ReadRecorded(header, recorded, seedName);
    f_ = std::fopen(path.c_str(), "a");
    if (!f_) throw Exception("Cannot write " + path + ": " + std::strerror(errno));
    if (!exists) Write(JoinCsv(header) + "\n");
  }
  ~SummaryWriter() {
    if (f_) std::fclose(f_);
  }

  // Row `seq` of the work list is done (empty: cancelled, nothing to record).
  void Done(size_t seq, std::string row) {
    pending_[seq] = std::move(row);
    while (!pending_.empty() && pending_.begin()->first == next_) {
      if (!pending_.begin()->second.empty()) Write(pending_.begin()->second);
      pending_.erase(pending_.begin());
      ++next_;
    }
  }
  // At a stop: every finished row, the gaps of cancelled runs left out.
  void Flush() {
    for (auto& [seq, row] : pending_)
      if (!row.empty()) Write(row);
    pending_.clear();
  }

 private:
  void Write(const std::string& line) {
    // One write per row, flushed at once: a stop keeps every finished row whole.
    if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() || std::fflush(f_) != 0)
      throw Exception("Cannot write " + path_ + ": " + std::strerror(errno));
  }

  void ReadRecorded(const std::vector<std::string>& header, std::set<std::string>& recorded,
                    const std::string& seedName) {
    // A row cut short by a kill is dropped; its run is made again.
    {
      std::ifstream in(path_, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!text.empty() && text.back() != '\n') fs::resize_file(path_, text.rfind('\n') + 1);
    }
    CsvReader in(path_);
    std::vector<std::string> f;
    if (!in.Next(f) || f != header)
      throw Exception(path_ + " was written for other parameters or columns: choose another folder");
    size_t seedAt = 0;
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == seedName) seedAt = i;
    while (in.Next(f))
      if (f.size() == header.size()) recorded.insert(Key(f[0], seedAt ? f[seedAt] : ""));
  }

  std::string path_;
  std::FILE* f_ = nullptr;
  std::map<size_t, std::string> pending_;
  size_t next_ = 0;
};

}  // namespace

BatchResult RunBatch(const Design& d, const BatchSettings& s) {
  BatchResult result;
  const std::vector<std::string> header = SummaryHeader(s, d);
  const bool seeded = s.program.variant.seededRuns;
  std::error_code ec;
  fs::create_directories(fs::path(s.outdir) / (s.task >= 0 ? "parts" : ""), ec);
  if (s.keepOutputs) fs::create_directories(fs::path(s.outdir) / "runs", ec);
  if (ec || !fs::is_directory(s.outdir)) throw Exception("Cannot make the folders of " + s.outdir + ": " + ec.message());
  // The design beside the summary, for gather and for a later look.
  WriteDesign((fs::path(s.outdir) / "design.csv").string(), d);
  if (s.task >= 0)
    WriteFileAtomically((fs::path(s.outdir) / "parts" / "batch.info").string(),
                        "tasks " + std::to_string(s.tasks) + "\nreplicates " + std::to_string(s.replicates) + "\n");

  result.summary = SummaryPath(s.outdir, s.task, s.tasks);
  std::set<std::string> recorded;
  SummaryWriter writer(result.summary, header, s.resume, recorded, "seed");

  const auto [first, last] = Slice(static_cast<long>(d.values.size()), s.task, s.tasks);
  std::vector<Item> items;
  for (long r = first; r < last; ++r)
    for (long rep = 0; rep < s.replicates; ++rep) {
      ++result.total;
      const std::string seed = seeded ? std::to_string(s.seed + static_cast<uint64_t>(rep)) : "";
      if (recorded.count(Key(std::to_string(d.runs[static_cast<size_t>(r)]), seed))) ++result.skipped;
      else items.push_back({static_cast<size_t>(r), rep});
    }
  recorded.clear();

  // The base of every run: the model defined, the parameter file read and the
  // run set up once; each run starts from a copy. What would fail every run
  // (a file that is no parameter file, a design parameter the model lacks)
  // stops the batch before its first run.
  Session base(s.program);
  CollectingDialogs baseDialogs;
  base.dialogs = &baseDialogs;
  if (s.beforeDefine) s.beforeDefine(base);
  base.Define();
  const Columns cols = ChooseColumns(base, s.columns);
  if (!base.ReadParams(s.par)) throw Exception(s.par + ": " + baseDialogs.text());
  std::vector<int> designIndex;
  for (const std::string& name : d.parameters) {
    // The design names parameters as the ranges file did.
    const int k = FindParameter(base.md, name);
    if (k == 0) throw Exception("the model has no parameter '" + name + "'");
    designIndex.push_back(k);
  }
  base.parFileName = s.par;
  base.drvFileName = s.drr;
  if (s.configure) s.configure(base);

  std::mutex lock;
  std::atomic<size_t> nextItem{0};
  std::atomic<bool> stopped{false};
  long finished = 0;
  const auto started = std::chrono::steady_clock::now();

  auto worker = [&](int) {
    for (;;) {
      if (s.stopRequested && s.stopRequested()) stopped = true;
      if (stopped) break;
      const size_t seq = nextItem++;
      if (seq >= items.size()) break;
      const Item it = items[seq];
      const long run = d.runs[it.row];
      const uint64_t seed = s.seed + static_cast<uint64_t>(it.replicate);
      std::vector<std::string> row{std::to_string(run)};
      for (double v : d.values[it.row]) row.push_back(NumberText(v));
      if (seeded) row.push_back(std::to_string(seed));
      std::string status = "ok", message;
      std::vector<std::string> values;
      bool cancelled = false;
      try {
        Session session(base.state(), base.setup());
        CollectingDialogs dialogs;
        session.dialogs = &dialogs;
        for (size_t i = 0; i < designIndex.size(); ++i) session.md.par[designIndex[i]].value = d.values[it.row][i];
        if (s.keepOutputs)
          session.outFileName =
              (fs::path(s.outdir) / "runs" / RunFileName(run, it.replicate + 1, s.replicates, s.outputFormat)).string();
        StopObserver observer(s.stopRequested);
        ColumnsAtTimesSink rows(session.outputForm, cols.index, s.at);
        std::unique_ptr<RowSink> file;
        if (s.keepOutputs) file = MakeOutputSink(s.outputFormat, session, DescribeRun(session, s.runOptions, seed));
        const RunResult r = file ? MakeRun(session, &observer, seed, {file.get(), &rows})
                                 : MakeRun(session, &observer, seed, {&rows});
        if (r.cancelled) cancelled = true;
        else if (!r.ok) throw Exception(r.message);
        else values = Recorded(rows, s.at);
      } catch (const std::exception& e) {
        status = "failed";
        message = e.what();
      }
      std::string line;
      if (!cancelled) {
        row.push_back(status);
        row.push_back(message);
        if (status == "ok") row.insert(row.end(), values.begin(), values.end());
        else row.resize(header.size());
        line = JoinCsv(row) + "\n";
      } else {
        stopped = true;
      }
      std::lock_guard<std::mutex> g(lock);
      writer.Done(seq, line);
      if (cancelled) continue;
      ++finished;
      (status == "ok" ? result.ok : result.failed) += 1;
      if (s.progress) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const long todo = static_cast<long>(items.size());
        s.progress(finished + result.skipped, result.total,
                   elapsed / static_cast<double>(finished) * static_cast<double>(todo - finished));
      }
    }
  };

  // A failure that stops the whole batch (the summary cannot be written).
  std::exception_ptr failure;
  auto guarded = [&](int w) {
    try {
      worker(w);
    } catch (...) {
      std::lock_guard<std::mutex> g(lock);
      if (!failure) failure = std::current_exception();
      stopped = true;
    }
  };
  const int jobs = std::max(1, std::min<int>(s.jobs, static_cast<int>(std::max<size_t>(items.size(), 1))));
  std::vector<std::thread> threads;
  for (int w = 1; w < jobs; ++w) threads.emplace_back(guarded, w);
  guarded(0);
  for (std::thread& t : threads) t.join();
  writer.Flush();
  if (failure) std::rethrow_exception(failure);
  result.stopped = stopped && (result.ok + result.failed + result.skipped < result.total);
  return result;
}

}  // namespace nuv::exp
