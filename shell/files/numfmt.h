// Number formats of the model files and boxes. They differ from printf where
// the stored files need it: scientific numbers have at least three exponent
// digits and an upper-case "E", the general form switches to scientific outside
// 1e-4..1e15, and so on, so that every file written reads back column for
// column. Every number is exactly rounded, and the decimal separator is always
// a point, whatever the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nuv {

// The powers of ten a double holds exactly, 10^0 .. 10^22.
inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Scientific with `sig` significant digits: 1.00000000000000E+002 (sig 15),
// 1.000000000000E+002 (sig 13). Zero gives 0.00000000000000E+000.
std::string FormatE(double v, int sig);

// The "%g" form: 15 significant digits; fixed without trailing zeros (no point
// for whole values) when 1e-4 <= |v| < 1e15, else scientific with "E", a "-"
// only for negative exponents and at least three exponent digits: 999, 0.5, 1E-005.
std::string FormatG(double v);

// The shortest general decimal form (up to `precision` significant digits, no
// trailing zeros): fixed when 1e-5 <= |v| < 10^precision, else scientific with the
// fewest exponent digits: 0.1, 365, 1E-6, 1E20. Used for driver rows, grids, labels.
std::string FloatToStr(double v, int precision = 15);

// The length of FloatToStr(v, precision), found without writing the text:
// quick for numbers of no more digits than `precision`, such as the display's
// rounded values and whole times.
int FloatToStrLength(double v, int precision = 15);

// v rounded to `sig` significant digits (1..15), exactly as the general text
// form with that many digits reads back; zero, infinities and NaN as they are.
double RoundSignificant(double v, int sig);

// The nuvspecies parameter file's value column: right-aligned scientific number
// of width 23 with 15 significant digits and four exponent digits:
// " 1.00000000000000E+0002", "-1.00000000000000E+0002".
std::string FormatReal23(double v);

// Padding: left-aligned (text then blanks) or right-aligned in `width`; with
// `cut` the text is cut to `width` characters first ("%-25.25s", "%25.25s").
std::string PadRight(std::string_view s, int width, bool cut);
std::string PadLeft(std::string_view s, int width, bool cut);

// The text-to-number conversion: optional sign, digits, optional point with
// digits, optional exponent introduced by E or e; surrounding blanks allowed.
// A point may also stand first or last (".5", "5."); "INF", "-INF" and "NAN",
// as the formats above write them, read back. Never depends on the locale.
bool TryStrToFloat(std::string_view s, double& out);
// As above; throws EConvertError("'<s>' is not a valid floating point value").
double StrToFloat(std::string_view s);

// Field writers of the output rows: v right-aligned in `width` characters
// (a wider number is kept whole) written at `out`, which must have room for
// width + kFieldRoom characters; they return the end of the field. PutE gives
// "%<width>.<sig-1>e" with the files' exponent, PutG the FormatG form.
constexpr int kFieldRoom = 64;
char* PutE(char* out, double v, int sig, int width);
char* PutG(char* out, double v, int width);
// The output rows' run of fields: `count` values, each as PutE with 13
// significant digits in `width` characters and a blank after it.
char* PutFieldsE(char* out, const double* values, size_t count, int width);
// The same, appended to buf (widths up to 64).
void AppendE(std::string& buf, double v, int sig, int width);
void AppendG(std::string& buf, double v, int width);

}  // namespace nuv
