/*
 * Reduces a batch to named text values and lets plain string equality decide whether two batches
 * may share a folder. DefineBatch builds the list, DefinitionText and ReadDefinition carry it to
 * and from CSV lines, and RequireSameDefinition compares it key by key. Because the comparison is
 * textual, a change in the wording or number format of a value makes records already on disk
 * differ.
 */
#include "batchdef.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "csv.h"
#include "stypes.h"
#include "textio.h"

namespace nuv::exp {

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

// Takes the running hash as h, so a file fed in blocks gives the same digest as one call over all
// its bytes.
uint64_t Fnv(uint64_t h, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= kFnvPrime;
  }
  return h;
}

std::string Hex(uint64_t h) {
  // Sixteen digits and the terminating NUL; zero padding keeps the width fixed, so 255 gives
  // 00000000000000ff.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string Bool(bool b) { return b ? "yes" : "no"; }

// The run settings every run of the batch takes, in the words of the options.
std::string RunSettings(const Session& s) {
  const RunTimes& t = s.times;
  const TRunOptions& o = s.options.current;
  std::string text = "start " + NumberText(t.StartTime) + ", stop " + NumberText(t.StopTime) + ", time step " +
                     NumberText(o.TimeStep);
  // A batch with the simple run loop is recorded by start, stop and time step alone, so its other
  // options never count as a difference.
  if (s.variant.runLoop == RunLoop::Simple) return text;
  text += ", discrete step " + NumberText(o.DiscreteStep) + ", error multiplier " + std::to_string(o.ErrorMult) +
          ", output step " + NumberText(o.OutputTimeStep) + ", output offset " + NumberText(o.OutputOffset) +
          ", end only " + Bool(o.OutEndOfRunOnly) + ", yearly " +
          (o.OutputAnnual ? "on day " + NumberText(o.OutputDayOfYear) : std::string("no")) + ", repeat drivers " +
          (o.RepeatDrivers ? std::to_string(o.RepeatDriveTime) : std::string("no")) + ", reset " +
          (o.ResetStates ? std::to_string(o.ResetStateTime) : std::string("no")) + ", hold " +
          Bool(o.HoldStatesConstant) + ", steady state " +
          (o.RunToSS ? NumberText(o.SSCriteria) + " % every " + std::to_string(o.SSTime) : std::string("no"));
  return text;
}

}  // namespace

std::string TextDigest(const std::string& text) { return Hex(Fnv(kFnvOffset, text.data(), text.size())); }

std::string FileDigest(const std::string& fileName) {
  textio::RequireRegularFile(fileName);
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) throw Exception("Cannot read " + fileName + ": " + std::strerror(errno));
  uint64_t h = kFnvOffset;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) h = Fnv(h, buf, n);
  // fread returns 0 at the end and on an error alike; the flag tells them apart and must be read
  // before fclose.
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) throw Exception("Error reading " + fileName);
  return Hex(h);
}

// Gives the first match, or null. The pointer leads into entries, so it is good only while that
// list stays unchanged.
const std::string* BatchDefinition::Find(const std::string& key) const {
  for (const auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

// The counts show a changed size at a glance, as in "12 runs of 3 parameters"; the digest catches
// changed values in a design of equal size.
std::string DesignEntry(const Design& d) {
  return std::to_string(d.values.size()) + " runs of " + std::to_string(d.parameters.size()) + " parameters, digest " +
         TextDigest(DesignText(d));
}

std::string ColumnsEntry(const std::vector<std::string>& header) { return JoinCsv(header); }

BatchDefinition DefineBatch(const Design& d, const BatchSettings& s, const Session& configured) {
  BatchDefinition def;
  auto add = [&](const std::string& k, const std::string& v) { def.entries.emplace_back(k, v); };
  add("program", s.program.name);
  add("design", DesignEntry(d));
  add("parameter file", "digest " + FileDigest(s.par));
  add("driver file", "digest " + FileDigest(s.drr));
  add("run settings", RunSettings(configured));
  add("columns", ColumnsEntry(SummaryHeader(s, d)));
  std::string at;
  for (double t : s.at) at += (at.empty() ? "" : ",") + NumberText(t);
  add("times", at.empty() ? "the end of the run" : at);
  add("replicates", std::to_string(s.replicates));
  add("seed", std::to_string(s.seed));
  return def;
}

std::string DefinitionText(const BatchDefinition& def) {
  std::string text = "# What defines this batch: a resume, a task of its job array or gather must match it.\n";
  // A value with commas gets quoted, so the columns run,seed are written as columns,"run,seed" and
  // read back as two fields.
  for (const auto& [k, v] : def.entries) text += JoinCsv({k, v}) + "\n";
  return text;
}

BatchDefinition ReadDefinition(const std::string& fileName) {
  CsvReader in(fileName);
  BatchDefinition def;
  std::vector<std::string> f;
  while (in.Next(f)) {
    // Must precede the field count check: the heading DefinitionText writes holds a comma, so it
    // splits into two fields and would pass as an entry.
    if (!f.empty() && !f[0].empty() && f[0][0] == '#') continue;
    // A last line without its newline is refused even with two fields, since its value may have
    // been cut short.
    if (f.size() != 2 || !in.LineEnded())
      throw Exception(in.Where() + "not an entry of a batch's definition (what,value)");
    def.entries.emplace_back(f[0], f[1]);
  }
  return def;
}

std::string DefinitionPath(const std::string& outdir) {
  return (std::filesystem::path(outdir) / "batch.def").string();
}

std::optional<uint64_t> RecordedSeed(const std::string& outdir) {
  const std::string file = DefinitionPath(outdir);
  if (!std::filesystem::exists(file)) return std::nullopt;
  const std::string* seed = nullptr;
  const BatchDefinition def = ReadDefinition(file);
  // An empty value is turned away here because strtoull would leave end at the NUL and let it pass
  // as seed 0.
  if (!(seed = def.Find("seed")) || seed->empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(seed->c_str(), &end, 10);
  // Takes the whole field or nothing: 12x leaves end at the x, a number beyond 64 bits sets errno,
  // and -1 would wrap to 18446744073709551615.
  if (*end != '\0' || errno != 0 || (*seed)[0] == '-') return std::nullopt;
  return static_cast<uint64_t>(v);
}

void RequireSameDefinition(const BatchDefinition& recorded, const BatchDefinition& now, const std::string& outdir) {
  std::string differs;
  // Differences are gathered in the order of the present entries and thrown together, so one
  // message names them all.
  for (const auto& [key, value] : now.entries) {
    const std::string* was = recorded.Find(key);
    if (was && *was == value) continue;
    differs += "\n  " + key + ": ";
    if (!was) differs += "not recorded";
    else if (was->size() + value.size() <= 400) differs += "recorded " + *was + "; now " + value;
    else differs += "differs";
    if (key == "parameter file" || key == "driver file") differs += " (its contents changed)";
  }
  if (!differs.empty())
    throw Exception(outdir + " holds runs of another batch; these differ from its record in " +
                    DefinitionPath(outdir) + ":" + differs +
                    "\nGo on with the recorded files and settings, or choose another folder.");
}

}  // namespace nuv::exp
