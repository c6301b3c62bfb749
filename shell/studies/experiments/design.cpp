#include "design.h"

#include <algorithm>
#include <boost/random/sobol.hpp>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

#include "csv.h"
#include "stypes.h"

namespace nuv::exp {

namespace {

// Uniform numbers in [0, 1) and whole numbers in [0, n) from the 64-bit
// Mersenne twister, computed here so the design is the same on every platform.
struct Uniform {
  std::mt19937_64 gen;
  explicit Uniform(uint64_t seed) : gen(seed) {}
  double operator()() { return static_cast<double>(gen() >> 11) * 0x1.0p-53; }
  size_t Below(size_t n) {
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
    for (size_t i = 0; i < k; ++i) u[i] = n == 1 ? 0.5 : static_cast<double>(level[i]) / static_cast<double>(n - 1);
    d.values.push_back(OnScale(r, u));
    // The last parameter changes fastest.
    size_t i = k;
    while (i > 0 && ++level[i - 1] == n) level[--i] = 0;
    if (i == 0) break;
  }
}

void Lhs(Design& d, const std::vector<Range>& r, long n, Uniform& rnd) {
  const size_t k = r.size();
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

// The 64-bit finaliser of splitmix64: spreads any change of x over all bits.
uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15u;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

uint32_t ReverseBits(uint32_t x) {
  x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  x = ((x >> 4) & 0x0f0f0f0fu) | ((x & 0x0f0f0f0fu) << 4);
  x = ((x >> 8) & 0x00ff00ffu) | ((x & 0x00ff00ffu) << 8);
  return (x >> 16) | (x << 16);
}

// A seeded permutation of 32-bit words in which every bit is changed only by
// the bits below it (adding, multiplying by an odd number, and adding a
// multiple of an even number all have this property): Burley's form of the
// Laine-Karras hash.
uint32_t LowerBitsHash(uint32_t x, uint32_t seed) {
  x ^= x * 0x3d20adeau;
  x += seed;
  x *= (seed >> 16) | 1u;
  x ^= x * 0x05526c56u;
  x ^= x * 0x53a22864u;
  return x;
}

// Nested uniform (Owen) scrambling of a 32-digit binary fraction: each digit is
// flipped by a function of the digits before it, so points in one dyadic
// interval stay together in one (other) interval of the same size.
uint32_t OwenScramble(uint32_t x, uint32_t seed) { return ReverseBits(LowerBitsHash(ReverseBits(x), seed)); }

void Saltelli(Design& d, const std::vector<Range>& r, long n, uint64_t seed, long replicates) {
  const size_t k = r.size();
  for (long rep = 0; rep < replicates; ++rep) {
    const std::vector<std::vector<double>> points = ScrambledSobol(2 * k, n, Mix(seed ^ Mix(static_cast<uint64_t>(rep))));
    for (const std::vector<double>& p : points) {
      const std::vector<double> a(p.begin(), p.begin() + static_cast<long>(k));
      const std::vector<double> b(p.begin() + static_cast<long>(k), p.end());
      d.values.push_back(OnScale(r, a));
      d.values.push_back(OnScale(r, b));
      for (size_t i = 0; i < k; ++i) {
        std::vector<double> ab = a;
        ab[i] = b[i];
        d.values.push_back(OnScale(r, ab));
      }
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
      u[i] = to[i];
      d.values.push_back(OnScale(r, u));
    }
  }
}

}  // namespace

std::vector<std::vector<double>> ScrambledSobol(size_t dims, long n, uint64_t seed) {
  std::vector<uint64_t> dimSeed(dims);
  for (size_t i = 0; i < dims; ++i) dimSeed[i] = Mix(seed + Mix(i + 1));
  // The sequence's own first point is the origin, which the generator skips.
  boost::random::sobol_engine<uint32_t, 32> qrng(dims);
  std::vector<std::vector<double>> points;
  points.reserve(static_cast<size_t>(n));
  std::vector<uint32_t> x(dims, 0);
  for (long j = 0; j < n; ++j) {
    if (j > 0)
      for (uint32_t& v : x) v = qrng();
    std::vector<double> u(dims);
    for (size_t i = 0; i < dims; ++i) {
      const uint32_t s = OwenScramble(x[i], static_cast<uint32_t>(dimSeed[i]));
      // Random digits below the sequence's 32 fill the double: 52 bits, exact.
      const uint64_t low = Mix(dimSeed[i] ^ s) >> 44;
      u[i] = static_cast<double>((uint64_t{s} << 20) | low) * 0x1.0p-52;
    }
    points.push_back(std::move(u));
  }
  return points;
}

bool HasSaltelliLayout(const Design& d, std::string& why) {
  const size_t k = d.parameters.size();
  if (d.values.size() % (k + 2) != 0 || d.values.empty()) {
    why = std::to_string(d.values.size()) + " runs are not a multiple of " + std::to_string(k + 2);
    return false;
  }
  for (size_t b = 0; b < d.values.size(); b += k + 2) {
    const std::vector<double>& a = d.values[b];
    const std::vector<double>& bb = d.values[b + 1];
    for (size_t i = 0; i < k; ++i)
      for (size_t j = 0; j < k; ++j)
        if (d.values[b + 2 + i][j] != (j == i ? bb[j] : a[j])) {
          why = "run " + std::to_string(d.runs[b + 2 + i]) + " is not run " + std::to_string(d.runs[b]) + " with " +
                d.parameters[i] + " from run " + std::to_string(d.runs[b + 1]);
          return false;
        }
  }
  return true;
}

const char* MethodName(Method m) {
  switch (m) {
    case Method::Grid: return "grid";
    case Method::Lhs: return "lhs";
    case Method::Sobol: return "sobol";
    case Method::Morris: return "morris";
  }
  return "?";
}

bool ParseMethod(const std::string& text, Method& m) {
  if (text == "grid") m = Method::Grid;
  else if (text == "lhs") m = Method::Lhs;
  else if (text == "sobol") m = Method::Sobol;
  else if (text == "morris") m = Method::Morris;
  else return false;
  return true;
}

Design MakeDesign(Method m, const std::vector<Range>& ranges, long n, uint64_t seed, long replicates) {
  if (n < 1) throw Exception("--n must be at least 1");
  if (replicates < 1) throw Exception("--replicates must be at least 1");
  if (replicates > 1 && m != Method::Sobol) throw Exception("--replicates belongs to --method sobol");
  const double k = static_cast<double>(ranges.size());
  const double size = m == Method::Grid ? std::pow(static_cast<double>(n), k)
                      : m == Method::Sobol ? static_cast<double>(n) * (k + 2) * static_cast<double>(replicates)
                      : m == Method::Morris ? static_cast<double>(n) * (k + 1)
                                            : static_cast<double>(n);
  if (size > kMaxRuns)
    throw Exception("the design would have " + NumberText(size) + " runs, more than " + std::to_string(kMaxRuns));
  Design d;
  for (const Range& r : ranges) d.parameters.push_back(r.parameter);
  Uniform rnd(seed);
  switch (m) {
    case Method::Grid: Grid(d, ranges, n); break;
    case Method::Lhs: Lhs(d, ranges, n, rnd); break;
    case Method::Sobol: Saltelli(d, ranges, n, seed, replicates); break;
    case Method::Morris: Morris(d, ranges, n, rnd); break;
  }
  for (size_t i = 0; i < d.values.size(); ++i) {
    for (size_t j = 0; j < ranges.size(); ++j)
      if (!std::isfinite(d.values[i][j]))
        throw Exception("the design's value of " + ranges[j].parameter + " in run " + std::to_string(i + 1) +
                        " is no finite number: narrow its range");
    d.runs.push_back(static_cast<long>(i) + 1);
  }
  d.record = DesignRecord{true, m, n, m == Method::Grid ? 0 : seed, replicates};
  return d;
}

std::string RecordFileName(const std::string& designFile) { return designFile + ".meta"; }

namespace {

// FNV-1a over the table's text: tells a record from one of another table.
std::string Digest(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3u;
  char buf[32];
  std::snprintf(buf, sizeof buf, "fnv1a64:%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string RecordText(const Design& d, const std::string& table) {
  const DesignRecord& r = d.record;
  std::string s = "key,value\n";
  s += std::string("method,") + MethodName(r.method) + "\n";
  s += "n," + std::to_string(r.n) + "\n";
  if (r.method != Method::Grid) s += "seed," + std::to_string(r.seed) + "\n";
  s += "replicates," + std::to_string(r.replicates) + "\n";
  s += "runs," + std::to_string(d.values.size()) + "\n";
  s += "digest," + Digest(table) + "\n";
  return s;
}

// The record beside `fileName`, if any, checked against the table's text.
void ReadRecord(const std::string& fileName, const std::string& table, Design& d) {
  const std::string meta = RecordFileName(fileName);
  if (!std::ifstream(meta)) return;
  CsvReader in(meta);
  std::vector<std::string> f;
  if (!in.Next(f) || f != std::vector<std::string>{"key", "value"})
    throw Exception(meta + ", line 1: expected the header key,value");
  DesignRecord r;
  r.known = true;
  std::string digest;
  bool haveMethod = false;
  auto whole = [&](const std::string& text, long long& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < 0)
      throw Exception(in.Where() + f[0] + " '" + text.substr(0, 40) + "' is not a whole number of 0 or more");
  };
  while (in.Next(f)) {
    if (f.size() != 2) throw Exception(in.Where() + "expected key,value");
    long long v = 0;
    if (f[0] == "method") {
      if (!ParseMethod(f[1], r.method)) throw Exception(in.Where() + "method '" + f[1].substr(0, 40) + "' is none of grid, lhs, sobol, morris");
      haveMethod = true;
    } else if (f[0] == "n") {
      whole(f[1], v);
      r.n = static_cast<long>(v);
    } else if (f[0] == "seed") {
      whole(f[1], v);
      r.seed = static_cast<uint64_t>(v);
    } else if (f[0] == "replicates") {
      whole(f[1], v);
      if (v < 1) throw Exception(in.Where() + "replicates must be at least 1");
      r.replicates = static_cast<long>(v);
    } else if (f[0] == "digest") {
      digest = f[1];
    }  // other keys are for later versions
  }
  if (!haveMethod) throw Exception(meta + ": no method");
  if (digest != Digest(table)) {
    d.warning = meta + " records another table than " + fileName + " (changed after it was made): its record is ignored";
    return;
  }
  d.record = r;
}

}  // namespace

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

void WriteDesign(const std::string& fileName, const Design& d) {
  const std::string table = DesignText(d);
  WriteFileAtomically(fileName, table);
  if (d.record.known) WriteFileAtomically(RecordFileName(fileName), RecordText(d, table));
}

Design ReadDesign(const std::string& fileName) {
  CsvReader in(fileName);
  Design d;
  d.file = fileName;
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
    if (!d.runs.empty() && run <= d.runs.back())
      throw Exception(in.Where() + "run " + f[0] + " does not follow run " + std::to_string(d.runs.back()));
    std::vector<double> row(d.parameters.size());
    for (size_t i = 0; i < row.size(); ++i)
      if (!ParseNumber(f[i + 1], row[i]))
        throw Exception(in.Where() + d.parameters[i] + ": '" + f[i + 1].substr(0, 40) + "' is not a finite number");
    d.runs.push_back(run);
    d.values.push_back(std::move(row));
  }
  std::ifstream whole(fileName, std::ios::binary);
  std::stringstream table;
  table << whole.rdbuf();
  ReadRecord(fileName, table.str(), d);
  return d;
}

}  // namespace nuv::exp
