#include "batch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "batchdef.h"
#include "csv.h"
#include "outputsinks.h"
#include "ranges.h"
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

// The run's kept output file, noting whether the file failed: a write the
// system refuses (a full disk, a file-size limit) is a failure of the machine,
// which stops the batch, not a failure of the run.
class WatchedFileSink : public RowSink {
 public:
  explicit WatchedFileSink(std::unique_ptr<RowSink> file) : file_(std::move(file)) {}
  void Header(const ModelData& md, bool append) override { Watch([&] { file_->Header(md, append); }); }
  void Row(double time, const ModelData& md) override { Watch([&] { file_->Row(time, md); }); }
  void Close() override { Watch([&] { file_->Close(); }); }
  bool failed() const { return failed_; }

 private:
  template <class F>
  void Watch(F&& f) {
    try {
      f();
    } catch (...) {
      failed_ = true;
      throw;
    }
  }
  std::unique_ptr<RowSink> file_;
  bool failed_ = false;
};

// A folder the batch needs, made when missing; Exception naming it when it
// cannot be made or a file holds its name.
void MakeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (fs::is_directory(folder)) return;
  if (fs::exists(folder)) throw Exception(folder.string() + " is a file, not a folder: the batch needs that name for a folder");
  throw Exception("Cannot make the folder " + folder.string() + ": " + ec.message());
}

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

// A failure of the machine during a run (its kept output cannot be written):
// it stops the batch and leaves the run unrecorded.
struct MachineFailure : Exception {
  using Exception::Exception;
};

std::string ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
    std::error_code ec;
    size_ = exists ? static_cast<off_t>(fs::file_size(path, ec)) : 0;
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
  // At a stop: every finished row, the gaps of cancelled runs left out; after
  // a failed write nothing more.
  void Flush() {
    for (auto& [seq, row] : pending_)
      if (!row.empty() && !broken_) Write(row);
    pending_.clear();
  }

 private:
  void Write(const std::string& line) {
    // One write per row, flushed at once: a stop keeps every finished row whole.
    if (broken_) return;
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), f_) == line.size() && std::fflush(f_) == 0) {
      size_ += static_cast<off_t>(line.size());
      return;
    }
    // Whatever part of the row reached the file goes again, so the file ends
    // with a whole row, and nothing more is written.
    const int err = errno ? errno : EIO;
    broken_ = true;
    (void)::ftruncate(fileno(f_), size_);
    throw Exception("Cannot write " + path_ + ": " + std::strerror(err) +
                    ". The batch stops; --resume makes the runs it did not record.");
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
  off_t size_ = 0;       // bytes of whole rows in the file
  bool broken_ = false;  // a write failed
  std::map<size_t, std::string> pending_;
  size_t next_ = 0;
};

}  // namespace

BatchResult RunBatch(const Design& d, const BatchSettings& settings) {
  BatchSettings s = settings;  // the seed may be the recorded one
  BatchResult result;
  const std::vector<std::string> header = SummaryHeader(s, d);
  const bool seeded = s.program.variant.seededRuns;
  MakeFolder(s.outdir);
  if (s.task >= 0) MakeFolder(fs::path(s.outdir) / "parts");
  if (s.keepOutputs) MakeFolder(fs::path(s.outdir) / "runs");
  // The folder is this batch's (with the other tasks of its job array) until it ends.
  FolderLock folderLock(s.outdir, s.task >= 0 ? FolderLock::Kind::Shared : FolderLock::Kind::Alone);
  result.summary = SummaryPath(s.outdir, s.task, s.tasks);
  if (s.task >= 0) folderLock.AlsoAlone(result.summary);
  else ClearScratch(s.outdir);

  // The base of every run: the model defined, the parameter file read and the
  // run set up once; each run starts from a copy. What would fail every run
  // (a file that is no parameter file, a design parameter the model lacks, a
  // time no row is written at) stops the batch before its first run.
  Session base(s.program);
  CollectingDialogs baseDialogs;
  base.dialogs = &baseDialogs;
  if (s.beforeDefine) s.beforeDefine(base);
  base.Define();
  const Columns cols = ChooseColumns(base, s.columns);
  if (!base.ReadParams(s.par)) throw Exception(s.par + ": " + baseDialogs.text());
  const std::vector<int> designIndex =
      DesignParameterIndices(d.parameters, base.md, s.designFile.empty() ? "the design" : s.designFile);
  base.parFileName = s.par;
  base.drvFileName = s.drr;
  if (s.configure) s.configure(base);
  RequireRowsAt(base, s.at);

  // What defines the batch: recorded at its first start, the same at every
  // later one (a resume, another task of its job array).
  std::error_code ec;
  const bool summaryExists = fs::file_size(result.summary, ec) > 0 && !ec;
  if (summaryExists && !s.resume)
    throw Exception(result.summary + " exists: use --resume to go on with it, or choose another folder");
  const std::string definitionFile = DefinitionPath(s.outdir);
  const std::string designFile = (fs::path(s.outdir) / "design.csv").string();
  const std::string designText = DesignText(d);
  if (fs::exists(definitionFile)) {
    if (!s.seedChosen) s.seed = RecordedSeed(s.outdir).value_or(s.seed);
    RequireSameDefinition(ReadDefinition(definitionFile), DefineBatch(d, s, base), s.outdir);
  } else {
    // A folder of an earlier version has no record: its design must be this one.
    if (fs::exists(designFile) && ReadWhole(designFile) != designText)
      throw Exception(designFile + " holds another design than " + "this batch's: go on with that design, or choose another folder");
    WriteFileAtomically(definitionFile, DefinitionText(DefineBatch(d, s, base)));
  }
  // The design beside the summary, for gather and for a later look; never
  // replaced by another one.
  if (!fs::exists(designFile) || ReadWhole(designFile) != designText) WriteFileAtomically(designFile, designText);
  if (s.task >= 0)
    WriteFileAtomically((fs::path(s.outdir) / "parts" / "batch.info").string(),
                        "tasks " + std::to_string(s.tasks) + "\nreplicates " + std::to_string(s.replicates) + "\n");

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
        std::optional<WatchedFileSink> file;
        std::vector<RowSink*> sinks{&rows};
        if (s.keepOutputs)
          sinks.insert(sinks.begin(),
                       &file.emplace(MakeOutputSink(s.outputFormat, session, DescribeRun(session, s.runOptions, seed))));
        const RunResult r = MakeRun(session, &observer, seed, sinks);
        if (file && file->failed())
          throw MachineFailure("Cannot keep the output of run " + std::to_string(run) + ": " + r.message +
                               ". The batch stops; --resume makes the runs it did not record.");
        if (r.cancelled) cancelled = true;
        else if (!r.ok) throw Exception(r.message);
        else values = Recorded(rows, s.at);
      } catch (const MachineFailure&) {
        throw;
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

// What killed batches and gathers may leave: the scratch folder of earlier
// versions' runs, and the temporary files of whole-file writes.
void ClearScratch(const std::string& outdir) {
  std::error_code ec;
  fs::remove_all(fs::path(outdir) / ".work", ec);
  fs::remove(fs::path(outdir) / "summary.csv.gather", ec);
  // ".design.csv.Ab12Cd" and the like: a temporary file is a dot, the name, a
  // dot and six characters.
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(outdir, ec)) {
    const std::string file = e.path().filename().string();
    for (const char* name : {"design.csv", "batch.def", "summary.csv", "batch.sbatch"}) {
      const std::string prefix = std::string(".") + name + ".";
      if (file.size() == prefix.size() + 6 && file.rfind(prefix, 0) == 0 && e.is_regular_file()) left.push_back(e.path());
    }
  }
  for (const fs::path& p : left) fs::remove(p, ec);
}

void RequireRowsAt(const Session& s, const std::vector<double>& at) {
  const double first = s.variant.runLoop == RunLoop::Simple ? s.times.StartTime : s.times.StartTime - 1;
  const double last = s.times.StopTime;
  for (double t : at)
    if (t < first - 1e-9 * std::max(1.0, std::fabs(first)) || t > last + 1e-9 * std::max(1.0, std::fabs(last)))
      throw Exception("--at " + NumberText(t) + ": the runs write no row at that time; their rows go from " +
                      NumberText(first) + " to " + NumberText(last));
}

FolderLock::FolderLock(const std::string& outdir, Kind kind) {
  // The lock is on the folder itself: no file of its own to leave behind.
  const int fd = ::open(outdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw Exception("Cannot lock " + outdir + ": " + std::strerror(errno));
  fds_.push_back(fd);
  if (::flock(fd, (kind == Kind::Alone ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    fds_.clear();
    throw Exception("Another batch, or a gather, is at work in " + outdir +
                    ": wait until it ends, or choose another folder.");
  }
  // A file system without locks (ENOLCK) leaves the folder unguarded rather
  // than unusable.
}

void FolderLock::AlsoAlone(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw Exception("Cannot write " + file + ": " + std::strerror(errno));
  fds_.push_back(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    throw Exception("Another batch is making " + file + " (the same task of the job array): wait until it ends.");
}

FolderLock::~FolderLock() {
  for (int fd : fds_) ::close(fd);  // closing lets go of the locks
}

}  // namespace nuv::exp
