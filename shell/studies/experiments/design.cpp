/*
 * Builds a table of runs from parameter ranges and carries it to and from a CSV file. MakeDesign
 * refuses an oversized design before any row exists, then lets one generator append rows to
 * Design::values. The generators work in positions from 0 to 1 and leave the conversion to
 * parameter values to OnScale. Run ids are added afterwards in row order, so runs and values stay
 * parallel, which DesignText relies on.
 */
#include "design.h"

#include <algorithm>
#include <boost/random/sobol.hpp>
#include <cmath>
#include <numeric>
#include <random>

#include "csv.h"
#include "stypes.h"

namespace nuv::exp {

namespace {

// Uniform numbers in [0, 1) and whole numbers in [0, n) from the 64-bit
// Mersenne twister, computed here so the design is the same on every platform.
struct Uniform {
  std::mt19937_64 gen;
  explicit Uniform(uint64_t seed) : gen(seed) {}
  // The shift keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1
  // - 2^-53 and never 1.
  double operator()() { return static_cast<double>(gen() >> 11) * 0x1.0p-53; }
  size_t Below(size_t n) {
    // Draws at or above the limit, a multiple of n, are repeated, else low remainders would come
    // up more often. With n = 10 the limit ends in 610 and UINT64_MAX in 615, so six values are
    // refused. n must not be 0.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    do x = gen();
    while (x >= limit);
    return static_cast<size_t>(x % n);
  }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Below(i)]);
  }
};

constexpr long kMaxRuns = 10'000'000;

std::vector<double> OnScale(const std::vector<Range>& ranges, const std::vector<double>& u) {
  std::vector<double> v(u.size());
  for (size_t i = 0; i < u.size(); ++i) v[i] = ranges[i].At(u[i]);
  return v;
}

void Grid(Design& d, const std::vector<Range>& r, long n) {
  const size_t k = r.size();
  std::vector<long> level(k, 0);
  for (;;) {
    std::vector<double> u(k);
    // A single level sits in the middle of the range, which also avoids dividing by n - 1 = 0.
    // With n = 3 the levels are 0, 0.5 and 1.
    for (size_t i = 0; i < k; ++i) u[i] = n == 1 ? 0.5 : static_cast<double>(level[i]) / static_cast<double>(n - 1);
    d.values.push_back(OnScale(r, u));
    // The last parameter changes fastest.
    size_t i = k;
    while (i > 0 && ++level[i - 1] == n) level[--i] = 0;
    // The carry ran past the first parameter: with k = 2 and n = 3 that follows level {2, 2}, the
    // ninth and last row.
    if (i == 0) break;
  }
}

void Lhs(Design& d, const std::vector<Range>& r, long n, Uniform& rnd) {
  const size_t k = r.size();
  // One shuffled list of the n strata per parameter; sample j takes entry j of each, so a
  // parameter visits every stratum once. With n = 4, stratum 2 and a draw of 0.5 give u = 2.5 / 4
  // = 0.625.
  std::vector<std::vector<size_t>> strata(k);
  for (auto& s : strata) {
    s.resize(static_cast<size_t>(n));
    std::iota(s.begin(), s.end(), size_t{0});
    rnd.Shuffle(s);
  }
  for (long j = 0; j < n; ++j) {
    std::vector<double> u(k);
    for (size_t i = 0; i < k; ++i) u[i] = (static_cast<double>(strata[i][j]) + rnd()) / static_cast<double>(n);
    d.values.push_back(OnScale(r, u));
  }
}

void Saltelli(Design& d, const std::vector<Range>& r, long n, uint64_t seed) {
  const size_t k = r.size();
  // A point has 2k coordinates, handed out one per call: the first k make a, the next k make b.
  // One call more or less per round would shift all later points.
  boost::random::sobol qrng(2 * k);
  // The seed chooses where in the sequence the design starts; the first point
  // (all zeros) is never used.
  qrng.seed(seed % (uint64_t{1} << 40) + 1);
  const double scale = 0x1.0p-64;
  for (long j = 0; j < n; ++j) {
    std::vector<double> a(k), b(k);
    for (size_t i = 0; i < k; ++i) a[i] = static_cast<double>(qrng()) * scale;
    for (size_t i = 0; i < k; ++i) b[i] = static_cast<double>(qrng()) * scale;
    d.values.push_back(OnScale(r, a));
    d.values.push_back(OnScale(r, b));
    for (size_t i = 0; i < k; ++i) {
      std::vector<double> ab = a;
      ab[i] = b[i];
      d.values.push_back(OnScale(r, ab));
    }
  }
}

void Morris(Design& d, const std::vector<Range>& r, long n, Uniform& rnd) {
  const size_t k = r.size();
  for (long t = 0; t < n; ++t) {
    // Each parameter starts on one of the levels 0, 1/3 (going up) or 2/3, 1
    // (going down) and moves once, in a random order.
    std::vector<double> u(k), to(k);
    for (size_t i = 0; i < k; ++i) {
      // low is 0 or 1/3, so low + 2/3 stays within the range. With low = 1/3 and going down, u
      // starts at 1 and moves to 1/3.
      const double low = rnd.Below(2) / 3.0;
      const bool up = rnd.Below(2) == 0;
      u[i] = up ? low : low + kMorrisDelta;
      to[i] = up ? low + kMorrisDelta : low;
    }
    std::vector<size_t> order(k);
    std::iota(order.begin(), order.end(), size_t{0});
    rnd.Shuffle(order);
    d.values.push_back(OnScale(r, u));
    for (size_t i : order) {
      // Earlier moves stay in u, so neighbouring rows of a trajectory differ in one parameter
      // only.
      u[i] = to[i];
      d.values.push_back(OnScale(r, u));
    }
  }
}

}  // namespace

bool ParseMethod(const std::string& text, Method& m) {
  if (text == "grid") m = Method::Grid;
  else if (text == "lhs") m = Method::Lhs;
  else if (text == "sobol") m = Method::Sobol;
  else if (text == "morris") m = Method::Morris;
  else return false;
  return true;
}

Design MakeDesign(Method m, const std::vector<Range>& ranges, long n, uint64_t seed) {
  if (n < 1) throw Exception("--n must be at least 1");
  const double k = static_cast<double>(ranges.size());
  // Reckoned in double because n^k can exceed a long. 10 levels of 7 parameters give exactly the
  // limit and pass; an eighth parameter is refused.
  const double size = m == Method::Grid ? std::pow(static_cast<double>(n), k)
                      : m == Method::Sobol ? static_cast<double>(n) * (k + 2)
                      : m == Method::Morris ? static_cast<double>(n) * (k + 1)
                                            : static_cast<double>(n);
  if (size > kMaxRuns)
    throw Exception("the design would have " + NumberText(size) + " runs, more than " + std::to_string(kMaxRuns));
  Design d;
  for (const Range& r : ranges) d.parameters.push_back(r.parameter);
  // Lhs and morris draw from this; sobol takes the seed itself and grid needs none.
  Uniform rnd(seed);
  switch (m) {
    case Method::Grid: Grid(d, ranges, n); break;
    case Method::Lhs: Lhs(d, ranges, n, rnd); break;
    case Method::Sobol: Saltelli(d, ranges, n, seed); break;
    case Method::Morris: Morris(d, ranges, n, rnd); break;
  }
  for (size_t i = 0; i < d.values.size(); ++i) {
    for (size_t j = 0; j < ranges.size(); ++j)
      if (!std::isfinite(d.values[i][j]))
        throw Exception("the design's value of " + ranges[j].parameter + " in run " + std::to_string(i + 1) +
                        " is no finite number: narrow its range");
    d.runs.push_back(static_cast<long>(i) + 1);
  }
  return d;
}

std::string DesignText(const Design& d) {
  std::vector<std::string> header{"run"};
  header.insert(header.end(), d.parameters.begin(), d.parameters.end());
  std::string text = JoinCsv(header) + "\n";
  for (size_t i = 0; i < d.values.size(); ++i) {
    text += std::to_string(d.runs[i]);
    for (double v : d.values[i]) text += "," + NumberText(v);
    text += "\n";
  }
  return text;
}

void WriteDesign(const std::string& fileName, const Design& d) { WriteFileAtomically(fileName, DesignText(d)); }

Design ReadDesign(const std::string& fileName) {
  CsvReader in(fileName);
  Design d;
  std::vector<std::string> f;
  if (!in.Next(f) || f.size() < 2 || f[0] != "run")
    throw Exception(fileName + ", line 1: expected the header run,<parameter>,...");
  d.parameters.assign(f.begin() + 1, f.end());
  while (in.Next(f)) {
    if (f.size() != d.parameters.size() + 1)
      throw Exception(in.Where() + "expected " + std::to_string(d.parameters.size() + 1) + " fields, found " +
                      std::to_string(f.size()));
    char* end = nullptr;
    const long run = std::strtol(f[0].c_str(), &end, 10);
    if (f[0].empty() || *end != '\0' || run < 1)
      throw Exception(in.Where() + "run '" + f[0].substr(0, 40) + "' is not a whole number of 1 or more");
    // Strictly rising ids rule out duplicates, while gaps pass: 1, 3, 7 is accepted.
    if (!d.runs.empty() && run <= d.runs.back())
      throw Exception(in.Where() + "run " + f[0] + " does not follow run " + std::to_string(d.runs.back()));
    std::vector<double> row(d.parameters.size());
    for (size_t i = 0; i < row.size(); ++i)
      if (!ParseNumber(f[i + 1], row[i]))
        throw Exception(in.Where() + d.parameters[i] + ": '" + f[i + 1].substr(0, 40) + "' is not a finite number");
    d.runs.push_back(run);
    d.values.push_back(std::move(row));
  }
  return d;
}

}  // namespace nuv::exp
