// The output readers: the row reader and the block reader of the display read
// the same rows from any input, and fail on the same line when they fail.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzfile.h"
#include "outputfile.h"

namespace {

struct Result {
  std::vector<double> values;
  std::string failure;
};

bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuv;
  const std::string& file = fuzz::WriteScratch(data, size);
  const int n = size > 0 ? 1 + data[0] % 12 : 3;  // row width chosen by the input
  Result rows, blocks;
  try {
    OutputReader r;
    r.Open(file);
    std::vector<double> row(static_cast<size_t>(n));
    while (r.ReadRow(n, row.data())) rows.values.insert(rows.values.end(), row.begin(), row.end());
  } catch (const Exception& e) {
    rows.failure = e.what();
  }
  try {
    ReadOutputRows(
        file, n, nullptr,
        [&](double* v, size_t count) { blocks.values.insert(blocks.values.end(), v, v + count * static_cast<size_t>(n)); },
        nuv::OutputReadOptions{2});
  } catch (const Exception& e) {
    blocks.failure = e.what();
  }
  if (!SameValues(rows.values, blocks.values) || rows.failure != blocks.failure) std::abort();
  return 0;
}
