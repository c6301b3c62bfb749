// What defines a batch: its design, the contents of its parameter and driver
// files, the run settings, the recorded columns and times, the replicates and
// the seed. It is recorded in OUTDIR/batch.def when the batch first starts; a
// resume, every task of a job array and gather check theirs against it, so
// that one summary never mixes runs of different settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"

namespace nuv::exp {

// A 64-bit FNV-1a digest of a file's bytes, as 16 hex digits: it tells an
// edited input from the one the runs were made with (it is no defence against
// a deliberate forgery). Exception when the file cannot be read.
std::string FileDigest(const std::string& fileName);
std::string TextDigest(const std::string& text);

// Entries in a fixed order, each (what it is, its value), e.g.
// ("parameter file", "digest 0123...").
struct BatchDefinition {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::string* Find(const std::string& key) const;
};

// The definition of a batch of design `d` with settings `s`; `configured` is a
// session made ready as every run is (model defined, run settings applied),
// whose times and options are recorded.
BatchDefinition DefineBatch(const Design& d, const BatchSettings& s, const Session& configured);

// The entries of a design and of a summary header, as DefineBatch records them.
std::string DesignEntry(const Design& d);
std::string ColumnsEntry(const std::vector<std::string>& header);

std::string DefinitionText(const BatchDefinition& def);
// Exception naming the file and line for a line that is no entry.
BatchDefinition ReadDefinition(const std::string& fileName);

// The file of OUTDIR that holds the definition.
std::string DefinitionPath(const std::string& outdir);

// The seed OUTDIR's record holds, if it has one.
std::optional<uint64_t> RecordedSeed(const std::string& outdir);

// Compares a recorded definition with the present one. Exception naming the
// folder and every entry that differs (with both values where they are short
// enough to read), telling the user to use the recorded settings or another
// folder.
void RequireSameDefinition(const BatchDefinition& recorded, const BatchDefinition& now, const std::string& outdir);

}  // namespace nuv::exp
