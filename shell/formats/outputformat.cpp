/*
 * Maps between format words, file extensions and the OutputFormat values, and makes the names and
 * number text that output files need. ChooseOutputFormat lets an explicit choice win over the file
 * name. UniqueCfNames builds on CfName, adding suffixes where cleaned symbols collide. The
 * functions keep no state between calls.
 */
#include "outputformat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

namespace nuv {

namespace {

std::string Lower(std::string_view s) {
  std::string l(s);
  // The cast matters: std::tolower is undefined for a negative char.
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  // The size test comes first, as the subtraction would wrap for a name shorter than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(std::string_view word) {
  const std::string w = Lower(word);
  if (w == "out") return OutputFormat::Out;
  if (w == "csv") return OutputFormat::Csv;
  if (w == "netcdf" || w == "nc") return OutputFormat::NetCdf;
  return std::nullopt;
}

const char* OutputFormatName(OutputFormat f) {
  switch (f) {
    case OutputFormat::Csv: return "csv";
    case OutputFormat::NetCdf: return "netcdf";
    case OutputFormat::Out: break;
  }
  return "out";
}

OutputFormat ChooseOutputFormat(std::optional<OutputFormat> asked, const std::string& fileName) {
  if (asked) return *asked;
  const std::string l = Lower(fileName);
  if (EndsWith(l, ".nc")) return OutputFormat::NetCdf;
  if (EndsWith(l, ".csv")) return OutputFormat::Csv;
  return OutputFormat::Out;
}

std::string CfName(std::string_view symbol) {
  std::string n;
  n.reserve(symbol.size() + 2);
  for (char c : symbol) {
    const auto u = static_cast<unsigned char>(c);
    // Works byte by byte, so a two-byte UTF-8 character becomes two underscores. "2x-y" gives
    // "v_2x_y", and an empty symbol gives "v_".
    n += (std::isalnum(u) && u < 0x80) || c == '_' ? c : '_';
  }
  if (n.empty() || !std::isalpha(static_cast<unsigned char>(n[0]))) n = "v_" + n;
  return n;
}

std::vector<std::string> UniqueCfNames(const std::vector<std::string>& symbols,
                                       const std::vector<std::string>& taken) {
  std::set<std::string> used(taken.begin(), taken.end());
  std::vector<std::string> names;
  names.reserve(symbols.size());
  for (const std::string& s : symbols) {
    const std::string base = CfName(s);
    std::string name = base;
    // "a.b" and "a-b" both clean to "a_b", so the second becomes "a_b_2". Generated names join the
    // used set too, so a later symbol "a_b_2" becomes "a_b_2_2".
    for (int k = 2; used.count(name); ++k) name = base + "_" + std::to_string(k);
    used.insert(name);
    names.push_back(name);
  }
  return names;
}

char* PutShortest(char* p, double v) {
  if (std::isnan(v)) {
    std::memcpy(p, "NaN", 3);
    return p + 3;
  }
  if (std::isinf(v)) {
    if (v < 0) *p++ = '-';
    std::memcpy(p, "Inf", 3);
    return p + 3;
  }
  // No terminator is written; the caller goes by the returned end.
  return std::to_chars(p, p + 32, v).ptr;
}

}  // namespace nuv
