// The output display's computations without any windowing: the table read
// back from an output file, the column lookup, the plot list, the extent and
// decimal scale of the left axis, and the points of the three plot modes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs.h"

namespace nuv {

struct ModelData;
struct OutputForm;

// Which axis the series chooser and the scale dialog work on.
enum class AxisMark { X, Y };

// One axis of the chart: automatic or manual range with a desired increment
// (0 lets the chart choose), linear or logarithmic.
struct AxisState {
  bool automatic = true;
  double min = 0;
  double max = 1;
  double increment = 0;
  bool log = false;
  std::string title;
};

// The "Plot as" choice.
enum PlotMode { kActual = 0, kRelative = 1, kCumulative = 2 };

// The output file as the display holds it: the names and units of its columns
// from the model's tables, and the values of every row in one block.
// Column 0 is the time (kept at 15 significant digits); every other value is
// kept rounded to 6 significant digits, the precision the grid shows and the
// chart plots.
class OutputTable {
 public:
  // Header of the columns: "Time"/timeunit, drivers, states, the model's processes.
  void Define(const ModelData& md, const OutputForm& form);
  void ClearRows() { data_.clear(); rows_ = 0; }
  // Room for `rows` rows; a large table asks for huge memory pages, which
  // spares the system a fault on every 4 KB as the rows come in.
  void Reserve(size_t rows);
  // Appends one row of cols() values read from the file.
  void AppendRow(const double* values);
  // Significant digits of every value but the time.
  static constexpr int kDigits = 6;
  // Rounds a row of n values as the table keeps them (the time whole, every
  // other value to kDigits significant digits); safe to call on any thread.
  static void RoundRow(double* values, int n);
  // Appends `rows` rows of cols() values already rounded as RoundRow rounds.
  void AppendRoundedRows(const double* values, size_t rows);

  int cols() const { return static_cast<int>(names_.size()); }
  int rows() const { return rows_; }
  double at(int col, int row) const { return data_[static_cast<size_t>(row) * cols() + col]; }
  const std::string& name(int col) const { return names_[static_cast<size_t>(col)]; }
  const std::string& units(int col) const { return units_[static_cast<size_t>(col)]; }
  const std::vector<std::string>& names() const { return names_; }
  // A data cell's text: general format, 15 digits for the time, 6 for the rest.
  std::string text(int col, int row) const;
  // The series names of the list boxes: "Time", drivers, states, model processes.
  const std::vector<std::string>& seriesNames() const { return names_; }

  // Largest and smallest value of a column over its data rows (an empty table
  // throws std::runtime_error).
  double columnmax(int col) const;
  double columnmin(int col) const;
  // The last column whose name equals `name`, or -1.
  int Lookup(const std::string& name) const;

 private:
  std::vector<std::string> names_, units_;
  std::vector<double> data_;
  int rows_ = 0;
};

// The longest text of each column over the rows noted, for sizing the grid's
// columns: its length in characters and the first value that gives it. The
// texts are the general form with the given significant digits per column;
// they are measured, never written.
class WidestTexts {
 public:
  WidestTexts() = default;
  explicit WidestTexts(std::vector<int> digits) : digits_(std::move(digits)), length_(digits_.size(), 0), value_(digits_.size(), 0) {}
  // One row of as many values as there are columns.
  void Note(const double* row);
  // The rows noted by `later`, which follow these in the table.
  void Merge(const WidestTexts& later);
  int cols() const { return static_cast<int>(digits_.size()); }
  // 0 while no row has been noted.
  int length(int col) const { return length_[static_cast<size_t>(col)]; }
  double value(int col) const { return value_[static_cast<size_t>(col)]; }

 private:
  std::vector<int> digits_, length_;
  std::vector<double> value_;
};


// The plot list: a count and ten names; entries past the count are kept.
class PlotList {
 public:
  static constexpr int kMax = 10;
  // False (nothing added) when the list already holds ten names.
  bool Add(const std::string& name);
  // Removes the first entry equal to name; the entries after it move up.
  void Remove(const std::string& name);
  void Clear() { count_ = 0; }
  int count() const { return count_; }
  const std::string& operator[](int i) const { return names_[static_cast<size_t>(i)]; }
  const std::array<std::string, kMax>& all() const { return names_; }

 private:
  int count_ = 0;
  std::array<std::string, kMax> names_;
};

inline constexpr const char* kTooManySeries = "Cannot display series. Maximum is 10 series.";
inline constexpr const char* kInvalidSeries = "Cannot update chart. Invalid series.";

// Step of the decimal scale: v brought into 1..10 (in magnitude) by powers of
// ten; `scale` receives the power of ten taken out.
double DecimalMantissa(double v, double& scale);

// The decimal scale of an extent: both ends in units of S, S a power of ten.
struct DecimalScale {
  double ymin, ymax, S;
};
DecimalScale ScaleExtent(double ymin, double ymax);

// The left axis's manual range from scaled ends: 0 pulled in as a bound when
// the data lie well away from it, else both ends padded by a tenth.
void PadAxisRange(double& ymin, double& ymax);

// "x 10^ " followed by log10(S) in its shortest general form.
std::string ScaleTitle(double S);

// An axis title: the quantity's name with its units in brackets, when it has any.
std::string TitleWithUnits(const std::string& name, const std::string& units);

// The left axis's title for the plotted series: their units (each once), "y/y0"
// for relative change, "y-y0 (units)" for cumulative change, followed by the
// decimal scale "(x 10^k)" where the values are shown in units of S = 10^k.
std::string LeftAxisTitle(const OutputTable& t, const PlotList& plot, int mode, double S);

// One chart update computed from the table.
struct ChartSeries {
  bool active = false;
  std::string title;
  std::vector<double> x, y;
};

struct ChartResult {
  std::array<ChartSeries, PlotList::kMax> series;
  std::string bottomTitle;
  bool failed = false;          // "Cannot update chart. Invalid series."
  bool scaled = false;          // the decimal scale was reached
  bool leftManual = false;      // manual left axis with [ymin, ymax]
  double ymin = 0, ymax = 0, S = 1;
  std::string leftTitle;
};

// The chart update's computation for the plot list against the X series.
// `relativeUnscaled`: relative change takes its extent from the columns as
// they are and is plotted unscaled on an automatic left axis.
ChartResult ComputeChart(const OutputTable& t, const PlotList& plot, const std::string& xName,
                         int mode, bool relativeUnscaled);

// Number of list columns for a width: max(1, round(width / 200)).
int ListColumnsFor(int width);

// Axis value labels: "#,##0.0" (thousands grouped by commas, one decimal) and
// "####0.#####" (up to five decimals, no trailing zeros).
std::string FormatAxisValue(double v, const std::string& pattern);

// ---- The display without decimal scaling, in the short cell format. ----

// A grid cell: general format with 4 significant digits, the time included.
std::string SpeciesCellText(double v);

// The chart update without decimal scaling: actual values as they are,
// relative change as y / first, cumulative change as y - first; both axes
// automatic (the left one from min(0, smallest Y) to the largest Y), no scale
// title. A missing column, or a first value of 0 for relative change, fails
// the update.
ChartResult ComputeSpeciesChart(const OutputTable& t, const PlotList& plot,
                                const std::string& xName, int mode);

// How many columns a list box of `width` pixels gets, 150 pixels a column:
// a := width / 150 rounded, except that a at most `slack` (0.2 for the series
// list, 0.1 for the series chooser) above its whole part gives the whole part.
// At least one column.
int SpeciesListColumns(int width, double slack);

inline constexpr const char* kDisplayStepBelowTimeStep =
    "Display Step must be greater than or equal to the Time Step. Display step set to current "
    "Time step.";
inline constexpr const char* kDisplayStepNotMultiple = "Display Step must be a multiple of Time Step.";

// The display step proposed for the output table, checked against the
// integrator time step h: below h, or not a whole multiple of h, it is refused
// with a warning and h is used instead.
double CheckDisplayStep(double proposed, double h, Dialogs& dialogs);

// Whether an output row at `time` is shown in the output table thinned to
// `displayStep`: at or after the start time and on a multiple of the step.
bool ShownAtDisplayStep(double time, double startTime, double displayStep);

}  // namespace nuv
