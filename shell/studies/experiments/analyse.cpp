#include "analyse.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "csv.h"
#include "stypes.h"

namespace nuv::exp {

Outputs ReadOutputs(const std::string& summaryFile, const Design& d) {
  CsvReader in(summaryFile);
  std::vector<std::string> f;
  if (!in.Next(f) || f.empty() || f[0] != "run") throw Exception(summaryFile + ", line 1: expected the header run,...");
  const std::vector<std::string> header = f;
  const size_t k = d.parameters.size();
  for (size_t i = 0; i < k; ++i)
    if (i + 1 >= header.size() || header[i + 1] != d.parameters[i])
      throw Exception(summaryFile + ": its parameters are not those of the design");
  const size_t statusAt = std::find(header.begin(), header.end(), "status") - header.begin();
  const size_t first = statusAt + 2;  // after status and message
  if (first > header.size()) throw Exception(summaryFile + ", line 1: no status and message columns");
  Outputs o;
  o.columns.assign(header.begin() + static_cast<long>(first), header.end());
  std::map<long, long> count;
  while (in.Next(f)) {
    if (!in.LineEnded())
      throw Exception(in.Where() + "the row has no line end: the summary was cut short (a batch stopped while "
                                   "writing it, or a full disk); make it whole with batch --resume or gather");
    if (f.size() != header.size())
      throw Exception(in.Where() + "expected " + std::to_string(header.size()) + " fields, found " + std::to_string(f.size()));
    if (f[statusAt] != "ok") continue;
    char* end = nullptr;
    const long run = std::strtol(f[0].c_str(), &end, 10);
    if (*end != '\0') throw Exception(in.Where() + "run '" + f[0].substr(0, 40) + "' is not a whole number");
    std::vector<double> v(o.columns.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (!ParseNumber(f[first + i], v[i]))
        throw Exception(in.Where() + o.columns[i] + ": '" + f[first + i].substr(0, 40) + "' is not a finite number");
    auto [it, fresh] = o.byRun.emplace(run, std::vector<double>(v.size(), 0.0));
    const long n = ++count[run];
    for (size_t i = 0; i < v.size(); ++i) it->second[i] += (v[i] - it->second[i]) / static_cast<double>(n);
  }
  return o;
}

std::vector<MorrisIndex> MorrisIndices(const Design& d, const Outputs& o) {
  const size_t k = d.parameters.size();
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
      size_t moved = k;
      for (size_t i = 0; i < k; ++i)
        if (a[i] != b[i]) {
          if (moved != k) throw Exception("the design is not one of Morris trajectories: run " + std::to_string(d.runs[t + step + 1]) + " moves two parameters");
          moved = i;
        }
      if (moved == k) throw Exception("the design is not one of Morris trajectories: run " + std::to_string(d.runs[t + step + 1]) + " moves no parameter");
      const auto ya = o.byRun.find(d.runs[t + step]);
      const auto yb = o.byRun.find(d.runs[t + step + 1]);
      if (ya == o.byRun.end() || yb == o.byRun.end()) continue;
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
        for (double v : e) x.mu += v, x.muStar += std::fabs(v);
        x.mu /= static_cast<double>(e.size());
        x.muStar /= static_cast<double>(e.size());
        double ss = 0;
        for (double v : e) ss += (v - x.mu) * (v - x.mu);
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
  if (!(var > 0)) return {NAN, NAN};
  return {first / n / var, total / (2 * n) / var};
}

double Percentile(std::vector<double> v, double p) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double pos = p * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(pos));
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (pos - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

}  // namespace

std::vector<SobolIndex> SobolIndices(const Design& d, const Outputs& o, int resamples, uint64_t seed) {
  const size_t k = d.parameters.size();
  if (d.values.size() % (k + 2) != 0)
    throw Exception("the design is not a Saltelli design: " + std::to_string(d.values.size()) +
                    " runs are not a multiple of " + std::to_string(k + 2));
  const size_t blocks = d.values.size() / (k + 2);
  std::vector<SobolIndex> out;
  for (size_t j = 0; j < o.columns.size(); ++j) {
    // Outputs of the blocks whose runs all succeeded.
    std::vector<std::vector<double>> y;
    for (size_t b = 0; b < blocks; ++b) {
      std::vector<double> row;
      for (size_t p = 0; p < k + 2; ++p) {
        const auto it = o.byRun.find(d.runs[b * (k + 2) + p]);
        if (it == o.byRun.end()) break;
        row.push_back(it->second[j]);
      }
      if (row.size() == k + 2) y.push_back(std::move(row));
    }
    std::vector<size_t> all(y.size());
    for (size_t s = 0; s < y.size(); ++s) all[s] = s;
    std::mt19937_64 gen(seed);
    std::vector<std::vector<double>> bootFirst(k), bootTotal(k);
    std::vector<size_t> pick(y.size());
    for (int r = 0; r < resamples && !y.empty(); ++r) {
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
  std::string s = "parameter,output,first,first_low,first_high,total,total_low,total_high,samples\n";
  for (const SobolIndex& x : v)
    s += JoinCsv({x.parameter, x.output, Num(x.first), Num(x.firstLow), Num(x.firstHigh), Num(x.total),
                  Num(x.totalLow), Num(x.totalHigh), std::to_string(x.samples)}) + "\n";
  return s;
}

}  // namespace nuv::exp
