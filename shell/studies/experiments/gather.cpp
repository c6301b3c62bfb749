/*
 * Merges the part files of a batch into summary.csv and works out which runs and tasks must be
 * done again. Gather first locks the folder, then checks that the parts agree with each other and
 * with the recorded design and columns. It walks the tasks in order, compares the rows found with
 * the runs Slice assigns to each task, and collects the output in memory. The summary is written
 * only after every slice has passed, so an exception on the way leaves an earlier one untouched.
 */
#include "gather.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "batch.h"
#include "batchdef.h"
#include "csv.h"
#include "stypes.h"

namespace nuv::exp {

namespace fs = std::filesystem;

namespace {

// Falls back to 1 when the file cannot be opened, has no such key, or holds a value that is no
// number before the key is reached.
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
  // No batch or task may write into the folder meanwhile, nor another gather.
  if (!fs::is_directory(outdir)) throw Exception(outdir + " is no folder of a batch");
  // Taken before the scratch files are cleared and the parts listed, and held until Gather
  // returns, so the list stays valid while it is read.
  FolderLock folderLock(outdir, FolderLock::Kind::Alone);
  ClearScratch(outdir);
  const std::vector<PartFile> parts = ListParts(outdir);
  if (parts.empty()) throw Exception("No slices in " + (fs::path(outdir) / "parts").string());
  GatherResult g;
  g.tasks = parts.front().tasks;
  for (const PartFile& p : parts)
    if (p.tasks != g.tasks) throw Exception(p.path + " belongs to a batch of " + std::to_string(p.tasks) + " tasks, not " + std::to_string(g.tasks));
  const std::string designFile = (fs::path(outdir) / "design.csv").string();
  const Design d = ReadDesign(designFile);
  const long replicates = Replicates(outdir);
  // The slices were made for the batch the folder records: its design and columns.
  BatchDefinition recorded;
  if (fs::exists(DefinitionPath(outdir))) recorded = ReadDefinition(DefinitionPath(outdir));
  if (const std::string* design = recorded.Find("design"); design && *design != DesignEntry(d))
    throw Exception(designFile + " is not the design of the batch " + DefinitionPath(outdir) +
                    " records (recorded " + *design + "; the file holds " + DesignEntry(d) + ")");
  const std::string* recordedColumns = recorded.Find("columns");

  g.summary = (fs::path(outdir) / "summary.csv").string();
  std::string text;  // written whole at the end
  std::vector<std::string> header;
  auto write = [&](const std::string& line) { text += line + "\n"; };
  {
    // Cursor into parts that moves on only when a part's task equals t, so it relies on the list
    // being in task order. A task without a part gets no rows and its runs count as missing.
    size_t next = 0;
    for (int t = 0; t < g.tasks; ++t) {
      // first and last are positions in d.runs, last excluded, not run ids.
      const auto [first, last] = Slice(static_cast<long>(d.runs.size()), t, g.tasks);
      // Rows of this slice by run and seed; a run recorded twice counts once.
      std::map<std::pair<long, long long>, std::string> rows;
      std::map<long, long> perRun;
      std::vector<std::string> f;
      if (next < parts.size() && parts[next].task == t) {
        CsvReader in(parts[next++].path);
        if (in.Next(f)) {
          if (recordedColumns && ColumnsEntry(f) != *recordedColumns)
            throw Exception(in.file() + " has other columns than the batch " + DefinitionPath(outdir) +
                            " records: it belongs to another batch");
          if (header.empty()) {
            header = f;
            write(JoinCsv(header));
          } else if (f != header) {
            throw Exception(in.file() + " has other columns than the other slices");
          }
        }
        // A column that is absent gives header.size(), which the tests against f.size() below
        // catch. Without a seed column every seed is 0, so a run keeps a single row.
        const size_t seedAt = std::find(header.begin(), header.end(), "seed") - header.begin();
        const size_t statusAt = std::find(header.begin(), header.end(), "status") - header.begin();
        while (in.Next(f)) {
          // A row cut short by a kill is left out (its run counts as missing),
          // even when the cut fell inside its last field.
          if (f.size() != header.size() || !in.LineEnded()) continue;
          const long run = std::strtol(f[0].c_str(), nullptr, 10);
          const long long seed = seedAt < f.size() ? std::strtoll(f[seedAt].c_str(), nullptr, 10) : 0;
          // The first row of a run and seed wins; a repeat adds neither to the count nor to the
          // failures.
          if (rows.emplace(std::pair{run, seed}, JoinCsv(f)).second) {
            ++perRun[run];
            if (statusAt < f.size() && f[statusAt] == "failed") g.failedRuns.push_back(run);
          }
        }
      }
      bool complete = true;
      for (long r = first; r < last; ++r) {
        const long run = d.runs[static_cast<size_t>(r)];
        // A run without rows reads as 0 here. With 3 replicates, 2 rows still make it missing,
        // while failed rows count as present.
        if (perRun[run] < replicates) {
          g.missingRuns.push_back(run);
          complete = false;
        }
      }
      if (!complete) g.missingTasks.push_back(t);
      for (const auto& [key, line] : rows) write(line);
      g.runs += static_cast<long>(rows.size());
    }
  }
  WriteFileAtomically(g.summary, text);
  // A run that failed under several seeds was added once for each, so the ids are sorted and made
  // unique before they are counted.
  std::sort(g.failedRuns.begin(), g.failedRuns.end());
  g.failedRuns.erase(std::unique(g.failedRuns.begin(), g.failedRuns.end()), g.failedRuns.end());
  g.failed = static_cast<long>(g.failedRuns.size());
  return g;
}

}  // namespace nuv::exp
