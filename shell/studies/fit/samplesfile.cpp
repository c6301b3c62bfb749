/*
 * Saves the draws of a chain sampler as a CSV table with a companion state file, and reads the
 * pair back so that sampling can go on or its parts be merged. The state holds the setup, the
 * counters and, for each group of chains, its random state, past points and current positions.
 * Reading takes the state first, compares it field by field with the setup of the present fit, and
 * then checks the table against what the state records. Writer and reader share one fixed order of
 * lines, so a change to one needs the same change in the other. Problems are reported as FitError.
 */
#include "samplesfile.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "experiments/csv.h"
#include "stypes.h"

namespace nuv::fit {

namespace {

constexpr const char* kStateTitle = "nuv chain sampler state";
// The reader accepts this number alone, so raise it whenever the layout of the state file changes.
constexpr int kStateVersion = 1;

// ReadSamples compares bounds and prior numbers with == after reading them back, so this text must
// reproduce the exact double.
std::string Text(double v) { return exp::NumberText(v); }

// These words go into the state file and ReadSamples matches them literally, so renaming one makes
// existing files unreadable.
const char* PriorName(Prior::Kind k) {
  switch (k) {
    case Prior::Kind::Uniform: return "uniform";
    case Prior::Kind::Normal: return "normal";
    case Prior::Kind::LogNormal: return "lognormal";
  }
  return "uniform";
}

// For messages. A uniform prior is shown without its two numbers, which the comparison in
// ReadSamples ignores as well.
std::string PriorText(const Prior& p) {
  return p.kind == Prior::Kind::Uniform ? "uniform"
                                        : std::string(PriorName(p.kind)) + " " + Text(p.a) + " " + Text(p.b);
}

void Row(std::ostringstream& f, std::vector<std::string> fields) { f << exp::JoinCsv(fields) << "\n"; }

// Reads the lines of one file, naming file, line and field in every error.
class Lines {
 public:
  // The try block around the initialiser list turns a failure to open the file into a FitError,
  // the type the other errors here have.
  explicit Lines(const std::string& file) try : reader_(file) {
  } catch (const std::exception& e) {
    throw FitError(e.what());
  }
  [[noreturn]] void Fail(const std::string& field, const std::string& message) const {
    throw FitError(reader_.Where() + field + ": " + message);
  }
  // The next line, which must start with `key` and have at least `least` fields after it.
  const std::vector<std::string>& Expect(const std::string& key, size_t least = 1) {
    if (!reader_.Next(fields_)) {
      fields_.clear();
      throw FitError(reader_.file() + ": ends before its " + key + " line; the file is cut short");
    }
    if (fields_[0] != key) Fail(key, "expected here, found '" + fields_[0].substr(0, 40) + "'");
    // The key itself takes one field, hence the + 1: a past line for three parameters needs four
    // fields.
    if (fields_.size() < least + 1) Fail(key, "too few fields (the line is cut short?)");
    // The reference is to the one buffer that the next read overwrites, so use it before calling
    // Expect or Next again.
    return fields_;
  }
  // The whole field must be a number: from_chars ignores the locale and stops at the first foreign
  // character, so "1.5x" or a leading blank is refused. With finite off, inf and nan pass, which
  // log posteriors and costs may need.
  double Number(size_t k, const std::string& field, bool finite = true) const {
    double v = 0;
    const std::string& t = fields_.at(k);
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || t.empty() || (finite && !std::isfinite(v)))
      Fail(field, "'" + t.substr(0, 40) + "' is not a" + (finite ? " finite" : "") + " number");
    return v;
  }
  // Both limits are inclusive. "3.0" is refused, because the conversion stops at the point and
  // leaves text over.
  long Whole(size_t k, const std::string& field, long low, long high) const {
    long v = 0;
    const std::string& t = fields_.at(k);
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || t.empty() || v < low || v > high)
      Fail(field, "'" + t.substr(0, 40) + "' is not a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high));
    return v;
  }
  std::vector<double> Numbers(size_t from, size_t count, const std::string& field, bool finite = true) const {
    // Checked first so that a short line gives an error naming its field rather than the plain
    // out-of-range exception of at().
    if (fields_.size() < from + count) Fail(field, "too few values (" + std::to_string(count) + " expected)");
    std::vector<double> v;
    for (size_t k = 0; k < count; ++k) v.push_back(Number(from + k, field, finite));
    return v;
  }
  const std::vector<std::string>& fields() const { return fields_; }
  bool Next() { return reader_.Next(fields_); }
  bool LineEnded() const { return reader_.LineEnded(); }

 private:
  exp::CsvReader reader_;
  std::vector<std::string> fields_;
};

}  // namespace

// Identifies the data the chains were sampled on. It covers the weights, so call it after
// SetWeights, and it depends on the order of the points, which the readers fix by their stable
// sort. Labels, output columns and source lines do not enter, so renaming the file leaves the key
// alone.
uint64_t ObservationsKey(const Observations& obs) {
  // FNV-1a over the numbers' bytes.
  uint64_t h = 0xcbf29ce484222325ULL;
  auto add = [&h](double v) {
    unsigned char b[sizeof v];
    // Hashes the bit pattern, so the smallest change in a value gives different input, and 0.0 and
    // -0.0 count as different.
    std::memcpy(b, &v, sizeof v);
    for (unsigned char c : b) h = (h ^ c) * 0x100000001b3ULL;
  };
  for (const ObservedSeries& s : obs.series) add(s.weight);
  for (const ObservedPoint& p : obs.points) {
    add(p.series);
    add(p.time);
    add(p.value);
  }
  return h;
}

std::string StateFileOf(const std::string& samples) { return samples + ".state"; }

// Composes both texts in memory before touching the disk, so an error while formatting leaves the
// existing files as they were.
void WriteSamples(const std::string& samples, const McmcResult& m, const SampleSetup& setup) {
  const std::vector<FreeParameter>& free = setup.free;
  std::ostringstream f;
  std::vector<std::string> header{"chain", "iteration"};
  for (const FreeParameter& p : free) header.push_back(p.symbol);
  header.push_back("log_posterior");
  // The column exists only when sigma was sampled. ReadSamples expects it according to its setup's
  // sampleSigma, so m.sigma and that flag must agree.
  if (!m.sigma.empty()) header.push_back("sigma");
  Row(f, header);
  for (size_t c = 0; c < m.draws.size(); ++c)
    for (size_t i = 0; i < m.draws[c].size(); ++i) {
      // Chains and iterations are counted from 1 in the file, and iterations go on from the
      // burn-in: with firstChain 2 and a burn-in of 500, the first row starts "3,501".
      f << static_cast<size_t>(m.firstChain) + c + 1 << "," << static_cast<size_t>(m.state.burnIn) + i + 1;
      for (double x : m.draws[c][i]) f << "," << Text(x);
      f << "," << Text(m.logPosterior[c][i]);
      if (!m.sigma.empty()) f << "," << Text(m.sigma[c][i]);
      f << "\n";
    }

  std::ostringstream s;
  Row(s, {kStateTitle, std::to_string(kStateVersion)});
  for (size_t j = 0; j < free.size(); ++j) {
    // The list of priors may be shorter than that of the parameters; those left over get the
    // default. ReadSamples applies the same rule when it compares.
    const Prior p = j < setup.priors.size() ? setup.priors[j] : Prior{};
    Row(s, {"parameter", free[j].symbol, Text(free[j].low), Text(free[j].high), PriorName(p.kind), Text(p.a),
            Text(p.b)});
  }
  Row(s, {"chains", std::to_string(setup.chains)});
  Row(s, {"groups", std::to_string(setup.groups)});
  {
    std::ostringstream key;
    key << std::hex << setup.observations;
    Row(s, {"observations", key.str()});
  }
  Row(s, {"error-sd", setup.sampleSigma ? "sampled" : "fixed", Text(m.sigmaFixed)});
  Row(s, {"burn-in", std::to_string(m.state.burnIn)});
  Row(s, {"iterations", std::to_string(m.state.iterations), m.state.started ? "started" : "not started"});
  Row(s, {"counts", std::to_string(m.runs), std::to_string(m.failedRuns), std::to_string(m.state.proposed),
          std::to_string(m.state.accepted)});
  std::vector<std::string> map{"map", Text(m.mapLogPosterior)};
  // Before there is a best point m.map is empty and the line ends after the log posterior, which
  // the reader accepts.
  for (double v : m.map) map.push_back(Text(v));
  Row(s, map);
  for (const ChainGroup& g : m.state.groups) {
    // The two counts tell the reader how many past and chain lines follow, so they must match the
    // loops below.
    Row(s, {"group", std::to_string(g.index + 1), std::to_string(g.firstChain + 1), std::to_string(g.at.size()),
            std::to_string(g.past.size())});
    Row(s, {"random", g.random});
    for (const auto& u : g.past) {
      std::vector<std::string> row{"past"};
      for (double v : u) row.push_back(Text(v));
      Row(s, row);
    }
    for (size_t c = 0; c < g.at.size(); ++c) {
      std::vector<std::string> row{"chain"};
      for (double v : g.at[c]) row.push_back(Text(v));
      row.push_back(Text(g.logPosterior[c]));
      row.push_back(Text(g.cost[c]));
      Row(s, row);
    }
  }
  // Closes the file so that a cut between two groups, which would otherwise look complete, is
  // noticed.
  Row(s, {"end"});
  try {
    // The samples go first. If writing the state then fails, new samples stand beside the earlier
    // state, and ReadSamples refuses the pair when their numbers of draws differ.
    exp::WriteFileAtomically(samples, f.str());
    exp::WriteFileAtomically(StateFileOf(samples), s.str());
  } catch (const std::exception& e) {
    throw FitError("Cannot write samples file " + samples + ": " + e.what());
  }
}

// With checkGroups the split into groups must equal the present one, but the files may hold just a
// part of the chains. Without it the split may differ, but the chains must be there in full. The
// setup is checked either way, and a mismatch throws before a result is returned.
McmcResult ReadSamples(const std::string& samples, const SampleSetup& expected, bool checkGroups) {
  const std::vector<FreeParameter>& free = expected.free;
  const size_t d = free.size();
  McmcResult m;
  // The state first: it says what the samples file must hold.
  const std::string stateFile = StateFileOf(samples);
  Lines s(stateFile);
  {
    const auto& f = s.Expect(kStateTitle);
    if (s.Whole(1, "version", 1, 1000) != kStateVersion)
      s.Fail("version", "written by another version of the program (" + f[1] + ", this one reads " +
                            std::to_string(kStateVersion) + ")");
  }
  // Runs one pass beyond the parameters. With d = 2, passes 0 and 1 must find parameter lines and
  // pass 2 must find something else, so both too few and too many parameters are caught. That last
  // line stays in the buffer for the chains check below.
  for (size_t j = 0; j <= d; ++j) {
    if (!s.Next()) throw FitError(stateFile + ": ends before its chains line; the file is cut short");
    const auto& f = s.fields();
    if ((f[0] == "parameter") != (j < d))
      s.Fail("parameter", "the chains sampled " + std::string(j < d ? "" : "more than ") + std::to_string(j) +
                              " free parameters, the fit has " + std::to_string(d) + " (--free)");
    if (j == d) break;
    if (f.size() < 7) s.Fail("parameter", "too few fields (the line is cut short?)");
    if (f[1] != free[j].symbol)
      s.Fail("parameter", "the chains sampled " + f[1] + " as free parameter " + std::to_string(j + 1) +
                              ", the fit has " + free[j].symbol + " (--free)");
    // Exact comparison is intended to hold here, as the bounds were written by Text from the same
    // doubles. Different bounds mean a different posterior, so the draws could not be continued.
    if (s.Number(2, "low") != free[j].low || s.Number(3, "high") != free[j].high)
      s.Fail("parameter", f[1] + " was sampled within " + f[2] + " to " + f[3] + ", the fit bounds it by " +
                              Text(free[j].low) + " to " + Text(free[j].high) + " (--free)");
    Prior p;
    if (f[4] == "normal") p.kind = Prior::Kind::Normal;
    else if (f[4] == "lognormal") p.kind = Prior::Kind::LogNormal;
    else if (f[4] != "uniform") s.Fail("prior", "'" + f[4].substr(0, 40) + "' is no prior");
    p.a = s.Number(5, "prior");
    p.b = s.Number(6, "prior");
    const Prior want = j < expected.priors.size() ? expected.priors[j] : Prior{};
    // The two numbers count only for a prior that uses them; uniform priors match whatever they
    // hold.
    if (p.kind != want.kind || (p.kind != Prior::Kind::Uniform && (p.a != want.a || p.b != want.b)))
      s.Fail("prior", "the chains sampled " + f[1] + " with the prior " + PriorText(p) + ", the fit gives it " +
                          PriorText(want) + " (--prior)");
  }
  {
    // Not read through Expect, because the loop above has already fetched this line and another
    // read would skip it.
    if (s.fields()[0] != "chains") s.Fail("chains", "expected here, found '" + s.fields()[0].substr(0, 40) + "'");
    if (s.fields().size() < 2) s.Fail("chains", "too few fields");
    const long chains = s.Whole(1, "chains", 1, kMaxJobs);
    if (chains != expected.chains)
      s.Fail("chains", "the samples hold " + std::to_string(chains) + " chains, the fit asks for " +
                           std::to_string(expected.chains) + " (--chains)");
  }
  s.Expect("groups");
  const long groups = s.Whole(1, "groups", 1, kMaxJobs);
  if (checkGroups && groups != expected.groups)
    s.Fail("groups", "the chains were split into " + std::to_string(groups) + " groups, here " +
                         std::to_string(expected.groups) + " (--tasks)");
  {
    const auto& f = s.Expect("observations");
    std::ostringstream key;
    // Must be formatted as in WriteSamples, since the keys are compared as text.
    key << std::hex << expected.observations;
    if (f[1] != key.str())
      s.Fail("observations", "the chains were sampled on other observations (or other weights) than these");
  }
  {
    const auto& f = s.Expect("error-sd", 2);
    if (f[1] != "fixed" && f[1] != "sampled") s.Fail("error-sd", "'" + f[1].substr(0, 40) + "' is neither fixed nor sampled");
    if ((f[1] == "sampled") != expected.sampleSigma)
      s.Fail("error-sd", "the chains were sampled with the error sd " + f[1] + ", the fit asks for it " +
                             (expected.sampleSigma ? "sampled" : "fixed") + " (--error-sd)");
    // Need not be finite, as the writer puts the number down even when sigma was sampled.
    m.sigmaFixed = s.Number(2, "error-sd", false);
  }
  s.Expect("burn-in");
  m.state.burnIn = static_cast<int>(s.Whole(1, "burn-in", 0, 1000000000));
  // A negative burn-in in the setup means that the caller accepts whatever the file has.
  if (expected.burnIn >= 0 && m.state.burnIn != expected.burnIn)
    s.Fail("burn-in", "the chains were run with a burn-in of " + std::to_string(m.state.burnIn) +
                          " iterations, the fit asks for " + std::to_string(expected.burnIn) + " (--burn-in)");
  {
    const auto& f = s.Expect("iterations", 2);
    m.state.iterations = static_cast<int>(s.Whole(1, "iterations", 0, 2000000000));
    if (f[2] != "started" && f[2] != "not started") s.Fail("iterations", "'" + f[2].substr(0, 40) + "' is neither started nor not started");
    m.state.started = f[2] == "started";
    if (!m.state.started && m.state.iterations > 0) s.Fail("iterations", "iterations of chains not started");
  }
  m.iterations = m.state.iterations;
  s.Expect("counts", 4);
  m.runs = static_cast<int>(s.Whole(1, "counts", 0, 2000000000));
  // The total just read is the upper limit here, so the order matters: failed runs cannot exceed
  // runs, nor accepted proposals the proposed ones.
  m.failedRuns = static_cast<int>(s.Whole(2, "counts", 0, m.runs));
  m.state.proposed = s.Whole(3, "counts", 0, std::numeric_limits<long>::max());
  m.state.accepted = s.Whole(4, "counts", 0, m.state.proposed);
  {
    const auto& f = s.Expect("map", 1);
    m.mapLogPosterior = s.Number(1, "map", false);
    // A line with some values must have them for the full set of parameters; one without leaves
    // m.map empty.
    if (f.size() > 2) m.map = s.Numbers(2, d, "map");
  }
  // The 0-based chain the next group must start with, or -1 before the first group. A part may
  // begin at a later chain, but its groups must follow on: a group of 3 from chain 4 sets this to
  // 6, so the next must say chain 7.
  int nextChain = -1;
  for (;;) {
    if (!s.Next()) throw FitError(stateFile + ": ends before its end line; the file is cut short");
    const auto& f = s.fields();
    if (f[0] == "end") break;
    if (f[0] != "group") s.Fail("group", "expected here, found '" + f[0].substr(0, 40) + "'");
    if (f.size() < 5) s.Fail("group", "too few fields");
    ChainGroup g;
    g.index = static_cast<int>(s.Whole(1, "group", 1, groups)) - 1;
    g.firstChain = static_cast<int>(s.Whole(2, "first chain", 1, expected.chains)) - 1;
    // Keeps the group within the chains asked for: of 6 chains, a group starting at chain 5 can
    // hold at most 2.
    const long count = s.Whole(3, "chains of the group", 1, expected.chains - g.firstChain);
    const long past = s.Whole(4, "past", 3, 1000000000);
    if (nextChain < 0) {
      m.firstChain = g.firstChain;
      nextChain = g.firstChain;
    }
    if (g.firstChain != nextChain)
      s.Fail("first chain", "the groups' chains do not follow one another (" + std::to_string(g.firstChain + 1) +
                                " after " + std::to_string(nextChain) + ")");
    nextChain += static_cast<int>(count);
    g.random = s.Expect("random")[1];
    for (long k = 0; k < past; ++k) {
      s.Expect("past", d);
      g.past.push_back(s.Numbers(1, d, "past"));
    }
    for (long c = 0; c < count; ++c) {
      // The parameter values are followed by the log posterior and the cost, in the order
      // WriteSamples puts them.
      s.Expect("chain", d + 2);
      g.at.push_back(s.Numbers(1, d, "chain"));
      g.logPosterior.push_back(s.Number(d + 1, "log posterior", false));
      g.cost.push_back(s.Number(d + 2, "cost", false));
    }
    m.state.groups.push_back(std::move(g));
  }
  if (m.state.groups.empty()) throw FitError(stateFile + ": holds no group of chains");
  // The groups were found to be contiguous, so the difference is the number of chains in these
  // files, which may be fewer than the setup's.
  const size_t chains = static_cast<size_t>(nextChain - m.firstChain);
  if (!checkGroups && chains != static_cast<size_t>(expected.chains))
    throw FitError(stateFile + ": holds chains " + std::to_string(m.firstChain + 1) + " to " +
                   std::to_string(nextChain) + " of " + std::to_string(expected.chains) +
                   ", one task's part: the job array's parts are merged when its last task ends");

  // The draws.
  const size_t kept = static_cast<size_t>(std::max(m.state.iterations - m.state.burnIn, 0));
  Lines r(samples);
  if (!r.Next()) throw FitError(samples + ": is empty");
  {
    std::vector<std::string> header{"chain", "iteration"};
    for (const FreeParameter& p : free) header.push_back(p.symbol);
    header.push_back("log_posterior");
    if (expected.sampleSigma) header.push_back("sigma");
    const auto& f = r.fields();
    // Goes to the longer of the two headers, so missing and surplus columns are both reported. The
    // size tests must stay in front, as they keep f[k] and header[k] within range.
    for (size_t k = 0; k < std::max(header.size(), f.size()); ++k)
      if (k >= f.size() || k >= header.size() || f[k] != header[k])
        r.Fail("column " + std::to_string(k + 1),
               k >= f.size()      ? "missing: '" + header[k] + "' expected"
               : k >= header.size() ? "'" + f[k].substr(0, 40) + "' is not a column of these samples"
                                    : "'" + f[k].substr(0, 40) + "' where the fit's samples have '" + header[k] + "'");
  }
  m.draws.assign(chains, {});
  m.logPosterior.assign(chains, {});
  // Left empty otherwise, which WriteSamples takes as having no sigma column.
  if (expected.sampleSigma) m.sigma.assign(chains, {});
  // Chain, iteration and log posterior make the 3: two parameters with a sampled sigma give 6
  // fields.
  const size_t width = d + 3 + (expected.sampleSigma ? 1 : 0);
  while (r.Next()) {
    const auto& f = r.fields();
    // A last line without its line end is refused even with the right number of fields, because a
    // final number cut from 1.2345 to 1.2 would still read as valid.
    if (f.size() != width || !r.LineEnded())
      r.Fail("row", f.size() != width ? std::to_string(f.size()) + " fields where the header has " + std::to_string(width)
                                      : "the last line is cut short");
    // From the file's 1-based number to an index among the chains held here: with firstChain 3,
    // chain 5 becomes index 1.
    const long chain = r.Whole(0, "chain", m.firstChain + 1, nextChain) - 1 - m.firstChain;
    const auto c = static_cast<size_t>(chain);
    // The number of draws stored so far tells which iteration must come next: after 2 draws and a
    // burn-in of 500 it is 503. This catches gaps, repeats and swapped rows within a chain, while
    // rows of different chains may alternate.
    const long want = m.state.burnIn + static_cast<long>(m.draws[c].size()) + 1;
    if (r.Whole(1, "iteration", 1, 2000000000) != want)
      r.Fail("iteration", "chain " + f[0] + "'s next iteration is " + std::to_string(want));
    if (m.draws[c].size() >= kept)
      r.Fail("chain", "chain " + f[0] + " has more draws than its state " + stateFile + " records (" +
                          std::to_string(kept) + "): the two files come from different runs");
    std::vector<double> x = r.Numbers(2, d, "value");
    // A value on a bound is accepted. NaN cannot slip through the two comparisons, since Numbers
    // has already refused it.
    for (size_t j = 0; j < d; ++j)
      if (x[j] < free[j].low || x[j] > free[j].high) r.Fail(free[j].symbol, "outside its bounds");
    m.draws[c].push_back(std::move(x));
    m.logPosterior[c].push_back(r.Number(d + 2, "log_posterior", false));
    if (expected.sampleSigma) m.sigma[c].push_back(r.Number(d + 3, "sigma", false));
  }
  // Surplus draws were refused row by row; a shortage shows only once the table has ended.
  for (size_t c = 0; c < chains; ++c)
    if (m.draws[c].size() != kept)
      throw FitError(samples + ": chain " + std::to_string(m.firstChain + static_cast<int>(c) + 1) + " has " +
                     std::to_string(m.draws[c].size()) + " draws, its state " + stateFile + " records " +
                     std::to_string(kept) + ": the two files come from different runs");
  return m;
}

}  // namespace nuv::fit
