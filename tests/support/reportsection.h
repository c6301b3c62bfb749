// The rows of one section of a fit's or an analysis's report file: the rows
// after the header row whose first field is `header0`, up to the next empty line.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "experiments/csv.h"

namespace nuv::testing {

inline std::vector<std::vector<std::string>> Section(const std::string& file, const std::string& header0) {
  std::ifstream in(file);
  std::vector<std::vector<std::string>> rows;
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (l.empty()) {
      inside = false;
      continue;
    }
    const auto f = exp::SplitCsv(l);
    if (f[0] == header0) inside = true;
    else if (inside) rows.push_back(f);
  }
  return rows;
}

}  // namespace nuv::testing
