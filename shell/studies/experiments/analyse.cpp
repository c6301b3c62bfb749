/*
 * Turns a batch's summary table into sensitivity indices or prediction bands, and these into CSV
 * text or a chart. For the indices, ReadOutputs checks the summary against the design and averages
 * replicates per run id; MorrisIndices and SobolIndices then walk the design's rows in order and
 * look each run's outputs up by id. Both rely on that row order, since a row's place tells which
 * parameter changed. Bands need no design: they take each ok row as a draw of its own. A failed
 * run is simply absent from the lookups, and an estimate that cannot be made travels as NaN until
 * the text writers print it as NA.
 */
#include "analyse.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <random>

#include "csv.h"
#include "stypes.h"

namespace nuv::exp {

// Checks the header first, then row by row the run id and the design values, and folds the outputs
// of ok rows into a mean per run. Failed rows are checked against the design too before they are
// passed over.
Outputs ReadOutputs(const std::string& summaryFile, const Design& d) {
  CsvReader in(summaryFile);
  std::vector<std::string> f;
  if (!in.Next(f) || f.empty() || f[0] != "run") throw Exception(summaryFile + ", line 1: expected the header run,...");
  const std::vector<std::string> header = f;
  const size_t k = d.parameters.size();
  for (size_t i = 0; i < k; ++i)
    if (i + 1 >= header.size() || header[i + 1] != d.parameters[i])
      throw Exception(summaryFile + ": its parameters are not those of the design");
  // When there is no status column, find gives header.size(), so `first` lands past the end and
  // the check below throws. With run,p1,p2,status,message,y the status is at 3 and the outputs
  // start at 5. A header that ends with message passes and gives no output columns.
  const size_t statusAt = std::find(header.begin(), header.end(), "status") - header.begin();
  const size_t first = statusAt + 2;  // after status and message
  if (first > header.size()) throw Exception(summaryFile + ", line 1: no status and message columns");
  Outputs o;
  o.columns.assign(header.begin() + static_cast<long>(first), header.end());
  // Run ids are looked up rather than used as positions, so they need not be consecutive or start
  // at a fixed number.
  std::map<long, size_t> rowOf;
  for (size_t r = 0; r < d.runs.size(); ++r) rowOf[d.runs[r]] = r;
  const std::string design = d.file.empty() ? std::string("the design") : "the design " + d.file;
  std::map<long, long> count;
  while (in.Next(f)) {
    // This comes before the field count because a cut row can still look whole: a last field 12.75
    // cut to 12 has the right number of fields and parses as a number.
    if (!in.LineEnded())
      throw Exception(in.Where() + "the row has no line end: the summary was cut short (a batch stopped while "
                                   "writing it, or a full disk); make it whole with batch --resume or gather");
    if (f.size() != header.size())
      throw Exception(in.Where() + "expected " + std::to_string(header.size()) + " fields, found " + std::to_string(f.size()));
    char* end = nullptr;
    const long run = std::strtol(f[0].c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so anything left at `end` means trailing
    // text, as in 12x. An empty field leaves nothing at `end` either and needs its own test.
    if (f[0].empty() || *end != '\0') throw Exception(in.Where() + "run '" + f[0].substr(0, 40) + "' is not a whole number");
    // The summary repeats each run's design values: they must be the design's.
    const auto at = rowOf.find(run);
    if (at == rowOf.end()) throw Exception(in.Where() + "run " + f[0] + " is not in " + design);
    for (size_t i = 0; i < k; ++i) {
      double v;
      // The comparison is exact, without tolerance: the text in the summary must read back as the
      // very double the design holds.
      if (!ParseNumber(f[i + 1], v) || v != d.values[at->second][i])
        throw Exception(in.Where() + "run " + f[0] + ": " + d.parameters[i] + " is " + f[i + 1].substr(0, 40) + " here but " +
                        NumberText(d.values[at->second][i]) + " in " + design + " (a summary of another design?)");
    }
    // Must come before the outputs are parsed: the batch leaves the output fields of a failed row
    // empty, and an empty field would be refused as a number.
    if (f[statusAt] != "ok") continue;
    std::vector<double> v(o.columns.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (!ParseNumber(f[first + i], v[i]))
        throw Exception(in.Where() + o.columns[i] + ": '" + f[first + i].substr(0, 40) + "' is not a finite number");
    // emplace leaves an existing entry alone, so the zeros serve only a run's first ok row; later
    // replicates go on from the mean so far.
    auto [it, fresh] = o.byRun.emplace(run, std::vector<double>(v.size(), 0.0));
    const long n = ++count[run];
    // Running mean, with no second pass to divide. Replicates 2, 4 and 9 give 2, then 2 + 2/2 = 3,
    // then 3 + 6/3 = 5.
    for (size_t i = 0; i < v.size(); ++i) it->second[i] += (v[i] - it->second[i]) / static_cast<double>(n);
  }
  return o;
}

namespace {

// The design's record, when it has one, must name the method of the analysis.
void CheckMethod(const Design& d, Method m, const char* analysis) {
  // A design without a record passes here; the callers' checks of its shape are then what refuses
  // an unsuitable one.
  if (d.record.known && d.record.method != m)
    throw Exception((d.file.empty() ? std::string("the design") : d.file) + " was made with --method " +
                    MethodName(d.record.method) + ": " + analysis + " needs a design made with --method " + MethodName(m));
}

}  // namespace

// Reads the design as trajectories of k+1 consecutive rows in which each step moves exactly one
// parameter, and credits the change in every output to that parameter. The result lists all
// parameters of the first output, then those of the next.
std::vector<MorrisIndex> MorrisIndices(const Design& d, const Outputs& o) {
  CheckMethod(d, Method::Morris, "a Morris analysis");
  const size_t k = d.parameters.size();
  // With 3 parameters a trajectory is 4 rows, so 40 runs make 10 trajectories and 42 are refused.
  if (d.values.size() % (k + 1) != 0)
    throw Exception("the design is not one of Morris trajectories: " + std::to_string(d.values.size()) +
                    " runs are not a multiple of " + std::to_string(k + 1));
  const size_t m = o.columns.size();
  // Per parameter and output: the elementary effects.
  std::vector<std::vector<std::vector<double>>> effects(k, std::vector<std::vector<double>>(m));
  for (size_t t = 0; t < d.values.size(); t += k + 1)
    for (size_t step = 0; step < k; ++step) {
      const std::vector<double>& a = d.values[t + step];
      const std::vector<double>& b = d.values[t + step + 1];
      // k is no valid parameter index and stands for "none moved yet": still k after the loop
      // means no move, and not k at a second difference means two moves.
      size_t moved = k;
      for (size_t i = 0; i < k; ++i)
        if (a[i] != b[i]) {
          if (moved != k) throw Exception("the design is not one of Morris trajectories: run " + std::to_string(d.runs[t + step + 1]) + " moves two parameters");
          moved = i;
        }
      if (moved == k) throw Exception("the design is not one of Morris trajectories: run " + std::to_string(d.runs[t + step + 1]) + " moves no parameter");
      const auto ya = o.byRun.find(d.runs[t + step]);
      const auto yb = o.byRun.find(d.runs[t + step + 1]);
      // The shape was checked first, so a malformed design throws even where runs failed. A failed
      // run inside a trajectory costs the two steps that touch it, one at either end costs one;
      // the other steps still count.
      if (ya == o.byRun.end() || yb == o.byRun.end()) continue;
      // The design values give only the direction; the step's size is always kMorrisDelta, so
      // effects do not depend on a parameter's own units. An output falling from 10 to 7 on a
      // downward step gives -3 / -delta, a positive effect.
      const double delta = b[moved] > a[moved] ? kMorrisDelta : -kMorrisDelta;
      for (size_t j = 0; j < m; ++j) effects[moved][j].push_back((yb->second[j] - ya->second[j]) / delta);
    }
  std::vector<MorrisIndex> out;
  for (size_t j = 0; j < m; ++j)
    for (size_t i = 0; i < k; ++i) {
      const std::vector<double>& e = effects[i][j];
      MorrisIndex x{d.parameters[i], o.columns[j]};
      x.effects = static_cast<long>(e.size());
      if (e.empty()) {
        x.mu = x.muStar = x.sigma = NAN;
      } else {
        // Effects of opposite sign cancel in mu but not in muStar: 2 and -2 give mu 0, muStar 2
        // and sigma sqrt(8 / 1) = 2.83.
        for (double v : e) x.mu += v, x.muStar += std::fabs(v);
        x.mu /= static_cast<double>(e.size());
        x.muStar /= static_cast<double>(e.size());
        double ss = 0;
        for (double v : e) ss += (v - x.mu) * (v - x.mu);
        // The sample deviation divides by n - 1, so a single effect is given sigma 0 instead of
        // 0/0.
        x.sigma = e.size() > 1 ? std::sqrt(ss / static_cast<double>(e.size() - 1)) : 0;
      }
      out.push_back(x);
    }
  return out;
}

namespace {

// First-order (Saltelli 2010) and total (Jansen) index of parameter i over the
// chosen base samples; y holds per sample A, B, AB_1..AB_k.
std::pair<double, double> Indices(const std::vector<std::vector<double>>& y, const std::vector<size_t>& pick, size_t i) {
  double mean = 0;
  // Mean and variance are pooled over the A and B outputs, 2n values in all; the AB outputs are
  // left out of both.
  for (size_t s : pick) mean += y[s][0] + y[s][1];
  const double n = static_cast<double>(pick.size());
  mean /= 2 * n;
  double var = 0, first = 0, total = 0;
  for (size_t s : pick) {
    const double a = y[s][0], b = y[s][1], ab = y[s][2 + i];
    var += (a - mean) * (a - mean) + (b - mean) * (b - mean);
    // Centred on the mean: the same estimate, far less noise when the
    // output's mean is large against its spread.
    first += (b - mean) * (ab - a);
    total += (a - ab) * (a - ab);
  }
  var /= 2 * n;
  // Written as a negation so that NaN lands here too: an empty pick makes the variance 0/0, and an
  // output that never varies makes it 0. Both indices are then NaN together.
  if (!(var > 0)) return {NAN, NAN};
  // When the output follows parameter i alone, ab equals b. The pairs (a, b) = (1,3), (1,1),
  // (3,3), (3,1) have mean 2 and variance 1; first sums to 4 and gives 4/4/1 = 1, total sums to 8
  // and gives 8/8/1 = 1.
  return {first / n / var, total / (2 * n) / var};
}

// p is a fraction from 0 to 1, not a percent. The vector is taken by value because it is filtered
// and sorted here. NaN has to go before the sort, whose ordering it would break.
double Percentile(std::vector<double> v, double p) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  // The position falls between two sorted values and is interpolated: for 10, 20, 30, 40 and p =
  // 0.025 it is 0.075, giving 10.75. `hi` is held at the last element for p = 1 or a single value.
  const double pos = p * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(pos));
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (pos - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

}  // namespace

namespace {

// Indices and their spread over independently scrambled replicates: the mean
// of the replicates' estimates, and Student's t interval of that mean.
void FromReplicates(const std::vector<std::vector<double>>& first, const std::vector<std::vector<double>>& total,
                    std::vector<SobolIndex>& out, size_t at) {
  const size_t k = first.size();
  // Skips the NaN of replicates without an estimate and reports how many were left. One estimate
  // alone gives a mean but a NaN half width, so both bounds become NaN.
  auto meanAndHalfWidth = [](const std::vector<double>& v, long& used) -> std::pair<double, double> {
    double mean = 0, n = 0;
    for (double x : v)
      if (!std::isnan(x)) mean += x, ++n;
    used = static_cast<long>(n);
    if (n == 0) return {NAN, NAN};
    mean /= n;
    if (n < 2) return {mean, NAN};
    double ss = 0;
    for (double x : v)
      if (!std::isnan(x)) ss += (x - mean) * (x - mean);
    const boost::math::students_t t(n - 1);
    // Upper-tail 0.025 quantile times the standard error of the mean, hence 95 % two-sided.
    // Estimates 0.4 and 0.6 have ss 0.02 and standard error 0.1; with one degree of freedom the
    // quantile is about 12.71 and the half width about 1.27.
    return {mean, boost::math::quantile(boost::math::complement(t, 0.025)) * std::sqrt(ss / (n - 1) / n)};
  };
  for (size_t i = 0; i < k; ++i) {
    SobolIndex& x = out[at + i];
    long used = 0;
    const auto [f, fh] = meanAndHalfWidth(first[i], used);
    const auto [t, th] = meanAndHalfWidth(total[i], used);
    x.first = f, x.firstLow = f - fh, x.firstHigh = f + fh;
    x.total = t, x.totalLow = t - th, x.totalHigh = t + th;
    // Both calls above set `used`; the counts agree because Indices gives NaN for both indices or
    // for neither.
    x.replicates = used;
    x.fromReplicates = true;
  }
}

}  // namespace

// Cuts the design into blocks of k+2 runs, keeps the blocks whose runs all succeeded, and
// estimates each output separately. With two or more recorded replicates the estimates are made
// per replicate and averaged; otherwise one estimate over all blocks gets its interval from a
// bootstrap.
std::vector<SobolIndex> SobolIndices(const Design& d, const Outputs& o, int resamples, uint64_t seed) {
  const size_t k = d.parameters.size();
  CheckMethod(d, Method::Sobol, "a Sobol' analysis");
  std::string why;
  if (!HasSaltelliLayout(d, why)) {
    const std::string name = d.file.empty() ? std::string("the design") : d.file;
    if (d.record.known) throw Exception(name + " is not a Saltelli design: " + why);
    throw Exception(name + " has no record of how it was made (" + RecordFileName(name) +
                    ") and is not a Saltelli design: " + why + ". Make one with design --method sobol --out FILE");
  }
  const size_t blocks = d.values.size() / (k + 2);
  // A design without a record counts as one replicate and so takes the bootstrap path.
  const long replicates = d.record.known ? d.record.replicates : 1;
  if (blocks % static_cast<size_t>(replicates) != 0)
    throw Exception("the design's " + std::to_string(blocks) + " base samples do not split into its " +
                    std::to_string(replicates) + " replicates");
  // A replicate's blocks lie next to each other: 8 blocks in 2 replicates make 4 each, so block 5
  // belongs to replicate 5 / 4 = 1.
  const size_t perReplicate = blocks / static_cast<size_t>(replicates);
  std::vector<SobolIndex> out;
  for (size_t j = 0; j < o.columns.size(); ++j) {
    // Outputs of the blocks whose runs all succeeded, and the replicate of each.
    std::vector<std::vector<double>> y;
    std::vector<size_t> replicateOf;
    for (size_t b = 0; b < blocks; ++b) {
      std::vector<double> row;
      for (size_t p = 0; p < k + 2; ++p) {
        const auto it = o.byRun.find(d.runs[b * (k + 2) + p]);
        // Leaves the row short, which drops the whole block below: the estimators need A, B and
        // all the AB runs of a sample together.
        if (it == o.byRun.end()) break;
        row.push_back(it->second[j]);
      }
      if (row.size() == k + 2) {
        y.push_back(std::move(row));
        replicateOf.push_back(b / perReplicate);
      }
    }
    if (replicates > 1) {
      std::vector<std::vector<size_t>> members(static_cast<size_t>(replicates));
      // Members are positions in y, not block numbers, since dropped blocks leave no gap in y.
      for (size_t s = 0; s < y.size(); ++s) members[replicateOf[s]].push_back(s);
      std::vector<std::vector<double>> first(k), total(k);
      for (const auto& pick : members)
        for (size_t i = 0; i < k; ++i) {
          const auto [f, t] = pick.empty() ? std::pair<double, double>{NAN, NAN} : Indices(y, pick, i);
          first[i].push_back(f);
          total[i].push_back(t);
        }
      // The rows are appended first and then filled in place by FromReplicates, which finds
      // parameter i at out[at + i].
      const size_t at = out.size();
      for (size_t i = 0; i < k; ++i) {
        out.push_back(SobolIndex{d.parameters[i], o.columns[j]});
        out.back().samples = static_cast<long>(y.size());
      }
      FromReplicates(first, total, out, at);
      continue;
    }
    std::vector<size_t> all(y.size());
    for (size_t s = 0; s < y.size(); ++s) all[s] = s;
    // Seeded afresh for each output, so a column's interval does not depend on which columns come
    // before it. The same seed, resample count and data repeat the same picks.
    std::mt19937_64 gen(seed);
    std::vector<std::vector<double>> bootFirst(k), bootTotal(k);
    std::vector<size_t> pick(y.size());
    for (int r = 0; r < resamples && !y.empty(); ++r) {
      // Draws as many blocks as there are, with replacement. One pick serves all the parameters of
      // a resample. The loop's test for an empty y also keeps this modulo from dividing by zero.
      for (size_t& s : pick) s = static_cast<size_t>(gen() % y.size());
      for (size_t i = 0; i < k; ++i) {
        const auto [f, t] = Indices(y, pick, i);
        bootFirst[i].push_back(f);
        bootTotal[i].push_back(t);
      }
    }
    for (size_t i = 0; i < k; ++i) {
      SobolIndex x{d.parameters[i], o.columns[j]};
      x.samples = static_cast<long>(y.size());
      if (y.empty()) {
        x.first = x.total = x.firstLow = x.firstHigh = x.totalLow = x.totalHigh = NAN;
      } else {
        std::tie(x.first, x.total) = Indices(y, all, i);
        // Resamples in which the output did not vary gave NaN and are left out by Percentile; with
        // no resamples at all the bounds are NaN while the estimates stand.
        x.firstLow = Percentile(bootFirst[i], 0.025);
        x.firstHigh = Percentile(bootFirst[i], 0.975);
        x.totalLow = Percentile(bootTotal[i], 0.025);
        x.totalHigh = Percentile(bootTotal[i], 0.975);
      }
      out.push_back(x);
    }
  }
  return out;
}

namespace {
std::string Num(double v) { return std::isnan(v) ? "NA" : NumberText(v); }
}  // namespace

std::string IndicesText(const std::vector<MorrisIndex>& v) {
  std::string s = "parameter,output,mu,mu_star,sigma,effects\n";
  for (const MorrisIndex& x : v)
    s += JoinCsv({x.parameter, x.output, Num(x.mu), Num(x.muStar), Num(x.sigma), std::to_string(x.effects)}) + "\n";
  return s;
}

std::string IndicesText(const std::vector<SobolIndex>& v) {
  // The estimators and the kind of interval are named on every row, so a table
  // read on its own still says how its numbers were made.
  std::string s =
      "parameter,output,first,first_low,first_high,total,total_low,total_high,samples,replicates,interval,"
      "first_estimator,total_estimator\n";
  for (const SobolIndex& x : v)
    s += JoinCsv({x.parameter, x.output, Num(x.first), Num(x.firstLow), Num(x.firstHigh), Num(x.total),
                  Num(x.totalLow), Num(x.totalHigh), std::to_string(x.samples), std::to_string(x.replicates),
                  x.fromReplicates ? "replicates" : "bootstrap", "saltelli2010_centred", "jansen1999"}) + "\n";
  return s;
}

std::vector<double> DefaultBandPercents() { return {2.5, 25, 75, 97.5}; }

namespace {

// NAME@TIME split at the last '@'; false when there is no time.
bool SplitAtTime(const std::string& column, std::string& name, double& time) {
  // The last '@' counts, so a@b@10 is the name a@b at time 10. A column that starts with its only
  // '@' has no name and is refused.
  const size_t at = column.rfind('@');
  if (at == std::string::npos || at == 0) return false;
  name = column.substr(0, at);
  return ParseNumber(column.substr(at + 1), time);
}

}  // namespace

Bands PredictionBands(const std::vector<std::string>& columns, const std::vector<std::vector<double>>& rows,
                      std::vector<double> percents, long failed) {
  // The negated test refuses NaN as well as 0 and 100.
  for (double p : percents)
    if (!(p > 0 && p < 100)) throw Exception("a quantile must lie between 0 and 100 %, not " + NumberText(p));
  // unique removes only neighbours, so the sort must come first: 50, 5, 50 becomes 5, 50.
  // BandsFigure also needs the ascending order to pair lower with upper quantiles.
  std::sort(percents.begin(), percents.end());
  percents.erase(std::unique(percents.begin(), percents.end()), percents.end());
  Bands b;
  b.percents = percents;
  b.runs = static_cast<long>(rows.size());
  b.failed = failed;
  // Per column name: (time, index of the summary column), kept in first-seen order.
  std::vector<std::string> names;
  std::map<std::string, std::vector<std::pair<double, size_t>>> at;
  for (size_t c = 0; c < columns.size(); ++c) {
    std::string name;
    double t;
    if (!SplitAtTime(columns[c], name, t)) continue;
    auto [it, fresh] = at.try_emplace(name);
    if (fresh) names.push_back(name);
    it->second.emplace_back(t, c);
  }
  if (names.empty()) throw Exception("no output column has a time (NAME@TIME, recorded by batch --at)");
  for (const std::string& name : names) {
    auto& cols = at[name];
    // Columns may stand in any time order in the summary. Those with equal times keep their file
    // order, and each stays a point of its own.
    std::stable_sort(cols.begin(), cols.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    Band band;
    band.column = name;
    band.q.resize(percents.size());
    std::vector<double> v;
    for (const auto& [t, c] : cols) {
      v.clear();
      // A row too short to have this column adds nothing to it, though it still counts in b.runs.
      for (const auto& row : rows)
        if (c < row.size()) v.push_back(row[c]);
      band.times.push_back(t);
      band.median.push_back(Percentile(v, 0.5));
      for (size_t q = 0; q < percents.size(); ++q) band.q[q].push_back(Percentile(v, percents[q] / 100));
    }
    b.bands.push_back(std::move(band));
  }
  return b;
}

// Unlike ReadOutputs, does not average the replicates of a run, so their spread stays in the
// bands; it also takes the parameter values as they stand, having no design to compare with.
Bands PredictionBands(const std::string& summaryFile, std::vector<double> percents) {
  CsvReader in(summaryFile);
  std::vector<std::string> f;
  if (!in.Next(f) || f.empty() || f[0] != "run") throw Exception(summaryFile + ", line 1: expected the header run,...");
  const std::vector<std::string> header = f;
  const size_t statusAt = std::find(header.begin(), header.end(), "status") - header.begin();
  const size_t first = statusAt + 2;  // after status and message
  if (first > header.size()) throw Exception(summaryFile + ", line 1: no status and message columns");
  const std::vector<std::string> columns(header.begin() + static_cast<long>(first), header.end());
  std::vector<std::vector<double>> rows;
  long failed = 0;
  while (in.Next(f)) {
    if (f.size() != header.size())
      throw Exception(in.Where() + "expected " + std::to_string(header.size()) + " fields, found " + std::to_string(f.size()));
    if (f[statusAt] != "ok") {
      ++failed;
      continue;
    }
    std::vector<double> v(columns.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (!ParseNumber(f[first + i], v[i]))
        throw Exception(in.Where() + columns[i] + ": '" + f[first + i].substr(0, 40) + "' is not a finite number");
    rows.push_back(std::move(v));
  }
  // The other overload knows no file, so its messages get the name here; the errors of the reading
  // above already carry it.
  try {
    return PredictionBands(columns, rows, std::move(percents), failed);
  } catch (const Exception& e) {
    throw Exception(summaryFile + ": " + e.what());
  }
}

std::string BandsText(const Bands& b) {
  std::vector<std::string> header{"column", "time", "runs", "median"};
  for (double p : b.percents) header.push_back("q" + NumberText(p));
  std::string s = JoinCsv(header) + "\n";
  for (const Band& band : b.bands)
    for (size_t t = 0; t < band.times.size(); ++t) {
      std::vector<std::string> row{band.column, NumberText(band.times[t]), std::to_string(b.runs), Num(band.median[t])};
      for (const auto& q : band.q) row.push_back(Num(q[t]));
      s += JoinCsv(row) + "\n";
    }
  return s;
}

PlotFigure BandsFigure(const Bands& b, std::vector<size_t> columns, size_t most) {
  if (columns.empty())
    for (size_t c = 0; c < b.bands.size() && c < most; ++c) columns.push_back(c);
  std::string percents;
  for (double q : b.percents) percents += (percents.empty() ? "" : ", ") + NumberText(q);
  PlotFigure p;
  p.title = "Median and " + percents + " % quantiles of " + std::to_string(b.runs) + " runs";
  p.xLabel = "time";
  // A single band lends its name to the axis; several share the neutral label and are told apart
  // by the names of their median lines.
  p.yLabel = columns.size() == 1 && columns[0] < b.bands.size() ? b.bands[columns[0]].column : "value";
  const size_t nq = b.percents.size();
  int colour = 0;
  for (size_t c : columns) {
    if (c >= b.bands.size()) continue;
    const Band& band = b.bands[c];
    // Pairs quantiles from the outside in: 2.5, 25, 75, 97.5 give 2.5 to 97.5 and then 25 to 75.
    // With an odd count the middle one is left for the line below.
    for (size_t j = 0; j < nq / 2; ++j) {
      PlotSeries s;
      s.style = PlotSeries::Style::Band;
      s.name = columns.size() == 1 ? NumberText(b.percents[j]) + " to " + NumberText(b.percents[nq - 1 - j]) + " %"
                                   : std::string();
      s.x = band.times;
      s.low = band.q[j];
      s.high = band.q[nq - 1 - j];
      s.colour = colour;
      // Opacity grows inwards, 40 for the outermost pair, then 90, then 140.
      s.opacity = static_cast<int>(40 + 50 * j);
      p.series.push_back(std::move(s));
    }
    if (nq % 2 == 1) {
      PlotSeries s;
      s.style = PlotSeries::Style::Line;
      s.x = band.times;
      s.y = band.q[nq / 2];
      s.colour = colour;
      p.series.push_back(std::move(s));
    }
    PlotSeries m;
    m.style = PlotSeries::Style::Line;
    m.name = columns.size() == 1 ? "median" : band.column;
    m.x = band.times;
    m.y = band.median;
    m.colour = colour;
    p.series.push_back(std::move(m));
    // Advances only for bands that are drawn, since an index out of range is skipped earlier; a
    // column's bands and lines share one colour.
    ++colour;
  }
  return p;
}

}  // namespace nuv::exp
