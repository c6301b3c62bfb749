// The number formats: any finite value read from the input is written in the
// files' formats and read back to the digits each format keeps, and the
// output rows' direct conversion agrees with the general one bit for bit.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numfmt.h"
#include "outputfile.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

void RoundTrip(double v) {
  if (!std::isfinite(v)) return;
  double back = 0;
  // 15 significant digits: the parameter files and the time column.
  if (!nuv::TryStrToFloat(nuv::FormatE(v, 15), back) || std::fabs(back - v) > std::fabs(v) * 1e-14) std::abort();
  if (!nuv::TryStrToFloat(nuv::FormatG(v), back) || std::fabs(back - v) > std::fabs(v) * 1e-14) std::abort();
  std::string row;
  nuv::AppendE(row, v, 13, 25);
  if (row.size() < 25 || !nuv::TryStrToFloat(row, back) || std::fabs(back - v) > std::fabs(v) * 1e-12) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double general = 0;
  const bool ok = nuv::TryStrToFloat(text, general);
  if (ok) RoundTrip(general);
  // A single-field row goes through the direct conversion.
  if (text.find_first_of(" \t\r\n") == std::string::npos && !text.empty()) {
    double direct = 0;
    int field = 0;
    std::string why;
    const bool rowOk = nuv::ParseOutputRow(text, 1, &direct, field, why);
    if (rowOk != ok || (ok && !SameBits(direct, general))) std::abort();
  }
  // Eight raw bytes as a double.
  if (size >= 8) {
    double raw;
    std::memcpy(&raw, data, 8);
    RoundTrip(raw);
  }
  return 0;
}
