// The multi-species program's output display rules that need no window: the
// table's cell text, the chart without decimal scaling and the number of
// columns of its list boxes.
#pragma once

#include <string>

#include "displaycalc.h"

namespace nuv {

// A grid cell: general format with 4 significant digits, the time included.
std::string SpeciesCellText(double v);

// The chart update: actual values as they are, relative change as y / first,
// cumulative change as y - first; both axes automatic (the left one from
// min(0, smallest Y) to the largest Y), no scale title. A missing column, or a
// first value of 0 for relative change, fails the update.
ChartResult ComputeSpeciesChart(const OutputTable& t, const PlotList& plot,
                                const std::string& xName, int mode);

// How many columns a list box of `width` pixels gets, 150 pixels a column:
// a := width / 150 rounded, except that a at most `slack` (0.2 for the series
// list, 0.1 for the series chooser) above its whole part gives the whole part.
// At least one column.
int SpeciesListColumns(int width, double slack);

}  // namespace nuv
