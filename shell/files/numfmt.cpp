#include "numfmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "stypes.h"

namespace nuv {

namespace {

// A finite number rounded to `sig` significant digits: value = d1.d2d3... * 10^exp.
struct Decimal {
  bool neg = false;
  int nd = 0;  // digits in use
  int exp = 0;
  char digits[24];
};

int ClampSig(int sig) { return sig < 1 ? 1 : (sig > 17 ? 17 : sig); }

// Reads "[-]d[.ddd]e[+-]xx" as written by to_chars into d.
void ParseScientific(const char* p, const char* end, Decimal& d) {
  d.neg = false;
  if (*p == '-') {
    d.neg = true;
    ++p;
  }
  d.nd = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') d.digits[d.nd++] = *p;
    ++p;
  }
  ++p;  // 'e'
  int esign = 1;
  if (p < end && *p == '-') {
    esign = -1;
    ++p;
  } else if (p < end && *p == '+') {
    ++p;
  }
  int e = 0;
  while (p < end) e = e * 10 + (*p++ - '0');
  d.exp = esign * e;
}

// Rounds v to `sig` significant digits (1..17), exactly as if rounding its exact
// binary value. For normal numbers and up to 15 digits, where the decimal steps
// are wider than the binary ones, the shortest round-trip digits are found
// first (fast); when they
// are no more than `sig` they are the answer padded with zeros, and otherwise
// rounding them gives the same result as rounding the exact value unless they
// end exactly on a half, which goes to the slower exact conversion.
// Powers of ten in extended precision, 10^-350 .. 10^350.
struct Pow10Table {
  long double p[701];
  Pow10Table() {
    for (int k = -350; k <= 350; ++k) p[k + 350] = std::pow(10.0L, static_cast<long double>(k));
  }
  long double operator()(int k) const { return p[k + 350]; }
};
const Pow10Table& Pow10() {
  static const Pow10Table table;
  return table;
}

// The output rows' fast path: scales |v| into [10^(sig-1), 10^sig) in extended
// precision and rounds. The scaled value is within a few units of the extended
// format's last place of the exact one, so the result is the exactly rounded one
// unless the value lies that close to a rounding half; then it reports failure
// and the exact conversion decides.
bool FastDecompose(double v, int sig, Decimal& d) {
  const double a = std::fabs(v);
  int be;
  std::frexp(a, &be);
  int e10 = ((be - 1) * 78913) >> 18;  // floor((be-1) * log10(2)), possibly one too low
  const Pow10Table& p10 = Pow10();
  if (e10 < -340 || e10 > 300) return false;
  if (static_cast<long double>(a) >= p10(e10 + 1)) ++e10;
  const long double lo = p10(sig - 1), hi = p10(sig);
  long double m = static_cast<long double>(a) * p10(sig - 1 - e10);
  if (m < lo || m >= hi) return false;
  const long double fl = std::floor(m);
  const long double frac = m - fl;
  const long double doubt = m * 1e-17L;
  if (std::fabs(frac - 0.5L) <= doubt) return false;
  auto digits = static_cast<uint64_t>(fl) + (frac > 0.5L ? 1 : 0);
  if (static_cast<long double>(digits) >= hi) {  // rounded up to the next decade
    digits /= 10;
    ++e10;
  }
  d.neg = v < 0;
  d.exp = e10;
  d.nd = sig;
  for (int i = sig - 1; i >= 0; --i) {
    d.digits[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  return true;
}

// The leading digits of the largest double, 1.79769313486231570814527...E+308.
constexpr char kMaxDigits[] = "179769313486231570814527";

// A finite number never rounds past the largest double: a decimal that would
// (1.797693134862315e308 and above, to 15 digits) would not read back. Such a
// number is cut to its digits instead, which is the nearest decimal of `nd`
// digits that is still a double.
void KeepWithinRange(Decimal& d) {
  if (d.exp != 308 || d.nd > 17) return;
  if (std::memcmp(d.digits, kMaxDigits, static_cast<size_t>(d.nd)) > 0)
    std::memcpy(d.digits, kMaxDigits, static_cast<size_t>(d.nd));
}

void DecomposeRounded(double v, int sig, Decimal& d);

void Decompose(double v, int sig, Decimal& d) {
  DecomposeRounded(v, sig, d);
  KeepWithinRange(d);
}

void DecomposeRounded(double v, int sig, Decimal& d) {
  if (sig <= 15 && std::isnormal(v) && FastDecompose(v, sig, d)) return;
  char tmp[48];
  if (sig > 15 || !std::isnormal(v)) {
    // Subnormal numbers are too coarse for the shortcut.
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, sig - 1);
    ParseScientific(tmp, r.ptr, d);
    if (v == 0) d.neg = false;  // no "-0"
    return;
  }
  auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific);
  ParseScientific(tmp, r.ptr, d);
  if (d.nd > sig) {
    const bool half = d.nd == sig + 1 && d.digits[sig] == '5';
    if (half) {
      r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, sig - 1);
      ParseScientific(tmp, r.ptr, d);
    } else {
      const bool up = d.digits[sig] >= '5';
      d.nd = sig;
      if (up) {
        int i = sig - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
          ++d.digits[i];
        } else {  // 9.99... became 10.0...
          d.digits[0] = '1';
          ++d.exp;
        }
      }
    }
  }
  while (d.nd < sig) d.digits[d.nd++] = '0';
  if (v == 0) d.neg = false;  // no "-0"
}

void StripTrailingZeros(Decimal& d) {
  while (d.nd > 1 && d.digits[d.nd - 1] == '0') --d.nd;
}

int WriteNonFinite(char* out, double v) {
  const char* s = std::isnan(v) ? "NAN" : (v < 0 ? "-INF" : "INF");
  const int n = static_cast<int>(std::strlen(s));
  std::memcpy(out, s, static_cast<size_t>(n));
  return n;
}

// Exponent part: "E", then "+"/"-" (plusSign) or "-" only, then at least minDigits digits.
int WriteExponent(char* out, int e, int minDigits, bool plusSign) {
  int n = 0;
  out[n++] = 'E';
  if (e < 0) {
    out[n++] = '-';
    e = -e;
  } else if (plusSign) {
    out[n++] = '+';
  }
  char rev[8];
  int k = 0;
  do {
    rev[k++] = static_cast<char>('0' + e % 10);
    e /= 10;
  } while (e > 0);
  while (k < minDigits) rev[k++] = '0';
  while (k > 0) out[n++] = rev[--k];
  return n;
}

// Mantissa "d" or "d.ddd" of a decomposed number.
int WriteMantissa(char* out, const Decimal& d) {
  int n = 0;
  out[n++] = d.digits[0];
  if (d.nd > 1) {
    out[n++] = '.';
    for (int i = 1; i < d.nd; ++i) out[n++] = d.digits[i];
  }
  return n;
}

// Fixed notation of a decomposed number (no trailing zeros beyond its digits).
int WriteFixed(char* out, const Decimal& d) {
  int n = 0;
  if (d.neg) out[n++] = '-';
  if (d.exp >= 0) {
    for (int i = 0; i <= d.exp; ++i) out[n++] = i < d.nd ? d.digits[i] : '0';
    if (d.nd > d.exp + 1) {
      out[n++] = '.';
      for (int i = d.exp + 1; i < d.nd; ++i) out[n++] = d.digits[i];
    }
  } else {
    out[n++] = '0';
    out[n++] = '.';
    for (int i = 0; i < -d.exp - 1; ++i) out[n++] = '0';
    for (int i = 0; i < d.nd; ++i) out[n++] = d.digits[i];
  }
  return n;
}

// Scientific: d.ddd...E+ddd with `sig` significant digits. Needs 32 bytes.
int WriteE(char* out, double v, int sig, int minExpDigits) {
  if (!std::isfinite(v)) return WriteNonFinite(out, v);
  Decimal d;
  Decompose(v, ClampSig(sig), d);
  int n = 0;
  if (d.neg) out[n++] = '-';
  n += WriteMantissa(out + n, d);
  n += WriteExponent(out + n, d.exp, minExpDigits, true);
  return n;
}

// General form: `prec` significant digits without trailing zeros; fixed when
// lowExp <= exponent < prec, else scientific. Needs 40 bytes.
int WriteGeneral(char* out, double v, int prec, int lowExp, int minExpDigits) {
  if (!std::isfinite(v)) return WriteNonFinite(out, v);
  Decimal d;
  Decompose(v, ClampSig(prec), d);
  StripTrailingZeros(d);
  if (v == 0 || (d.exp >= lowExp && d.exp < prec)) return WriteFixed(out, d);
  int n = 0;
  if (d.neg) out[n++] = '-';
  n += WriteMantissa(out + n, d);
  n += WriteExponent(out + n, d.exp, minExpDigits, false);
  return n;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EqualsNoCase(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string FormatE(double v, int sig) {
  char out[40];
  return std::string(out, static_cast<size_t>(WriteE(out, v, sig, 3)));
}

std::string FormatG(double v) {
  char out[48];
  return std::string(out, static_cast<size_t>(WriteGeneral(out, v, 15, -4, 3)));
}

std::string FloatToStr(double v, int precision) {
  char out[48];
  return std::string(out, static_cast<size_t>(WriteGeneral(out, v, ClampSig(precision), -5, 1)));
}

std::string FormatReal23(double v) {
  char out[48];
  int n = 0;
  if (std::isfinite(v) && !(v < 0)) out[n++] = ' ';
  n += WriteE(out + n, v, 15, 4);
  return PadLeft(std::string_view(out, static_cast<size_t>(n)), 23, false);
}

std::string PadRight(std::string_view s, int width, bool cut) {
  if (cut && static_cast<int>(s.size()) > width) s = s.substr(0, static_cast<size_t>(width));
  std::string r(s);
  if (static_cast<int>(r.size()) < width) r.append(static_cast<size_t>(width) - r.size(), ' ');
  return r;
}

std::string PadLeft(std::string_view s, int width, bool cut) {
  if (cut && static_cast<int>(s.size()) > width) s = s.substr(0, static_cast<size_t>(width));
  std::string r;
  if (static_cast<int>(s.size()) < width) r.assign(static_cast<size_t>(width) - s.size(), ' ');
  r.append(s);
  return r;
}

bool TryStrToFloat(std::string_view s, double& out) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  s = s.substr(b, e - b);
  if (s.empty()) return false;

  bool neg = false;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    ++i;
  }
  const std::string_view body = s.substr(i);
  if (EqualsNoCase(body, "INF")) {
    out = neg ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (EqualsNoCase(body, "NAN")) {
    out = std::nan("");
    return true;
  }
  // Mantissa: digits with an optional point; at least one digit in all.
  const size_t start = i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  bool negExp = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
    size_t ed = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++ed;
    if (ed == 0) return false;
  }
  if (i != s.size()) return false;

  double v = 0;
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (!negExp) return false;  // too large for a double
    v = 0;                      // underflow reads as zero
  } else if (r.ec != std::errc() || r.ptr != last) {
    return false;
  }
  out = neg ? -v : v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v = 0;
  if (!TryStrToFloat(s, v))
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

void AppendE(std::string& buf, double v, int sig, int width) {
  char out[40];
  const int n = WriteE(out, v, sig, 3);
  if (n < width) buf.append(static_cast<size_t>(width - n), ' ');
  buf.append(out, static_cast<size_t>(n));
}

void AppendG(std::string& buf, double v, int width) {
  char out[48];
  const int n = WriteGeneral(out, v, 15, -4, 3);
  if (n < width) buf.append(static_cast<size_t>(width - n), ' ');
  buf.append(out, static_cast<size_t>(n));
}

}  // namespace nuv
