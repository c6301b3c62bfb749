#include <gtest/gtest.h>

#include <cfenv>

#include <cfloat>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numfmt.h"
#include "stypes.h"

namespace nuv {
namespace {

struct ECase {
  double v;
  int sig;
  const char* text;
};

TEST(NumberFormat, ScientificForm) {
  const double inf = std::numeric_limits<double>::infinity();
  const ECase cases[] = {
      {100, 15, "1.00000000000000E+002"},
      {100, 13, "1.000000000000E+002"},
      {0, 15, "0.00000000000000E+000"},
      {-2.5, 15, "-2.50000000000000E+000"},
      {0.001, 15, "1.00000000000000E-003"},
      {1.23456789012345678, 13, "1.234567890123E+000"},
      {1.9999999999999996, 13, "2.000000000000E+000"},  // rounds into the next digit
      {999.9999999999999, 15, "1.00000000000000E+003"},  // rounds into the next decade
      {-9.99999999999999999e-7, 13, "-1.000000000000E-006"},
      {1.5e-300, 15, "1.50000000000000E-300"},
      {1.7976931348623157e308, 15, "1.79769313486231E+308"},
      {5e-324, 15, "4.94065645841247E-324"},
      {std::nan(""), 15, "NAN"},
      {inf, 15, "INF"},
      {-inf, 13, "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatE(c.v, c.sig), c.text) << c.v << " sig " << c.sig;
}

struct GCase {
  double v;
  const char* g;         // FormatG
  const char* shortest;  // FloatToStr
};

TEST(NumberFormat, GeneralAndShortestForms) {
  const GCase cases[] = {
      {999, "999", "999"},
      {365, "365", "365"},
      {0.5, "0.5", "0.5"},
      {0, "0", "0"},
      {-0.25, "-0.25", "-0.25"},
      {0.1, "0.1", "0.1"},
      {1.0 / 3, "0.333333333333333", "0.333333333333333"},
      {0.0001, "0.0001", "0.0001"},
      {1e-5, "1E-005", "0.00001"},
      {1e-6, "1E-006", "1E-6"},
      {1.25e-7, "1.25E-007", "1.25E-7"},
      {123456789012345, "123456789012345", "123456789012345"},
      {999999999999999.9, "1E015", "1E15"},  // rounds up to 15 digits, then scientific
      {1e15, "1E015", "1E15"},
      {1e20, "1E020", "1E20"},
      {-1.5e20, "-1.5E020", "-1.5E20"},
      {2.5e-300, "2.5E-300", "2.5E-300"},
      {std::nan(""), "NAN", "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatG(c.v), c.g) << c.v;
    EXPECT_EQ(FloatToStr(c.v), c.shortest) << c.v;
  }
}

// The length found without writing equals the written text's, for rounded
// values, whole numbers, halves and anything else.
TEST(NumberFormat, LengthWithoutWritingAgreesWithTheText) {
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<int> decade(-12, 20);
  std::uniform_real_distribution<double> unit(-10, 10);
  for (int i = 0; i < 100000; ++i) {
    double v = unit(gen) * std::pow(10.0, decade(gen));
    if (i % 4 == 1) v = StrToFloat(FloatToStr(v, 6));  // as the display rounds
    if (i % 4 == 2) v = std::round(v);
    if (i % 4 == 3) v = (std::floor(std::fabs(v) * 1e3) + 0.5) / 1e3;
    for (int precision : {4, 6, 15})
      ASSERT_EQ(FloatToStrLength(v, precision), static_cast<int>(FloatToStr(v, precision).size()))
          << v << " " << precision;
  }
  for (double v : {0.0, -0.0, 1e-5, 9.999995e-6, 999999.5, 1e6, -1e300, 5e-324, DBL_MAX, HUGE_VAL, std::nan("")})
    for (int precision : {4, 6, 15})
      EXPECT_EQ(FloatToStrLength(v, precision), static_cast<int>(FloatToStr(v, precision).size())) << v;
}

TEST(NumberFormat, UnformattedRealOfWidth23) {
  EXPECT_EQ(FormatReal23(100), " 1.00000000000000E+0002");
  EXPECT_EQ(FormatReal23(-100), "-1.00000000000000E+0002");
  EXPECT_EQ(FormatReal23(0), " 0.00000000000000E+0000");
  EXPECT_EQ(FormatReal23(1e-300), " 1.00000000000000E-0300");
}

TEST(NumberFormat, AppendRightAlignsWithoutCutting) {
  std::string buf = "x";
  AppendE(buf, 100, 13, 25);
  AppendE(buf, -1.5, 13, 20);
  AppendG(buf, 365, 25);
  EXPECT_EQ(buf, "x      1.000000000000E+002-1.500000000000E+000" + std::string(22, ' ') + "365");
  buf.clear();
  AppendE(buf, 1, 15, 10);  // wider than the field: kept whole
  EXPECT_EQ(buf, "1.00000000000000E+000");
  // Times: whole ones are written directly, the rest as FormatG does.
  for (double t : {0.0, -0.0, 1.0, -1.0, 365.0, 99999999999999.0, 999999999999999.0, 1e15, 0.5, -2.25, 1e-5}) {
    buf.clear();
    AppendG(buf, t, 25);
    EXPECT_EQ(buf, PadLeft(FormatG(t), 25, false)) << t;
  }
}

TEST(NumberFormat, Padding) {
  EXPECT_EQ(PadRight("abc", 5, true), "abc  ");
  EXPECT_EQ(PadLeft("abc", 5, true), "  abc");
  EXPECT_EQ(PadRight("abcdef", 4, true), "abcd");
  EXPECT_EQ(PadLeft("abcdef", 4, true), "abcd");
  EXPECT_EQ(PadRight("abcdef", 4, false), "abcdef");
}

TEST(NumberParse, AcceptedSyntax) {
  const struct {
    const char* text;
    double v;
  } good[] = {
      {"1.5", 1.5},   {"  -2  ", -2},    {"+3e2", 300},     {"1E-005", 1e-5},
      {"\t7\t", 7},   {"1.00000000000000E+0002", 100},      {"-0.25e+1", -2.5},
      {".5", 0.5},    {"5.", 5},         {"1e-400", 0},     {"INF", HUGE_VAL},
  };
  for (const auto& c : good) {
    double v = -1;
    EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
    EXPECT_EQ(v, c.v) << c.text;
  }
  const char* bad[] = {"", "   ", "abc", "1,5", "1.5x", "1e", "e5", "--1", "1 2",
                       "0x10", ".", "1e+", "1e999", "1.5.2"};
  for (const char* text : bad) {
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(text, v)) << text;
    EXPECT_EQ(v, 42) << text;
  }
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("nan", v));
  EXPECT_TRUE(std::isnan(v));
}

// Short decimals are converted directly; they read as the general conversion
// reads them, to the last bit.
TEST(NumberParse, ShortDecimalsReadAsTheGeneralConversion) {
  std::mt19937_64 gen(11);
  std::uniform_int_distribution<int> digits(1, 17), point(0, 17), exponent(-30, 30), digit(0, 9);
  for (int i = 0; i < 100000; ++i) {
    std::string text = (i % 3 == 0) ? "-" : "";
    const int n = digits(gen), at = point(gen);
    for (int k = 0; k < n; ++k) {
      if (k == at) text += '.';
      text += static_cast<char>('0' + digit(gen));
    }
    if (i % 2) text += (i % 4 == 1 ? "E" : "e") + std::to_string(exponent(gen));
    double expected = 0;
    const char* first = text.data() + (text[0] == '-' ? 1 : 0);
    std::from_chars(first, text.data() + text.size(), expected);
    if (text[0] == '-') expected = -expected;
    double got = 0;
    ASSERT_TRUE(TryStrToFloat(text, got)) << text;
    ASSERT_EQ(got, expected) << text;
    ASSERT_EQ(std::signbit(got), std::signbit(expected)) << text;
  }
}

TEST(NumberParse, StrToFloatNamesTheText) {
  try {
    StrToFloat("12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12a' is not a valid floating point value");
  }
}

TEST(NumberParse, FifteenDigitTextReadsBackToTheSameText) {
  const double values[] = {0.1, 1.0 / 3, -123.456e-78, 6.02214076e23, 2.2250738585072014e-308};
  for (double v : values) {
    const std::string e = FormatE(v, 15);
    EXPECT_EQ(FormatE(StrToFloat(e), 15), e);
    EXPECT_EQ(StrToFloat(FloatToStr(v, 17)), v);
  }
}

}  // namespace
}  // namespace nuv

namespace nuv {
namespace {

// The digits and exponent of the exactly rounded conversion, written the files' way.
std::string ReferenceE(double v, int sig) {
  char tmp[64];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, sig - 1);
  std::string s(tmp, r.ptr);
  const size_t e = s.find('e');
  const int exp = std::stoi(s.substr(e + 1));
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%03d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  s = s.substr(0, e) + ex;
  return s == "-0" + s.substr(2) ? s.substr(1) : s;
}

// A field as the output rows write it.
std::string RowField(double v, int sig) {
  char out[25 + kFieldRoom];
  return std::string(out, PutE(out, v, sig, 25));
}

// Fields of 13 digits written as a run, the way the rows are, at the widths of
// the programs' files and the widest the row writer takes; each must equal its
// reference field and blank. The run starts one field in, so that a write
// before a field would show. (Runs of eight and more are written eight fields
// at a time where the processor can.)
void ExpectRunOfFields(const std::vector<double>& values) {
  for (int width : {25, 20, 32}) {
    std::string expected = PadLeft("x", width, false) + " ";
    for (double v : values) expected += PadLeft(ReferenceE(v, 13), width, false) + " ";
    std::string buf(expected.size() + kFieldRoom, '#');
    buf.replace(0, static_cast<size_t>(width) + 1, expected, 0, static_cast<size_t>(width) + 1);
    char* end = PutFieldsE(buf.data() + width + 1, values.data(), values.size(), width);
    ASSERT_EQ(std::string(buf.data(), end), expected) << "width " << width;
  }
}

TEST(NumberFormat, RoundingAgreesWithExactConversion) {
  std::mt19937_64 gen(12345);
  std::uniform_int_distribution<int> decade(-30, 30);
  std::uniform_int_distribution<int> shortDigits(1, 999999);
  std::vector<double> run;
  for (int i = 0; i < 200000; ++i) {
    double v;
    switch (i % 3) {
      case 0: {  // any bit pattern
        const uint64_t bits = gen();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        break;
      }
      case 1: {  // decimals that end on a half just after the 13th or 15th digit
        const double head = (i & 8) ? std::uniform_int_distribution<int64_t>(
                                          1000000000000, 9999999999999)(gen)
                                    : std::uniform_int_distribution<int64_t>(
                                          100000000000000, 899999999999999)(gen);
        v = (head * 10 + 5) * std::pow(10.0, decade(gen));
        if (i & 16) v = (shortDigits(gen) + 0.5) * std::pow(10.0, decade(gen));
        break;
      }
      default:  // values near whole decades
        v = std::nextafter(std::pow(10.0, decade(gen)), (i & 4) ? 0.0 : HUGE_VAL);
    }
    for (int sig : {13, 15}) {
      const std::string ref = ReferenceE(v, sig);
      ASSERT_EQ(FormatE(v, sig), ref) << v;
      ASSERT_EQ(RowField(v, sig), PadLeft(ref, 25, false)) << v;
    }
    run.push_back(v);
    if (run.size() == 64) {
      ExpectRunOfFields(run);
      run.clear();
    }
  }
}

// The cases where a fast conversion goes wrong first: exact halves, whole
// decades and their neighbours, last eight digits all zeros or all nines, the
// ends of the normal and subnormal ranges, negative zero.
TEST(NumberFormat, HardCasesAgreeWithExactConversion) {
  const double hard[] = {
      1000000000000.5, 1000000000001.5, 100000000000000.5, 0.125, 2.5, 1e-5 * 5,
      1e22, 1e23, 1e-300, 1e300, 1e15, 1e-4, std::nextafter(1e15, 0.0), std::nextafter(1e-4, 1.0),
      9.9999999999995, 9.99999999999995e100, 0.30000000000000004,
      1.2345, 1.234599999999, 9.999999999999, 7.000000000001e-7,
      DBL_MIN, std::nextafter(DBL_MIN, 0.0), DBL_TRUE_MIN, 2 * DBL_TRUE_MIN,
      1.797693134862314e308, -0.0};
  for (double v : hard)
    for (double sv : {v, -v})
      for (int sig : {13, 15}) {
        EXPECT_EQ(FormatE(sv, sig), ReferenceE(sv, sig)) << sv << " " << sig;
        EXPECT_EQ(RowField(sv, sig), PadLeft(ReferenceE(sv, sig), 25, false)) << sv << " " << sig;
      }
  std::vector<double> run;
  for (double v : hard) run.insert(run.end(), {v, -v});
  ExpectRunOfFields(run);
  EXPECT_EQ(FormatE(-0.0, 13), "0.000000000000E+000");
  EXPECT_EQ(FormatG(-0.0), "0");
  EXPECT_EQ(FormatE(DBL_TRUE_MIN, 13), "4.940656458412E-324");
  EXPECT_EQ(FormatE(DBL_MIN, 13), "2.225073858507E-308");
}

// Writing a row raises no floating-point flag but inexact, whatever it holds:
// the run tests the flags to find a failing evaluation, and rows may be
// written on its thread.
TEST(NumberFormat, RowsRaiseNoFloatingPointFlag) {
  const double odd[] = {HUGE_VAL, -HUGE_VAL, std::nan(""), DBL_TRUE_MIN, -DBL_MIN / 3, DBL_MAX, 0.0, -0.0};
  std::vector<double> run;
  for (int i = 0; i < 40; ++i) run.push_back(i % 5 == 0 ? 1.5 * i : odd[i % 8]);
  std::string buf(run.size() * 33 + kFieldRoom, ' ');
  std::feclearexcept(FE_ALL_EXCEPT);
  PutFieldsE(buf.data(), run.data(), run.size(), 25);
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW), 0);
}

// Rounding never carries a finite number past the largest double, so that
// everything written reads back.
TEST(NumberFormat, NumbersNearTheLargestDoubleReadBack) {
  for (double v : {DBL_MAX, 1.797693134862315e308, std::nextafter(DBL_MAX, 0.0)}) {
    for (double sv : {v, -v}) {
      for (const std::string& text : {FormatE(sv, 15), FormatE(sv, 13), FormatG(sv), FloatToStr(sv), FormatReal23(sv)}) {
        double back = 0;
        EXPECT_TRUE(TryStrToFloat(text, back)) << text;
        EXPECT_TRUE(std::isfinite(back)) << text;
      }
    }
  }
  EXPECT_EQ(FormatE(DBL_MAX, 15), "1.79769313486231E+308");
  EXPECT_EQ(FormatG(-DBL_MAX), "-1.79769313486231E308");
  EXPECT_EQ(FormatE(DBL_MAX, 13), "1.797693134862E+308");
}

}  // namespace
}  // namespace nuv
