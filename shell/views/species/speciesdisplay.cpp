/*
 * Computes the multi-species display's cell texts, chart series and list column counts without
 * touching a window. The chart looks up each plotted name in the output table, converts its column
 * according to the mode and widens one common Y range.
 */
#include "speciesdisplay.h"

#include <cmath>
#include <stdexcept>

#include "numfmt.h"

namespace nuv {

std::string SpeciesCellText(double v) { return FloatToStr(v, 4); }

ChartResult ComputeSpeciesChart(const OutputTable& t, const PlotList& plot,
                                const std::string& xName, int mode) {
  ChartResult r;
  const int x = t.Lookup(xName);
  r.bottomTitle = x >= 0 ? t.name(x) : std::string();
  const int n = plot.count();
  bool any = false;
  try {
    // Marked before any series is filled: after a failure the series not reached are active but
    // have no points.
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
        // With a first value of 4, y = 6 becomes 1.5 in relative mode, 2 in cumulative mode and
        // stays 6 otherwise.
        const double Y = mode == kRelative ? y / f : mode == kCumulative ? y - f : y;
        s.x.push_back(t.at(x, row));
        s.y.push_back(Y);
        if (!any || Y < r.ymin) r.ymin = Y;
        if (!any || Y > r.ymax) r.ymax = Y;
        any = true;
      }
      s.title = t.name(c);
    }
  } catch (const std::exception&) {
    // The exception's text is dropped; the caller sees only this flag.
    r.failed = true;
  }
  // Both axes automatic; the left one reaches down to 0 at least.
  if (r.ymin > 0) r.ymin = 0;
  r.leftManual = false;
  r.scaled = false;
  r.S = 1;
  r.leftTitle = " ";
  return r;
}

int SpeciesListColumns(int width, double slack) {
  const double a = width / 150.0;
  const double whole = std::trunc(a);
  // The slack is a fraction of the whole part. With 0.2, width 480 gives a = 3.2, within 3.6, so 3
  // columns; width 560 gives about 3.73, which rounds to 4.
  const int n = static_cast<int>(a <= whole * (1 + slack) ? whole : std::nearbyint(a));
  return n < 1 ? 1 : n;
}

}  // namespace nuv
