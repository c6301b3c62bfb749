#include "numfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <boost/multiprecision/cpp_int.hpp>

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

// Powers of ten as 128-bit binary mantissas: 10^p = (M + f) * 2^exp with
// 2^127 <= M < 2^128 and 0 <= f < 1, that is M is the power cut after its
// first 128 bits (exact for 0 <= p <= 55, where 5^p fits in them). Built once
// with exact integer arithmetic.
struct Pow10Mantissas {
  static constexpr int kMin = -330, kMax = 330;
  struct Entry {  // two words and a short exponent, so that the table stays small in the cache
    uint64_t hi, lo;
    int16_t exp;
  };
  Entry e[kMax - kMin + 1];
  double nearest[kMax - kMin + 1];  // the doubles nearest to the powers (0 below the range)
  Pow10Mantissas() {
    for (int p = kMin; p <= kMax; ++p) {
      const std::string text = "1e" + std::to_string(p);
      nearest[p - kMin] = 0;
      std::from_chars(text.data(), text.data() + text.size(), nearest[p - kMin]);
    }
    using boost::multiprecision::cpp_int;
    const cpp_int low64 = (cpp_int(1) << 64) - 1;
    auto store = [&](int p, const cpp_int& m, int exp) {
      e[p - kMin] = {static_cast<uint64_t>(m >> 64), static_cast<uint64_t>(m & low64), static_cast<int16_t>(exp)};
    };
    cpp_int five = 1;  // 5^n
    for (int n = 0; n <= kMax || n <= -kMin; ++n, five *= 5) {
      const int bits = static_cast<int>(boost::multiprecision::msb(five)) + 1;
      if (n <= kMax) {  // 10^n = 5^n * 2^n
        if (bits > 128)
          store(n, five >> (bits - 128), n + bits - 128);
        else
          store(n, five << (128 - bits), n - (128 - bits));
      }
      if (n > 0 && n <= -kMin) {  // 10^-n = 2^k / 5^n * 2^(-n-k), scaled to 128 bits
        const int k = 127 + bits;
        store(-n, (cpp_int(1) << k) / five, -n - k);
      }
    }
  }
  const Entry& operator()(int p) const { return e[p - kMin]; }
};
const Pow10Mantissas& Pow10Mantissa() {
  static const Pow10Mantissas table;
  return table;
}

constexpr uint64_t kPow10U64[] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull};

// The digit pairs "00".."99", for writing two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight decimal digits of x < 10^8 as ASCII in one word, the first digit
// in the lowest byte: split into halves, hundreds and tens lane by lane with
// multiplications by reciprocals that are exact in the lanes' ranges.
inline uint64_t EightDigitsText(uint32_t x) {
  const uint64_t halves = (x / 10000) | (static_cast<uint64_t>(x % 10000) << 32);
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
  const uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
  return (tens | ((pairs - tens * 10) << 8)) + 0x3030303030303030ull;
}

// The 16 decimal digits of x < 10^16, leading zeros included, the first in the
// lowest byte.
inline unsigned __int128 SixteenDigitsText(uint64_t x) {
  return static_cast<unsigned __int128>(EightDigitsText(static_cast<uint32_t>(x / 100000000))) |
         (static_cast<unsigned __int128>(EightDigitsText(static_cast<uint32_t>(x % 100000000))) << 64);
}

#if defined(__SSE2__)
// The eight decimal digits of x < 10^8, one per 16-bit lane, the first in the
// lowest: x split into two halves of four digits, each spread over four lanes
// and divided there by 1000, 100, 10 and 1 through multiplications by scaled
// reciprocals that are exact for four digits, and the tens taken off.
inline __m128i EightDigitLanes(uint32_t x) {
  const __m128i v = _mm_cvtsi32_si128(static_cast<int>(x));
  const __m128i high = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i low = _mm_sub_epi32(v, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  const __m128i halves = _mm_slli_epi64(_mm_unpacklo_epi16(high, low), 2);
  const __m128i spread = _mm_unpacklo_epi32(_mm_unpacklo_epi16(halves, halves), _mm_unpacklo_epi16(halves, halves));
  const __m128i prefixes =
      _mm_mulhi_epu16(_mm_mulhi_epu16(spread, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768)),
                      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
  return _mm_sub_epi16(prefixes, _mm_slli_epi64(_mm_mullo_epi16(prefixes, _mm_set1_epi16(10)), 16));
}
#endif

// The 13 decimal digits of x < 10^13 at `out`, leading zeros included, in one
// store of 16 bytes (the three after the digits are left with no meaning).
inline void StoreThirteenDigits(char* out, uint64_t x) {
#if defined(__SSE2__)
  const uint64_t high = x / 100000000;
  const __m128i text = _mm_add_epi8(_mm_packus_epi16(EightDigitLanes(static_cast<uint32_t>(high)),
                                                     EightDigitLanes(static_cast<uint32_t>(x - high * 100000000))),
                                    _mm_set1_epi8('0'));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_srli_si128(text, 3));
#else
  const unsigned __int128 text = SixteenDigitsText(x) >> 24;
  std::memcpy(out, &text, 16);
#endif
}

inline void WriteDigits16(char* out, uint64_t x) {
  const unsigned __int128 text = SixteenDigitsText(x);
  std::memcpy(out, &text, 16);
}

// Writes the last `n` (1..16) decimal digits of x.
void WriteDigits(char* out, uint64_t x, int n) {
  char all[16];
  WriteDigits16(all, x % 10000000000000000ull);
  std::memcpy(out, all + 16 - n, static_cast<size_t>(n));
}

// The output rows' fast path for a normal number and up to 15 digits: the
// binary significand times the power of ten that brings |v| into
// [10^(sig-1), 10^sig), in 192-bit integer arithmetic. The cut power is below
// the true one by less than one unit of its last bit, which keeps the product
// within 2^-64 of the exact scaled value; the digits are therefore exactly
// rounded unless the fraction lies that close to a half (a tie, or nearly
// one), where the function reports failure and the exact conversion decides.
// Gives the digits as one integer: |v| ~ digits * 10^(exp10 - sig + 1).
// `Sig` is int, or a compile-time constant for the output rows' 13 digits,
// which folds the shifts and powers that depend on it.
template <typename Sig>
inline bool FastDigits(double v, Sig sigArg, uint64_t& digits, int& exp10) {
  const int sig = sigArg;
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const uint64_t mant = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int q = static_cast<int>((bits >> 52) & 0x7FF) - 1075;  // |v| = mant * 2^q
  // floor(log10 |v|): from the binary exponent, then one more where |v| has
  // reached the next power (a value within a rounding of the power itself is
  // put right by the range checks below).
  int e10 = ((q + 52) * 78913) >> 18;
  const Pow10Mantissas& table = Pow10Mantissa();
  e10 += std::fabs(v) >= table.nearest[e10 + 1 - Pow10Mantissas::kMin] ? 1 : 0;  // e10 < 308 here
  for (int tries = 0; tries < 3; ++tries) {
    const int p = sig - 1 - e10;
    if (p < Pow10Mantissas::kMin || p > Pow10Mantissas::kMax) return false;
    const Pow10Mantissas::Entry& t = table(p);
    // mant * M, a number of three 64-bit words of which the top two are kept;
    // the scaled value is it times 2^(q + exp), so its binary point lies
    // `shift` bits up from the bottom of the lowest word.
    using u128 = unsigned __int128;
    const u128 lo = static_cast<u128>(mant) * t.lo;
    const u128 hi = static_cast<u128>(mant) * t.hi;
    const u128 top = hi + (lo >> 64);  // bits 64..191 of the product
    const int shift = -(q + t.exp);
    if (shift < 128) {  // 2^51 or more: far above 10^sig
      ++e10;
      continue;
    }
    if (shift >= 192) {  // below one
      --e10;
      continue;
    }
    // The whole part and the fraction's first 64 bits from the top two words:
    // the binary point lies `b` bits up in the upper one.
    const auto upper = static_cast<uint64_t>(top >> 64), lower = static_cast<uint64_t>(top);
    const int b = shift - 128;  // 0..63
    const uint64_t whole = upper >> b;
    if (whole >= kPow10U64[sig]) {
      ++e10;
      continue;
    }
    if (whole < kPow10U64[sig - 1]) {
      --e10;
      continue;
    }
    // The true fraction is at most one unit above these bits.
    const uint64_t frac = (lower >> b) | ((upper << 1) << (63 - b));
    constexpr uint64_t kHalf = uint64_t{1} << 63;
    if (frac == kHalf || frac == kHalf - 1) return false;
    uint64_t n = whole + (frac > kHalf ? 1 : 0);
    if (n == kPow10U64[sig]) {  // rounded up to the next decade
      n = kPow10U64[sig - 1];
      ++e10;
    }
    digits = n;
    exp10 = e10;
    return true;
  }
  return false;
}

// "E+ddd " and "E-ddd " of the decimal exponents -330..330 as words, the "E"
// in the lowest byte.
struct ExponentWords {
  static constexpr int kMin = -330;
  uint64_t w[661];
  constexpr ExponentWords() : w{} {
    for (int e = kMin; e <= -kMin; ++e) {
      const int a = e < 0 ? -e : e;
      w[e - kMin] = uint64_t{'E'} | uint64_t(e < 0 ? '-' : '+') << 8 | uint64_t('0' + a / 100) << 16 |
                    uint64_t('0' + a / 10 % 10) << 24 | uint64_t('0' + a % 10) << 32 | uint64_t{' '} << 40;
    }
  }
};
constexpr ExponentWords kExponentWords;

// The output rows' 13 significant digits of |v|: n * 10^(e10 - 12) with
// 10^12 <= n < 10^13, or n = 0 for zero, from one 64-bit multiplication by
// the power of ten's first 64 bits. That power is low by less than one unit,
// which leaves the scaled value's fraction known to within 2^-18; a fraction
// that close to a half, a value within a rounding of a decade and the ends of
// the range are left to the general way (false).
inline bool RowDigits(double v, const Pow10Mantissas& table, uint64_t& n, int& e10) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) {
    if (v != 0) return false;  // subnormal or not finite
    n = 0;
    e10 = 0;
    return true;
  }
  const uint64_t mant = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int q = biased - 1075;  // |v| = mant * 2^q
  e10 = ((q + 52) * 78913) >> 18;
  e10 += std::fabs(v) >= table.nearest[e10 + 1 - Pow10Mantissas::kMin] ? 1 : 0;
  if (e10 >= 307) return false;
  // |v| * 10^(12 - e10) is prod * 2^-(64 + b), low by less than mant units
  // of prod's last bit, that is by less than 2^(117 - 64 - b) units of the
  // fraction's 64 bits; b is at least 8 whenever the whole part has 13 digits.
  const Pow10Mantissas::Entry& t = table(12 - e10);
  const unsigned __int128 prod = static_cast<unsigned __int128>(mant) * t.hi;
  const int b = -(q + t.exp + 64) - 64;
  if (b < 1 || b > 63) return false;
  const auto upper = static_cast<uint64_t>(prod >> 64), lower = static_cast<uint64_t>(prod);
  const uint64_t whole = upper >> b;
  const uint64_t frac = (upper << (64 - b)) | (lower >> b);
  constexpr uint64_t kHalf = uint64_t{1} << 63, kSlack = uint64_t{1} << 46;
  if (whole - 1000000000000ull >= 9000000000000ull || frac - (kHalf - kSlack) <= kSlack) return false;
  n = whole + (frac > kHalf ? 1 : 0);
  if (n == 10000000000000ull) {  // rounded up to the next decade
    n = 1000000000000ull;
    ++e10;
  }
  return true;
}

// One field of the output rows, "%<width>.12e" with the files' exponent and a
// blank after it, in stores of fixed length: blanks, the digits, the sign, the
// leading digit and the point, and the exponent with the blank. Writes up to
// width + 3 characters. False where RowDigits is.
inline bool PutRowField(char*& out, double v, int width, const Pow10Mantissas& table) {
  uint64_t n;
  int e10;
  if (!RowDigits(v, table, n, e10)) return false;
  char* const sign = out + width - 20;  // the number takes the field's last 20 characters
  std::memset(out, ' ', 16);
  StoreThirteenDigits(sign + 2, n);  // the leading digit then moves in front of the point
  sign[0] = v < 0 ? '-' : ' ';
  sign[1] = sign[2];
  sign[2] = '.';
  std::memcpy(sign + 15, &kExponentWords.w[e10 - ExponentWords::kMin], 8);
  out += width + 1;
  return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define NUV_WIDE_ROW_FIELDS 1

// The powers of ten in two factors, 10^k = 10^(16 j) * 10^r with j = k >> 4
// and r = k & 15: 10^(16 j) for j = -18..18 as pairs of doubles hi + lo that
// hold the power to about 2^-106 of itself (made from the 128-bit mantissas),
// and 10^r exactly. Small enough to be looked up in registers.
struct alignas(64) SplitPowers {
  static constexpr int kLowest = -18, kCount = 37;
  double hi[48], lo[48], small[16];
  explicit SplitPowers(const Pow10Mantissas& table) {
    for (int i = 0; i < 48; ++i) {
      hi[i] = 1;
      lo[i] = 0;
      if (i >= kCount) continue;
      const Pow10Mantissas::Entry& t = table(16 * (i + kLowest));
      const unsigned __int128 m = static_cast<unsigned __int128>(t.hi) << 64 | t.lo;
      // The leading 53 bits, rounded, and what they leave, both exact as doubles.
      const unsigned __int128 lead = (m + (static_cast<unsigned __int128>(1) << 74)) >> 75;
      const __int128 rest = static_cast<__int128>(m - (lead << 75));
      hi[i] = std::ldexp(static_cast<double>(lead), t.exp + 75);
      lo[i] = std::ldexp(static_cast<double>(rest), t.exp);
    }
    for (int r = 0; r < 16; ++r) small[r] = kExactPow10[r];
  }
};
const SplitPowers& SplitPower() {
  static const SplitPowers powers(Pow10Mantissa());
  return powers;
}

#define NUV_WIDE __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
// GCC 12 takes the intrinsics' deliberately undefined registers for
// uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// EightDigitsText on two sets of eight numbers below 10^8, x and y, one per
// 64-bit lane: the numbers split in halves of four digits (32-bit lanes),
// all 32 halves packed into one register (16-bit lanes), each cut into two
// pairs of digits and those into digits, by multiplications by reciprocals
// that are exact in these ranges. The halves come out of the packing in the
// order of the lanes' text: x's halves in the low words of each 128 bits.
struct DigitsText8 {
  __m512i x, y;
};
NUV_WIDE inline __m512i FourDigitHalves8(__m512i x) {
  const __m512i high = _mm512_srli_epi64(_mm512_mul_epu32(x, _mm512_set1_epi64(0xD1B71759)), 45);
  const __m512i low = _mm512_sub_epi64(x, _mm512_mul_epu32(high, _mm512_set1_epi64(10000)));
  return _mm512_or_si512(high, _mm512_slli_epi64(low, 32));
}
NUV_WIDE inline DigitsText8 EightDigitsText8(__m512i x, __m512i y) {
  const __m512i halves = _mm512_packus_epi32(FourDigitHalves8(x), FourDigitHalves8(y));
  const __m512i hundreds = _mm512_srli_epi16(_mm512_mulhi_epu16(halves, _mm512_set1_epi16(5243)), 3);
  const __m512i rest = _mm512_sub_epi16(halves, _mm512_mullo_epi16(hundreds, _mm512_set1_epi16(100)));
  const __m512i tensH = _mm512_mulhi_epu16(hundreds, _mm512_set1_epi16(6554));
  const __m512i tensR = _mm512_mulhi_epu16(rest, _mm512_set1_epi16(6554));
  const __m512i firstPair = _mm512_or_si512(
      tensH, _mm512_slli_epi16(_mm512_sub_epi16(hundreds, _mm512_mullo_epi16(tensH, _mm512_set1_epi16(10))), 8));
  const __m512i secondPair = _mm512_or_si512(
      tensR, _mm512_slli_epi16(_mm512_sub_epi16(rest, _mm512_mullo_epi16(tensR, _mm512_set1_epi16(10))), 8));
  const __m512i zeros = _mm512_set1_epi8('0');
  return {_mm512_add_epi8(_mm512_unpacklo_epi16(firstPair, secondPair), zeros),
          _mm512_add_epi8(_mm512_unpackhi_epi16(firstPair, secondPair), zeros)};
}

// SplitPowers in registers, and 10^k for eight exponents k at once
// (-288 <= k <= 303) as a pair.
struct PowerRegisters {
  __m512d hi[6], lo[6], small[2];
};
NUV_WIDE inline PowerRegisters LoadPowers(const SplitPowers& p) {
  PowerRegisters r;
  for (int i = 0; i < 6; ++i) {
    r.hi[i] = _mm512_load_pd(p.hi + 8 * i);
    r.lo[i] = _mm512_load_pd(p.lo + 8 * i);
  }
  r.small[0] = _mm512_load_pd(p.small);
  r.small[1] = _mm512_load_pd(p.small + 8);
  return r;
}
// Entry j (0..47) of a table of six registers.
NUV_WIDE inline __m512d LookUp48(const __m512d* t, __m512i j, __mmask8 from16, __mmask8 from32) {
  return _mm512_mask_blend_pd(from32,
                              _mm512_mask_blend_pd(from16, _mm512_permutex2var_pd(t[0], j, t[1]),
                                                   _mm512_permutex2var_pd(t[2], j, t[3])),
                              _mm512_permutex2var_pd(t[4], j, t[5]));
}
NUV_WIDE inline void PowerOfTen(const PowerRegisters& r, __m512i k, __m512d& hi, __m512d& lo) {
  const __m512i j = _mm512_add_epi64(_mm512_srai_epi64(k, 4), _mm512_set1_epi64(-SplitPowers::kLowest));
  const __mmask8 from16 = _mm512_cmpge_epi64_mask(j, _mm512_set1_epi64(16));
  const __mmask8 from32 = _mm512_cmpge_epi64_mask(j, _mm512_set1_epi64(32));
  const __m512d bigHi = LookUp48(r.hi, j, from16, from32), bigLo = LookUp48(r.lo, j, from16, from32);
  const __m512d small = _mm512_permutex2var_pd(r.small[0], k, r.small[1]);
  hi = _mm512_mul_pd(bigHi, small);
  lo = _mm512_fmadd_pd(bigLo, small, _mm512_fmsub_pd(bigHi, small, hi));
}

// The exponents' text " +eee " without its "E": the sign, three digits and a
// blank, the sign in the lowest byte.
NUV_WIDE inline __m512i ExponentText8(__m512i e10) {
  const __m512i a = _mm512_abs_epi64(e10);
  const __m512i hundreds = _mm512_srli_epi64(_mm512_mul_epu32(a, _mm512_set1_epi64(41)), 12);  // a < 1000
  const __m512i rest = _mm512_sub_epi64(a, _mm512_mul_epu32(hundreds, _mm512_set1_epi64(100)));
  const __m512i tens = _mm512_srli_epi64(_mm512_mul_epu32(rest, _mm512_set1_epi64(103)), 10);  // rest < 100
  const __m512i units = _mm512_sub_epi64(rest, _mm512_mul_epu32(tens, _mm512_set1_epi64(10)));
  const __m512i text = _mm512_add_epi64(
      _mm512_set1_epi64(int64_t{'+'} | int64_t{'0'} << 8 | int64_t{'0'} << 16 | int64_t{'0'} << 24 | int64_t{' '} << 32),
      _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi64(hundreds, 8), _mm512_slli_epi64(tens, 16)),
                      _mm512_slli_epi64(units, 24)));
  return _mm512_mask_add_epi64(text, _mm512_cmplt_epi64_mask(e10, _mm512_setzero_si512()), text,
                               _mm512_set1_epi64('-' - '+'));
}

// One field: its blanks, then the number's text after them.
NUV_WIDE inline void PutWideField(char* field, int lead, __m256i text) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field), _mm_set1_epi8(' '));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(field + lead), text);
}

// U groups of eight fields of the output rows, as PutRowField writes them one
// by one. The scaled value |v| * 10^(12 - e10) is taken as a pair of doubles, the
// product of |v| with the power's pair (the high part's rounding error exact
// through a fused multiply-add): within about 2^-59 of the true value, far
// inside the margin of 2^-30 around a half beyond which the rounding is left
// to the one-by-one way. So are zero's neighbours below the normal range, the
// non-finite values and the decimal exponents beyond +-280; their lanes are
// written again by PutE. Each field is a store of 16 blanks and one of the
// number's 21 characters (sign, digits, exponent, blank) after the field's
// blanks; what the second store writes beyond the field, the next field's
// first store covers, and the room after the run takes the last one's.
//
// The groups are U interleaved chains: each step is taken for every group
// before the next step, so that the processor has independent work at hand
// while one group's long chain of dependent steps goes on.
#define NUV_EACH _Pragma("GCC unroll 4") for (int u = 0; u < U; ++u)
template <int U>
NUV_WIDE inline char* PutFieldGroups(char* out, const double* values, int width, const PowerRegisters& powers) {
  const __m512i one = _mm512_set1_epi64(1);
  const size_t step = static_cast<size_t>(width) + 1;
  const int lead = width - 20;
  __m512d v[U], a[U], hi[U], lo[U], n[U];
  __m512i e10[U];
  __mmask8 zero[U], fast[U];
  NUV_EACH {
    v[u] = _mm512_loadu_pd(values + 8 * u);
    const __m512i biased = _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(v[u]), 52), _mm512_set1_epi64(0x7FF));
    zero[u] = _mm512_cmp_pd_mask(v[u], _mm512_setzero_pd(), _CMP_EQ_OQ);
    // The lanes written here: normal numbers so far, narrowed by each check
    // below (in the mask registers, one masked comparison a check).
    fast[u] = _mm512_mask_cmpneq_epi64_mask(_mm512_cmpneq_epi64_mask(biased, _mm512_setzero_si512()), biased,
                                            _mm512_set1_epi64(0x7FF));
    // The others compute with 1 instead, which raises no floating-point flag
    // (infinity minus infinity would, and a subnormal result).
    a[u] = _mm512_mask_abs_pd(_mm512_set1_pd(1), fast[u], v[u]);
    // floor(log10 |v|) from the binary exponent alone: right, or one too low.
    e10[u] = _mm512_srai_epi64(
        _mm512_mul_epi32(_mm512_sub_epi64(biased, _mm512_set1_epi64(1023)), _mm512_set1_epi64(78913)), 18);
    fast[u] = _mm512_mask_cmple_epi64_mask(fast[u], e10[u], _mm512_set1_epi64(279));
    fast[u] = _mm512_mask_cmpge_epi64_mask(fast[u], e10[u], _mm512_set1_epi64(-280));
    e10[u] = _mm512_max_epi64(_mm512_min_epi64(e10[u], _mm512_set1_epi64(279)), _mm512_set1_epi64(-280));
  }
  NUV_EACH {
    // The scaled value |v| * 10^(12 - e10) as hi + lo.
    __m512d phi, plo;
    PowerOfTen(powers, _mm512_sub_epi64(_mm512_set1_epi64(12), e10[u]), phi, plo);
    hi[u] = _mm512_mul_pd(a[u], phi);
    lo[u] = _mm512_fmadd_pd(a[u], plo, _mm512_fmsub_pd(a[u], phi, hi[u]));
  }
  NUV_EACH {
    // Fourteen digits: e10 was one too low, and the pair is divided by ten.
    // hi - 10 q is exact (a few units of q's last bit), so the new pair holds
    // the quotient about as closely as the old one held the value.
    const __mmask8 fourteen = _mm512_cmp_pd_mask(hi[u], _mm512_set1_pd(1e13), _CMP_GE_OQ);
    const __m512d q = _mm512_mul_pd(hi[u], _mm512_set1_pd(0.1));
    const __m512d r = _mm512_fnmadd_pd(q, _mm512_set1_pd(10), hi[u]);
    lo[u] = _mm512_mask_mul_pd(lo[u], fourteen, _mm512_add_pd(r, lo[u]), _mm512_set1_pd(0.1));
    hi[u] = _mm512_mask_mov_pd(hi[u], fourteen, q);
    e10[u] = _mm512_mask_add_epi64(e10[u], fourteen, e10[u], one);
  }
  NUV_EACH {
    const __m512d whole = _mm512_roundscale_pd(hi[u], _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d past = _mm512_sub_pd(_mm512_add_pd(_mm512_sub_pd(hi[u], whole), lo[u]), _mm512_set1_pd(0.5));
    fast[u] = _mm512_mask_cmp_pd_mask(fast[u], _mm512_abs_pd(past), _mm512_set1_pd(0x1p-30), _CMP_GE_OQ);
    n[u] = _mm512_mask_add_pd(whole, _mm512_cmp_pd_mask(past, _mm512_setzero_pd(), _CMP_GT_OQ), whole,
                              _mm512_set1_pd(1));
    const __mmask8 decade = _mm512_cmp_pd_mask(n[u], _mm512_set1_pd(1e13), _CMP_EQ_OQ);  // rounded up to it
    n[u] = _mm512_mask_blend_pd(decade, n[u], _mm512_set1_pd(1e12));
    e10[u] = _mm512_mask_add_epi64(e10[u], decade, e10[u], one);
    fast[u] = _mm512_mask_cmp_pd_mask(fast[u], n[u], _mm512_set1_pd(1e12), _CMP_GE_OQ);
    fast[u] = _mm512_mask_cmp_pd_mask(fast[u], n[u], _mm512_set1_pd(1e13), _CMP_LE_OQ);
    // Zero is written as 0.000000000000E+000; the slow lanes get any digits.
    n[u] = _mm512_maskz_mov_pd(fast[u], n[u]);
    e10[u] = _mm512_maskz_mov_epi64(fast[u], e10[u]);
  }
  __m512i f[U][4];
  NUV_EACH {
    // The first five digits and the last eight, as text. The product's error
    // (about 10^-11 for n below 10^13) is far below the 10^-8 between a
    // whole number n / 10^8 and its neighbours, so its floor is exact.
    const __m512d upper = _mm512_roundscale_pd(_mm512_mul_pd(n[u], _mm512_set1_pd(1e-8)),
                                               _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d lower = _mm512_fnmadd_pd(upper, _mm512_set1_pd(1e8), n[u]);
    const DigitsText8 digits = EightDigitsText8(_mm512_cvttpd_epi64(upper), _mm512_cvttpd_epi64(lower));
    const __m512i head = digits.x, tail = digits.y;  // head: "000" and five digits
    const __m512i sign = _mm512_mask_blend_epi64(_mm512_cmp_pd_mask(v[u], _mm512_setzero_pd(), _CMP_LT_OQ),
                                                 _mm512_set1_epi64(' '), _mm512_set1_epi64('-'));
    // The number's text in three words a lane: "sd.ddddd", "dddddddE", "+eee " (the
    // sign, the leading digit and the point, the digits, the exponent).
    const __m512i w0 = _mm512_or_si512(
        _mm512_or_si512(sign, _mm512_slli_epi64(_mm512_and_si512(_mm512_srli_epi64(head, 24), _mm512_set1_epi64(0xFF)), 8)),
        _mm512_or_si512(_mm512_or_si512(_mm512_set1_epi64(int64_t{'.'} << 16), _mm512_slli_epi64(_mm512_srli_epi64(head, 32), 24)),
                        _mm512_slli_epi64(tail, 56)));
    const __m512i w1 = _mm512_or_si512(_mm512_srli_epi64(tail, 8), _mm512_set1_epi64(int64_t{'E'} << 56));
    const __m512i w2 = ExponentText8(e10[u]);
    // Lane by lane into 32-byte fields: even lanes from the low words of the
    // unpacked pairs, odd ones from the high.
    const __m512i even01 = _mm512_unpacklo_epi64(w0, w1), odd01 = _mm512_unpackhi_epi64(w0, w1);
    const __m512i even2 = _mm512_unpacklo_epi64(w2, w2), odd2 = _mm512_unpackhi_epi64(w2, w2);
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    f[u][0] = _mm512_permutex2var_epi64(even01, first, even2);
    f[u][1] = _mm512_permutex2var_epi64(odd01, first, odd2);
    f[u][2] = _mm512_permutex2var_epi64(even01, second, even2);
    f[u][3] = _mm512_permutex2var_epi64(odd01, second, odd2);
  }
  for (int u = 0; u < U; ++u, out += 8 * step, values += 8) {
    PutWideField(out, lead, _mm512_castsi512_si256(f[u][0]));
    PutWideField(out + step, lead, _mm512_castsi512_si256(f[u][1]));
    PutWideField(out + 2 * step, lead, _mm512_extracti64x4_epi64(f[u][0], 1));
    PutWideField(out + 3 * step, lead, _mm512_extracti64x4_epi64(f[u][1], 1));
    PutWideField(out + 4 * step, lead, _mm512_castsi512_si256(f[u][2]));
    PutWideField(out + 5 * step, lead, _mm512_castsi512_si256(f[u][3]));
    PutWideField(out + 6 * step, lead, _mm512_extracti64x4_epi64(f[u][2], 1));
    PutWideField(out + 7 * step, lead, _mm512_extracti64x4_epi64(f[u][3], 1));
    for (unsigned m = static_cast<__mmask8>(~_kor_mask8(fast[u], zero[u])); m != 0; m &= m - 1) {
      const int i = __builtin_ctz(m);
      char tmp[32 + kFieldRoom];
      PutE(tmp, values[i], 13, width);  // exactly `width` characters here
      std::memcpy(out + static_cast<size_t>(i) * step, tmp, static_cast<size_t>(width));
    }
  }
  return out;
}
#undef NUV_EACH

// `groups` groups of eight fields, four chains at a time where there are
// enough of them.
NUV_WIDE char* PutEightFieldsAtOnce(char* out, const double* values, size_t groups, int width) {
  const PowerRegisters powers = LoadPowers(SplitPower());
  size_t g = 0;
  for (; g + 4 <= groups; g += 4, values += 32) out = PutFieldGroups<4>(out, values, width, powers);
  if (g + 2 <= groups) {
    out = PutFieldGroups<2>(out, values, width, powers);
    g += 2;
    values += 16;
  }
  if (g < groups) out = PutFieldGroups<1>(out, values, width, powers);
  return out;
}

#pragma GCC diagnostic pop

// Whether this processor runs PutEightFieldsAtOnce.
bool HasWideFields() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  return has;
}
#endif

bool FastDecompose(double v, int sig, Decimal& d) {
  uint64_t n;
  if (!FastDigits(v, sig, n, d.exp)) return false;
  d.neg = v < 0;
  d.nd = sig;
  WriteDigits(d.digits, n, sig);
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
  const int digits = std::max(minDigits, e >= 100 ? 3 : (e >= 10 ? 2 : 1));
  WriteDigits(out + n, static_cast<uint64_t>(e), digits);
  return n + digits;
}

// Mantissa "d" or "d.ddd" of a decomposed number.
int WriteMantissa(char* out, const Decimal& d) {
  out[0] = d.digits[0];
  if (d.nd == 1) return 1;
  out[1] = '.';
  std::memcpy(out + 2, d.digits + 1, static_cast<size_t>(d.nd - 1));
  return d.nd + 1;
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

int FloatToStrLength(double v, int precision) {
  const int sig = ClampSig(precision);
  auto written = [&] {
    char out[48];
    return WriteGeneral(out, v, sig, -5, 1);
  };
  if (v == 0 || !std::isfinite(v) || sig > 15) return written();
  // The digits as an integer: |v| * 10^k in [10^(sig-1), 10^sig), rounded.
  const double a = std::fabs(v);
  int be;
  std::frexp(a, &be);
  int e = static_cast<int>(std::floor((be - 1) * 0.30102999566398120));  // or one too low
  int k = sig - 1 - e;
  if (k > 22 || k < -22 || sig - 1 - (e + 1) < -22) return written();
  double t = k >= 0 ? a * kExactPow10[k] : a / kExactPow10[-k];
  if (t >= kExactPow10[sig]) {
    ++e;
    --k;
    t = k >= 0 ? a * kExactPow10[k] : a / kExactPow10[-k];
  }
  if (t < kExactPow10[sig - 1]) return written();
  const double whole = std::floor(t);
  const double frac = t - whole;
  // Scaling rounds once, by less than 2^-52 of t: a fraction that close to a
  // half is left to the written text.
  if (std::fabs(frac - 0.5) <= t * 0x1p-50) return written();
  auto q = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
  if (q == kPow10U64[sig]) {
    q /= 10;
    ++e;
  }
  int nd = sig;
  while (nd > 1 && q % 10 == 0) {
    q /= 10;
    --nd;
  }
  const int sign = v < 0 ? 1 : 0;
  if (e >= -5 && e < sig) {  // fixed: digits, a point and zeros as needed
    if (e >= 0) return sign + std::max(e + 1, nd) + (nd > e + 1 ? 1 : 0);
    return sign + 1 - e + nd;
  }
  const int ae = e < 0 ? -e : e;
  return sign + nd + (nd > 1 ? 1 : 0) + 1 + (e < 0 ? 1 : 0) + (ae >= 100 ? 3 : (ae >= 10 ? 2 : 1));
}

// Rounding to significant digits. The general text form rounds the exact binary
// value to `sig` decimal digits and the reader turns those digits back into the
// nearest double. The fast path scales by an exact power of ten and rounds; a
// value too close to a rounding tie, or outside the exact powers, goes through
// the text form itself.

namespace {
double RoundByText(double v, int sig) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, sig - 1);
  double out = v;
  std::from_chars(buf, r.ptr, out);
  return out;
}
}  // namespace

double RoundSignificant(double v, int sig) {
  if (v == 0 || !std::isfinite(v) || sig < 1 || sig > 15) return v;
  const double a = std::fabs(v);
  // Decimal exponent estimated from the binary one (off by at most one; the
  // loop below corrects it).
  int be = 0;
  std::frexp(a, &be);
  int k = sig - 1 - static_cast<int>(std::floor((be - 1) * 0.30102999566398120));
  const double lo = kExactPow10[sig - 1], hi = kExactPow10[sig];
  for (int tries = 0; tries < 3; ++tries) {
    if (k > 22 || k < -22) return RoundByText(v, sig);
    const double p = kExactPow10[k >= 0 ? k : -k];
    const double t = k >= 0 ? a * p : a / p;
    if (t >= hi) { --k; continue; }
    if (t < lo) { ++k; continue; }
    const double fl = std::floor(t);
    const double frac = t - fl;
    if (std::fabs(frac - 0.5) < 1e-6) return RoundByText(v, sig);
    const double r = frac > 0.5 ? fl + 1 : fl;
    const double out = k >= 0 ? r / p : r * p;
    return v < 0 ? -out : out;
  }
  return RoundByText(v, sig);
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
  // Mantissa: digits with an optional point; at least one digit in all. The
  // digits are kept as an integer while they fit.
  const size_t start = i;
  size_t digits = 0;
  uint64_t m = 0;
  int scale = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') m = m * 10 + static_cast<unsigned>(s[i++] - '0'), ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      m = m * 10 + static_cast<unsigned>(s[i++] - '0'), ++digits, --scale;
  }
  if (digits == 0) return false;
  bool negExp = false;
  int exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
    size_t ed = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (ed < 6) exp = exp * 10 + (s[i] - '0');
      ++i, ++ed;
    }
    if (ed == 0) return false;
    if (ed > 5) exp = 100000;  // beyond any double: the general conversion decides
  }
  if (i != s.size()) return false;

  // Up to 15 digits and a power of ten a double holds exactly: one correctly
  // rounded multiplication or division, as the general conversion gives.
  const int e10 = (negExp ? -exp : exp) + scale;
  if (digits <= 15 && e10 >= -22 && e10 <= 22) {
    const double d = static_cast<double>(m);
    const double v = e10 >= 0 ? d * kExactPow10[e10] : d / kExactPow10[-e10];
    out = neg ? -v : v;
    return true;
  }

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

namespace {

// The common case of PutE straight from the scaled integer, with copies of
// fixed length (the room after the field takes what runs over); false for
// numbers it leaves to the general way: zero, subnormal and non-finite ones,
// near-halves and the largest exponents (which that way stay within range).
template <typename Sig>
inline bool PutScaledE(char*& out, double v, Sig sigArg, int width) {
  const int sig = sigArg;
  uint64_t n;
  int e10;
  if (!(sig <= 15 && width <= 32 && std::isnormal(v) && FastDigits(v, sigArg, n, e10) && e10 < 308))
    return false;
  // The digits stay in registers: the leading one, then the rest moved down
  // to the lowest bytes and stored whole (the exponent overwrites what lies
  // beyond them).
  const unsigned __int128 digits = SixteenDigitsText(n);
  const bool neg = v < 0;
  const int len = (neg ? 1 : 0) + sig + (sig > 1 ? 1 : 0) + 5;
  const int pad = width > len ? width - len : 0;
  std::memset(out, ' ', 32);
  char* p = out + pad;
  *p = neg ? '-' : ' ';
  p += neg ? 1 : 0;
  *p++ = static_cast<char>(digits >> (8 * (16 - sig)));
  if (sig > 1) {
    *p++ = '.';
    const unsigned __int128 rest = digits >> (8 * (17 - sig));
    std::memcpy(p, &rest, 16);
    p += sig - 1;
  }
  const int a = e10 < 0 ? -e10 : e10;
  p[0] = 'E';
  p[1] = e10 < 0 ? '-' : '+';
  p[2] = static_cast<char>('0' + a / 100);
  std::memcpy(p + 3, kDigitPairs + 2 * (a % 100), 2);
  out = p + 5;
  return true;
}

}  // namespace

char* PutE(char* out, double v, int sig, int width) {
  sig = ClampSig(sig);
  if (sig == 13 && width >= 20 && width <= 32) {
    if (PutRowField(out, v, width, Pow10Mantissa())) return out - 1;
  } else if (PutScaledE(out, v, sig, width)) {
    return out;
  }
  char tmp[48];
  const int len = WriteE(tmp, v, sig, 3);
  const int pad = width > len ? width - len : 0;
  std::memset(out, ' ', static_cast<size_t>(pad));
  std::memcpy(out + pad, tmp, static_cast<size_t>(len));
  return out + pad + len;
}

char* PutFieldsE(char* out, const double* values, size_t count, int width) {
  if (width < 20 || width > 32) {
    for (size_t i = 0; i < count; ++i) {
      out = PutE(out, values[i], 13, width);
      *out++ = ' ';
    }
    return out;
  }
  size_t i = 0;
#if defined(NUV_WIDE_ROW_FIELDS)
  if (count >= 8 && HasWideFields()) {
    out = PutEightFieldsAtOnce(out, values, count / 8, width);
    i = count / 8 * 8;
  }
#endif
  const Pow10Mantissas& table = Pow10Mantissa();
  for (; i < count; ++i) {
    if (PutRowField(out, values[i], width, table)) continue;
    out = PutE(out, values[i], 13, width);
    *out++ = ' ';
  }
  return out;
}

char* PutG(char* out, double v, int width) {
  char tmp[48];
  int len;
  // Whole times, the usual case, need no rounding.
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    const bool neg = v < 0;
    auto x = static_cast<uint64_t>(neg ? -v : v);
    int nd = 1;
    while (nd < 15 && x >= kPow10U64[nd]) ++nd;
    len = 0;
    if (neg) tmp[len++] = '-';
    WriteDigits(tmp + len, x, nd);
    len += nd;
  } else {
    len = WriteGeneral(tmp, v, 15, -4, 3);
  }
  const int pad = width > len ? width - len : 0;
  std::memset(out, ' ', static_cast<size_t>(pad));
  std::memcpy(out + pad, tmp, static_cast<size_t>(len));
  return out + pad + len;
}

void AppendE(std::string& buf, double v, int sig, int width) {
  char out[kFieldRoom + 64];
  buf.append(out, static_cast<size_t>(PutE(out, v, sig, std::min(width, 64)) - out));
}

void AppendG(std::string& buf, double v, int width) {
  char out[kFieldRoom + 64];
  buf.append(out, static_cast<size_t>(PutG(out, v, std::min(width, 64)) - out));
}

}  // namespace nuv
