// Experimental designs over parameter ranges: a full grid, a Latin hypercube,
// the Saltelli scheme on a scrambled Sobol' sequence, and Morris trajectories.
// Every design is a table of runs, one value per parameter, reproducible from
// its seed. What made it (method, size, seed, replicates) is recorded in a
// small companion file beside the table, DESIGN.csv.meta, so the table itself
// stays a plain CSV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ranges.h"

namespace nuv::exp {

enum class Method { Grid, Lhs, Sobol, Morris };

// "grid", "lhs", "sobol" or "morris"; false for any other text.
bool ParseMethod(const std::string& text, Method& m);

const char* MethodName(Method m);

// What made a design.
struct DesignRecord {
  bool known = false;  // false: no record (made by hand or by an older version)
  Method method = Method::Lhs;
  long n = 0;           // the size asked for (levels, samples or trajectories)
  uint64_t seed = 0;
  long replicates = 1;  // sobol: independently scrambled copies, one after the other
};

struct Design {
  std::vector<std::string> parameters;     // as named in the ranges file
  std::vector<long> runs;                  // run ids, 1-based
  std::vector<std::vector<double>> values;  // one row per run, one value per parameter
  DesignRecord record;
  std::string file;     // the file it was read from, for messages
  std::string warning;  // a record that was found but does not apply, said why
};

// grid: n levels per parameter (n^k runs); lhs: n stratified samples; sobol: n
// base samples in blocks of k+2 runs (A, B, then A with parameter i from B),
// A and B from one Owen-scrambled Sobol' sequence in 2k dimensions, and
// `replicates` such designs with independent scrambles one after the other;
// morris: n trajectories of k+1 points, four levels, each step moving one
// parameter by 2/3 of its range. Exception when n or the size is out of bounds.
Design MakeDesign(Method m, const std::vector<Range>& ranges, long n, uint64_t seed, long replicates = 1);

// Unit-cube points 0..n-1 of the Sobol' sequence in `dims` dimensions, each
// coordinate Owen-scrambled (nested uniform scrambling by a hash of the seed
// and the dimension, and random digits below the sequence's 32): for n a power
// of two every coordinate has one point in each of the n intervals [j/n, (j+1)/n).
std::vector<std::vector<double>> ScrambledSobol(size_t dims, long n, uint64_t seed);

// True when the design has the Saltelli layout: blocks of k+2 runs whose run
// 2+i equals the first but for parameter i, which is the second run's. `why`
// names the first run that breaks it.
bool HasSaltelliLayout(const Design& d, std::string& why);

// The companion file holding a design's record.
std::string RecordFileName(const std::string& designFile);

// The Morris step on the unit scale.
inline constexpr double kMorrisDelta = 2.0 / 3.0;

std::string DesignText(const Design& d);
// Writes the table and, when the design has one, its record (a CSV of
// key,value lines: method, n, seed, replicates, runs and a digest of the table).
void WriteDesign(const std::string& fileName, const Design& d);
// Reads a design file (header "run,<parameter>,...") and its record when there
// is one; a record whose digest does not match the table (the table changed
// after it was made) is ignored and said so in `warning`. Exception naming
// file and line.
Design ReadDesign(const std::string& fileName);

}  // namespace nuv::exp
