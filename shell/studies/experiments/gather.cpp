#include "gather.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "batch.h"
#include "csv.h"
#include "stypes.h"

namespace nuv::exp {

namespace fs = std::filesystem;

namespace {

long Replicates(const std::string& outdir) {
  std::ifstream in(fs::path(outdir) / "parts" / "batch.info");
  std::string key;
  long value;
  while (in >> key >> value)
    if (key == "replicates" && value >= 1) return value;
  return 1;
}

}  // namespace

GatherResult Gather(const std::string& outdir) {
  const std::vector<PartFile> parts = ListParts(outdir);
  if (parts.empty()) throw Exception("No slices in " + (fs::path(outdir) / "parts").string());
  GatherResult g;
  g.tasks = parts.front().tasks;
  for (const PartFile& p : parts)
    if (p.tasks != g.tasks) throw Exception(p.path + " belongs to a batch of " + std::to_string(p.tasks) + " tasks, not " + std::to_string(g.tasks));
  const Design d = ReadDesign((fs::path(outdir) / "design.csv").string());
  const long replicates = Replicates(outdir);

  g.summary = (fs::path(outdir) / "summary.csv").string();
  const std::string tmp = g.summary + ".gather";
  std::FILE* out = std::fopen(tmp.c_str(), "w");
  if (!out) throw Exception("Cannot write " + g.summary + ": " + std::strerror(errno));
  std::vector<std::string> header;
  bool writeFailed = false;
  auto write = [&](const std::string& line) {
    writeFailed |= std::fputs((line + "\n").c_str(), out) < 0;
  };
  try {
    size_t next = 0;
    for (int t = 0; t < g.tasks; ++t) {
      const auto [first, last] = Slice(static_cast<long>(d.runs.size()), t, g.tasks);
      // Rows of this slice by run and seed; a run recorded twice counts once.
      std::map<std::pair<long, long long>, std::string> rows;
      std::map<long, long> perRun;
      std::vector<std::string> f;
      if (next < parts.size() && parts[next].task == t) {
        CsvReader in(parts[next++].path);
        if (in.Next(f)) {
          if (header.empty()) {
            header = f;
            write(JoinCsv(header));
          } else if (f != header) {
            throw Exception(in.file() + " has other columns than the other slices");
          }
        }
        const size_t seedAt = std::find(header.begin(), header.end(), "seed") - header.begin();
        const size_t statusAt = std::find(header.begin(), header.end(), "status") - header.begin();
        while (in.Next(f)) {
          if (f.size() != header.size()) continue;  // a row cut short by a kill
          const long run = std::strtol(f[0].c_str(), nullptr, 10);
          const long long seed = seedAt < f.size() ? std::strtoll(f[seedAt].c_str(), nullptr, 10) : 0;
          if (rows.emplace(std::pair{run, seed}, JoinCsv(f)).second) {
            ++perRun[run];
            if (statusAt < f.size() && f[statusAt] == "failed") g.failedRuns.push_back(run);
          }
        }
      }
      bool complete = true;
      for (long r = first; r < last; ++r) {
        const long run = d.runs[static_cast<size_t>(r)];
        if (perRun[run] < replicates) {
          g.missingRuns.push_back(run);
          complete = false;
        }
      }
      if (!complete) g.missingTasks.push_back(t);
      for (const auto& [key, line] : rows) write(line);
      g.runs += static_cast<long>(rows.size());
    }
  } catch (...) {
    std::fclose(out);
    std::remove(tmp.c_str());
    throw;
  }
  if (std::fclose(out) != 0 || writeFailed) {
    std::remove(tmp.c_str());
    throw Exception("Cannot write " + g.summary);
  }
  fs::rename(tmp, g.summary);
  std::error_code ec;
  fs::remove(fs::path(outdir) / ".work", ec);  // the tasks' scratch folder, once empty
  std::sort(g.failedRuns.begin(), g.failedRuns.end());
  g.failedRuns.erase(std::unique(g.failedRuns.begin(), g.failedRuns.end()), g.failedRuns.end());
  g.failed = static_cast<long>(g.failedRuns.size());
  return g;
}

}  // namespace nuv::exp
