/*
 * Holds model output rows in a table and computes from them what a grid and a chart show. Define
 * fixes the columns first; rows then go one after another into a single block, rounded except for
 * the time. The chart functions find the plotted names in that table, work out an extent,
 * transform the points by plot mode, and report trouble through a flag in the result instead of
 * letting the exception out. The small functions around them settle scales, titles, labels, list
 * columns and display steps.
 */
#include "displaycalc.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "numfmt.h"
#include "outputfile.h"
#include "stypes.h"

namespace nuv {

// ---------------------------------------------------------------------------
// Table

void OutputTable::Define(const ModelData& md, const OutputForm& form) {
  const TModelDef& d = md.ModelDef;
  names_.clear();
  units_.clear();
  names_.push_back("Time");
  units_.push_back(d.timeunit);
  // The model's arrays are read from index 1. Time, drivers, states, processes is also the order
  // in which each row's values must arrive, because a value is tied to its name by position alone.
  for (int k = 1; k <= d.numdrivers; ++k) {
    names_.push_back(md.drive[k].name);
    units_.push_back(md.drive[k].units);
  }
  for (int k = 1; k <= d.numstates; ++k) {
    names_.push_back(md.stat[k].name);
    units_.push_back(md.stat[k].units);
  }
  for (int k = FirstOutputProcess(form, d); k <= d.numprocesses; ++k) {
    names_.push_back(md.proc[k].name);
    units_.push_back(md.proc[k].units);
  }
  // Rows stored under the former header would be misread by at(), which multiplies by the current
  // column count.
  ClearRows();
}

void OutputTable::Reserve(size_t rows) {
  data_.reserve(rows * names_.size());
#ifdef MADV_HUGEPAGE
  // Only whole 2 MB pages inside the block can be advised, so the start is rounded up and the end
  // down: a block from 3 MB to 9 MB gives 4 MB to 8 MB. A block without such a page makes no call.
  // The result is ignored because the advice affects speed only.
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<uintptr_t>(data_.data());
  const uintptr_t end = begin + data_.capacity() * sizeof(double);
  const uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1), to = end & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

void OutputTable::AppendRow(const double* values) {
  // Kept as an index, since the insert may move the block and leave a pointer dangling.
  const size_t at = data_.size();
  data_.insert(data_.end(), values, values + cols());
  RoundRow(data_.data() + at, cols());
  ++rows_;
}

void OutputTable::RoundRow(double* values, int n) {
  // The time keeps all of its (at most 15) digits.
  for (int c = 1; c < n; ++c) values[c] = RoundSignificant(values[c], kDigits);
}

void OutputTable::AppendRoundedRows(const double* values, size_t rows) {
  data_.insert(data_.end(), values, values + rows * static_cast<size_t>(cols()));
  rows_ += static_cast<int>(rows);
}

std::string OutputTable::text(int col, int row) const {
  return FloatToStr(at(col, row), col == 0 ? 15 : 6);
}

double OutputTable::columnmax(int col) const {
  if (rows_ == 0) throw std::runtime_error("The table has no rows.");
  // Starting from row 0 instead of 0 keeps the result right for a column of negative values.
  double m = at(col, 0);
  for (int r = 1; r < rows_; ++r) m = std::max(m, at(col, r));
  return m;
}

double OutputTable::columnmin(int col) const {
  if (rows_ == 0) throw std::runtime_error("The table has no rows.");
  double m = at(col, 0);
  for (int r = 1; r < rows_; ++r) m = std::min(m, at(col, r));
  return m;
}

int OutputTable::Lookup(const std::string& name) const {
  // Searching from the end decides between equal names: a process named like a state hides the
  // state.
  for (int c = cols() - 1; c >= 0; --c)
    if (names_[static_cast<size_t>(c)] == name) return c;
  return -1;
}

// ---------------------------------------------------------------------------
// Widest texts

void WidestTexts::Note(const double* row) {
  for (size_t c = 0; c < digits_.size(); ++c) {
    const int n = FloatToStrLength(row[c], digits_[c]);
    // Strictly longer, so among texts of equal length the first value noted stays.
    if (n > length_[c]) {
      length_[c] = n;
      value_[c] = row[c];
    }
  }
}

// Ties keep this object's value, so parts noted separately and merged in table order give the same
// result as one pass over all rows.
void WidestTexts::Merge(const WidestTexts& later) {
  for (size_t c = 0; c < digits_.size() && c < later.digits_.size(); ++c)
    if (later.length_[c] > length_[c]) {
      length_[c] = later.length_[c];
      value_[c] = later.value_[c];
    }
}

// ---------------------------------------------------------------------------
// Plot list

bool PlotList::Add(const std::string& name) {
  if (count_ >= kMax) return false;
  // Overwrites whatever name an earlier Remove or Clear left in this slot.
  names_[static_cast<size_t>(count_++)] = name;
  return true;
}

void PlotList::Remove(const std::string& name) {
  for (int i = 0; i < count_; ++i) {
    if (names_[static_cast<size_t>(i)] != name) continue;
    // Closes the gap in order. The last slot keeps its text but now lies past the count; a name
    // that is not listed changes nothing.
    for (int j = i; j + 1 < count_; ++j)
      names_[static_cast<size_t>(j)] = names_[static_cast<size_t>(j + 1)];
    --count_;
    return;
  }
}

// ---------------------------------------------------------------------------
// Decimal scale

double DecimalMantissa(double v, double& scale) {
  // An infinite value would never leave the first loop, as dividing it by ten leaves it infinite.
  if (!std::isfinite(v)) throw std::runtime_error("The series holds a value out of range.");
  scale = 1;
  // 2500 becomes 2.5 with scale 1000, and 0.04 becomes 4 with scale 0.01. Exactly 10 stays as it
  // is, and 0 passes both loops with scale 1.
  while (std::fabs(v) > 10) {
    v /= 10;
    scale *= 10;
  }
  while (std::fabs(v) > 0 && std::fabs(v) < 1) {
    v *= 10;
    scale /= 10;
  }
  return v;
}

DecimalScale ScaleExtent(double ymin, double ymax) {
  double sMax = 1, sMin = 1;
  ymax = DecimalMantissa(ymax, sMax);
  ymin = DecimalMantissa(ymin, sMin);
  DecimalScale d{};
  // The larger of the two scales serves both ends. For -20 to 3000 the parts are -2 with 10 and 3
  // with 1000, giving -0.02 to 3 in units of 1000. An end at 0 counts as scale 1, so 0 to 0.05
  // stays unscaled.
  if (sMax > sMin) {
    d.ymin = ymin * sMin / sMax;
    d.ymax = ymax;
    d.S = sMax;
  } else {
    d.ymax = ymax * sMax / sMin;
    d.ymin = ymin;
    d.S = sMin;
  }
  return d;
}

void PadAxisRange(double& ymin, double& ymax) {
  // An end nearer to 0 than a third of the other end is replaced by 0, and the far end is not
  // padded: 2 to 9 becomes 0 to 9. Otherwise both ends move: 5 to 9 becomes 4.6 to 9.4.
  if (ymin > 0 && ymin < ymax / 3) {
    ymin = 0;
  } else if (ymax < 0 && ymax > ymin / 3) {
    ymax = 0;
  } else {
    const double d = ymax - ymin;
    ymax += d / 10;
    ymin -= d / 10;
  }
}

std::string ScaleTitle(double S) { return "x 10^ " + FloatToStr(std::log10(S)); }

// ---------------------------------------------------------------------------
// Chart update

namespace {
// Turns the -1 of Lookup into an exception, which ComputeChart catches and reports as a failed
// update.
int ColumnOf(const OutputTable& t, const std::string& name) {
  const int c = t.Lookup(name);
  if (c < 0) throw std::runtime_error("No column named " + name + ".");
  return c;
}
double First(const OutputTable& t, int c) {
  if (t.rows() == 0) throw std::runtime_error("The table has no rows.");
  return t.at(c, 0);
}
}  // namespace

std::string TitleWithUnits(const std::string& name, const std::string& units) {
  return units.empty() ? name : name + " (" + units + ")";
}

std::string LeftAxisTitle(const OutputTable& t, const PlotList& plot, int mode, double S) {
  // The units of the plotted series, each once, in plotting order.
  std::vector<std::string> seen;
  for (int i = 0; i < plot.count(); ++i) {
    const int c = t.Lookup(plot[i]);
    // Names without a column are passed over here, so building a title does not throw for them.
    if (c < 0 || t.units(c).empty()) continue;
    if (std::find(seen.begin(), seen.end(), t.units(c)) == seen.end()) seen.push_back(t.units(c));
  }
  std::string units;
  for (const std::string& u : seen) units += (units.empty() ? "" : ", ") + u;
  std::string title;
  if (mode == kRelative)
    title = "y/y0";
  else if (mode == kCumulative)
    title = TitleWithUnits("y-y0", units);
  else
    title = units;
  // The decimal scale, where it is one.
  if (S != 1 && std::isfinite(S) && S > 0) {
    // With S = 1000 the text is "x 10^3", put in brackets when a title already stands before it.
    const std::string scale = "x 10^" + FloatToStr(std::log10(S));
    title = title.empty() ? scale : title + " (" + scale + ")";
  }
  return title.empty() ? " " : title;
}

ChartResult ComputeChart(const OutputTable& t, const PlotList& plot, const std::string& xName,
                         int mode, bool relativeUnscaled) {
  ChartResult r;
  const int x = t.Lookup(xName);
  r.bottomTitle = x >= 0 ? TitleWithUnits(t.name(x), t.units(x)) : std::string();
  const int n = plot.count();
  double Ymin = 0, Ymax = 0;
  try {
    // Done before anything can throw, so a failed update still marks every listed series as
    // active.
    for (int i = 0; i < n; ++i) r.series[static_cast<size_t>(i)].active = true;
    if (n > 0) {
      // Extent from the column minima and maxima of every plotted series.
      for (int i = 0; i < n; ++i) {
        const int c = ColumnOf(t, plot[i]);
        double y0 = 1;
        // For scaled relative change the extent is that of y / y0, and a first value of 0 has no
        // ratio. In the other cases y0 stays 1 and the column's own extremes count.
        if (mode == kRelative && !relativeUnscaled) {
          y0 = First(t, c);
          if (y0 == 0) throw std::runtime_error("First value is 0.");
        }
        const double hi = t.columnmax(c) / y0, lo = t.columnmin(c) / y0;
        // The first series sets both ends; otherwise the initial 0 would always belong to the
        // extent.
        if (i == 0 || hi > Ymax) Ymax = hi;
        if (i == 0 || lo < Ymin) Ymin = lo;
      }
      const DecimalScale d = ScaleExtent(Ymin, Ymax);
      r.ymin = d.ymin;
      r.ymax = d.ymax;
      r.S = d.S;
      // Set before the points are built, so a failure below still leaves a usable extent for the
      // axis.
      r.scaled = true;
      // Points.
      for (int i = 0; i < n; ++i) {
        ChartSeries& s = r.series[static_cast<size_t>(i)];
        const int c = ColumnOf(t, plot[i]);
        if (x < 0) throw std::runtime_error("No column named " + xName + ".");
        const double f = First(t, c);
        // Needed again because unscaled relative change skipped the check made for the extent.
        if (mode == kRelative && f == 0) throw std::runtime_error("First value is 0.");
        s.x.reserve(static_cast<size_t>(t.rows()));
        s.y.reserve(static_cast<size_t>(t.rows()));
        for (int row = 0; row < t.rows(); ++row) {
          const double y = t.at(c, row);
          // Only actual values and scaled relative change are divided by S: with S = 1000, an
          // actual 2500 is plotted as 2.5. Cumulative change stays in the column's units, matching
          // its automatic axis.
          double Y;
          if (mode == kCumulative)
            Y = y - f;
          else if (mode == kRelative)
            Y = relativeUnscaled ? y / f : (y / f) / r.S;
          else
            Y = y / r.S;
          s.x.push_back(t.at(x, row));
          s.y.push_back(Y);
        }
        s.title = t.name(c);
      }
    }
  } catch (const std::exception&) {
    // Series finished before the failure keep their points and titles.
    r.failed = true;
  }
  // Axes.
  const bool manual = mode == kActual || (mode == kRelative && !relativeUnscaled);
  if (manual && r.scaled) {
    PadAxisRange(r.ymin, r.ymax);
    r.leftManual = true;
    r.leftTitle = LeftAxisTitle(t, plot, mode, r.S);
  } else {
    r.leftManual = false;
    // Passing 1 as the scale keeps a power of ten out of the title, since these points are not
    // divided by S.
    r.leftTitle = n > 0 && !r.failed ? LeftAxisTitle(t, plot, mode, 1) : " ";
  }
  return r;
}

int ListColumnsFor(int width) {
  // In the default rounding mode halves go to the even number: 500 gives 2.5 and so 2 columns, 700
  // gives 3.5 and so 4.
  const int n = static_cast<int>(std::nearbyint(width / 200.0));
  return n < 1 ? 1 : n;
}

std::string FormatAxisValue(double v, const std::string& pattern) {
  char buf[64];
  std::string s;
  if (pattern == "#,##0.0") {
    std::snprintf(buf, sizeof buf, "%.1f", v);
    s = buf;
    const bool neg = !s.empty() && s[0] == '-';
    // The sign is taken off first so that it does not count as a digit in the grouping.
    std::string digits = s.substr(neg ? 1 : 0);
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point), rest = digits.substr(point);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
      // A comma goes in where the digits left are a multiple of three: 1234567 gets one before the
      // 2 and one before the 5.
      if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
      grouped += whole[i];
    }
    s = (neg ? "-" : "") + grouped + rest;
    // A small negative such as -0.04 rounds to a zero that still carries its sign.
    if (s == "-0.0") s = "0.0";
    return s;
  }
  // Any other pattern ends up here. Stripping zeros stops at the point, so 100.00000 becomes 100
  // and not 1.
  std::snprintf(buf, sizeof buf, "%.5f", v);
  s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// ---------------------------------------------------------------------------
// The multi-species display.

std::string SpeciesCellText(double v) { return FloatToStr(v, 4); }

ChartResult ComputeSpeciesChart(const OutputTable& t, const PlotList& plot,
                                const std::string& xName, int mode) {
  ChartResult r;
  const int x = t.Lookup(xName);
  r.bottomTitle = x >= 0 ? TitleWithUnits(t.name(x), t.units(x)) : std::string();
  const int n = plot.count();
  // True once a point has set the extent, which is then shared by all series.
  bool any = false;
  try {
    for (int i = 0; i < n; ++i) r.series[static_cast<size_t>(i)].active = true;
    for (int i = 0; i < n; ++i) {
      ChartSeries& s = r.series[static_cast<size_t>(i)];
      const int c = t.Lookup(plot[i]);
      if (c < 0) throw std::runtime_error("No column named " + plot[i] + ".");
      if (x < 0) throw std::runtime_error("No column named " + xName + ".");
      if (t.rows() == 0) throw std::runtime_error("No rows.");
      const double f = t.at(c, 0);
      if (mode == kRelative && f == 0) throw std::runtime_error("First value is 0.");
      s.x.reserve(static_cast<size_t>(t.rows()));
      s.y.reserve(static_cast<size_t>(t.rows()));
      for (int row = 0; row < t.rows(); ++row) {
        const double y = t.at(c, row);
        const double Y = mode == kRelative ? y / f : mode == kCumulative ? y - f : y;
        s.x.push_back(t.at(x, row));
        s.y.push_back(Y);
        // The extent follows the transformed values, so it fits what is plotted in each mode.
        if (!any || Y < r.ymin) r.ymin = Y;
        if (!any || Y > r.ymax) r.ymax = Y;
        any = true;
      }
      s.title = t.name(c);
    }
  } catch (const std::exception&) {
    r.failed = true;
  }
  // Both axes automatic; the left one reaches down to 0 at least.
  if (r.ymin > 0) r.ymin = 0;
  r.leftManual = false;
  r.scaled = false;
  r.S = 1;
  r.leftTitle = n > 0 && !r.failed ? LeftAxisTitle(t, plot, mode, 1) : " ";
  return r;
}

int SpeciesListColumns(int width, double slack) {
  const double a = width / 150.0;
  const double whole = std::trunc(a);
  // The slack is a share of the whole part: for width 530, a is 3.53; slack 0.2 allows up to 3.6
  // and gives 3 columns, while 0.1 allows 3.3 and rounding gives 4.
  const int n = static_cast<int>(a <= whole * (1 + slack) ? whole : std::nearbyint(a));
  return n < 1 ? 1 : n;
}

// The caller must go on with the returned step. At most one warning appears per call, and with h =
// 1 a proposed 2.5 is refused and gives 1.
double CheckDisplayStep(double proposed, double h, Dialogs& dialogs) {
  if (proposed < h) {
    dialogs.Warning(kDisplayStepBelowTimeStep);
    return h;
  }
  const double q = proposed / h;
  if (std::fabs(q - std::trunc(q)) > 0.001) {
    dialogs.Warning(kDisplayStepNotMultiple);
    return h;
  }
  return proposed;
}

bool ShownAtDisplayStep(double time, double startTime, double displayStep) {
  if (time < startTime) return false;
  // A step of zero, below zero or NaN means no thinning.
  if (!(displayStep > 0)) return true;
  // Multiples count from time 0, not from the start time: start 5 with step 2 shows 6 and 8 but
  // not 5. Both sides of a whole number are accepted because a quotient such as 0.3 / 0.1 can fall
  // just below 3.
  const double q = time / displayStep;
  const double f = std::fabs(q - std::trunc(q));
  return f < 0.001 || f > 0.999;
}

}  // namespace nuv
