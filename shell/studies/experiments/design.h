// Experimental designs over parameter ranges: a full grid, a Latin hypercube,
// the Saltelli scheme on a Sobol' sequence, and Morris trajectories. Every design
// is a table of runs, one value per parameter, reproducible from its seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ranges.h"

namespace nuv::exp {

enum class Method { Grid, Lhs, Sobol, Morris };

// "grid", "lhs", "sobol" or "morris"; false for any other text.
bool ParseMethod(const std::string& text, Method& m);

struct Design {
  std::vector<std::string> parameters;     // as named in the ranges file
  std::vector<long> runs;                  // run ids, 1-based
  std::vector<std::vector<double>> values;  // one row per run, one value per parameter
};

// grid: n levels per parameter (n^k runs); lhs: n stratified samples; sobol: n
// base samples in blocks of k+2 runs (A, B, then A with parameter i from B);
// morris: n trajectories of k+1 points, four levels, each step moving one
// parameter by 2/3 of its range. Exception when n or the size is out of bounds.
Design MakeDesign(Method m, const std::vector<Range>& ranges, long n, uint64_t seed);

// The Morris step on the unit scale.
inline constexpr double kMorrisDelta = 2.0 / 3.0;

std::string DesignText(const Design& d);
void WriteDesign(const std::string& fileName, const Design& d);
// Reads a design file (header "run,<parameter>,..."); Exception naming file and line.
Design ReadDesign(const std::string& fileName);

}  // namespace nuv::exp
