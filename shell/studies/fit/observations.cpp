/*
 * Turns observed data, from a CSV file or from the driver file, into a flat list of points that
 * refer by index to a table of series, and then gives the series their weights. Both readers
 * resolve names to output columns before they take in values, so a point's series index is valid
 * from the moment it is stored. They finish by sorting on time and refuse input that yields no
 * point. Weighting is a separate step to run after reading, since it needs the complete set of
 * points.
 */
#include "observations.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "freeparams.h"
#include "numfmt.h"
#include "textio.h"

namespace nuv::fit {

namespace {

std::string Trim(std::string_view s) { return std::string(textio::Trim(s)); }

// A header cell without blanks around it and without the quotes a spreadsheet may add.
std::string HeaderCell(std::string_view s) {
  std::string t = Trim(s);
  // The size test keeps a lone quote from being taken for a pair. Blanks inside the quotes go too,
  // so '" Cp "' gives Cp.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = Trim(std::string_view(t).substr(1, t.size() - 2));
  return t;
}

// Gives at least one cell, even for an empty line, and keeps empty cells: "1,,3," gives "1", "",
// "3" and "". The CSV reader relies on this to keep values under their own columns.
std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> cells;
  size_t b = 0;
  for (;;) {
    const size_t c = line.find(',', b);
    cells.push_back(line.substr(b, c == std::string::npos ? std::string::npos : c - b));
    if (c == std::string::npos) return cells;
    b = c + 1;
  }
}

std::string Where(const std::string& file, long line) { return file + ", line " + std::to_string(line); }

// Points with equal times stay in the order they were read, so the result is the same from run to
// run.
void SortByTime(Observations& o) {
  std::stable_sort(o.points.begin(), o.points.end(),
                   [](const ObservedPoint& a, const ObservedPoint& b) { return a.time < b.time; });
}

}  // namespace

Observations ReadObservationCsv(const std::string& fileName, const std::vector<OutputColumn>& cols) {
  textio::RequireRegularFile(fileName);  // a folder is named as such, not read as an empty file
  std::ifstream in(fileName);
  if (!in) throw FitError("Cannot open observation file " + fileName);
  Observations obs;
  std::string line;
  long lineNo = 0;
  // An empty vector also means that the header has not been read yet. The header branch either
  // throws or adds at least one entry, so it is entered successfully once.
  std::vector<int> seriesOfCell;  // per header cell after the time: its series
  while (std::getline(in, line)) {
    ++lineNo;
    // Blank lines are counted before they are skipped, so the line numbers in messages match the
    // file.
    if (Trim(line).empty()) continue;
    const std::vector<std::string> cells = SplitCommas(line);
    if (seriesOfCell.empty()) {
      // The header: the time, then output column names.
      const std::string first = HeaderCell(cells[0]);
      if (cells.size() < 2)
        throw FitError(Where(fileName, lineNo) + ": the header must name the time and at least one output column");
      if (first.empty())
        throw FitError(Where(fileName, lineNo) + ": the first column must be the time");
      for (size_t c = 1; c < cells.size(); ++c) {
        const std::string name = HeaderCell(cells[c]);
        const int col = FindOutputColumn(cols, name);
        if (col < 0)
          throw FitError(Where(fileName, lineNo) + ", column " + std::to_string(c + 1) + ": '" + name +
                         "' is not a column of the output file");
        // Compares column indices rather than texts, so two spellings that resolve to the same
        // column also count as a repeat. A repeated column would put two series on one model
        // output.
        for (const ObservedSeries& s : obs.series)
          if (s.column == col)
            throw FitError(Where(fileName, lineNo) + ", column " + std::to_string(c + 1) + ": '" + name +
                           "' is named twice");
        // The label is the output file's own name for the column, not the spelling used in the
        // CSV. Weight 1 and sd 0 stand until SetWeights runs.
        obs.series.push_back({cols[static_cast<size_t>(col)].name, col, 1, 0});
        seriesOfCell.push_back(static_cast<int>(obs.series.size()) - 1);
      }
      continue;
    }
    // Only surplus cells are an error. With a time and two columns in the header, a row of two
    // cells is accepted and its last column counts as missing, while a row of four is refused.
    if (cells.size() > seriesOfCell.size() + 1)
      throw FitError(Where(fileName, lineNo) + ": " + std::to_string(cells.size()) + " cells, the header names " +
                     std::to_string(seriesOfCell.size() + 1));
    double t;
    if (!TryStrToFloat(cells[0], t))
      throw FitError(Where(fileName, lineNo) + ": the time '" + Trim(cells[0]) + "' is not a number");
    // A NaN time would also break the ordering that SortByTime's comparison needs.
    if (!std::isfinite(t))
      throw FitError(Where(fileName, lineNo) + ": the time '" + Trim(cells[0]) + "' is not a finite number");
    for (size_t c = 1; c < cells.size(); ++c) {
      if (Trim(cells[c]).empty()) continue;  // a missing value
      double v;
      const ObservedSeries& s = obs.series[static_cast<size_t>(seriesOfCell[c - 1])];
      if (!TryStrToFloat(cells[c], v) || !std::isfinite(v))
        throw FitError(Where(fileName, lineNo) + ", column '" + s.label + "': '" + Trim(cells[c]) +
                       "' is not a number");
      obs.points.push_back({seriesOfCell[c - 1], t, v, Where(fileName, lineNo)});
    }
  }
  if (seriesOfCell.empty()) throw FitError("Observation file " + fileName + " is empty");
  if (obs.points.empty()) throw FitError("Observation file " + fileName + " holds no observation");
  SortByTime(obs);
  return obs;
}

DriverPair ParsePair(const std::string& text) {
  // Splits at the first '=', so "A=B=C" pairs driver "A" with column "B=C".
  const auto eq = text.find('=');
  if (eq == std::string::npos || Trim(text.substr(0, eq)).empty() || Trim(text.substr(eq + 1)).empty())
    throw FitError("Pairing '" + text + "' must be given as DRIVER=COLUMN");
  return {Trim(text.substr(0, eq)), Trim(text.substr(eq + 1))};
}

Observations ReadDriverObservations(const std::string& fileName, const ModelData& md, DriverForm form,
                                    const std::vector<DriverPair>& pairs, const std::vector<OutputColumn>& cols,
                                    double from, double to, std::optional<double> missing) {
  const int nd = md.ModelDef.numdrivers;
  Observations obs;
  std::vector<int> driverOf;
  for (const DriverPair& p : pairs) {
    int driver = -1;
    // md.drive counts from 1. The search runs downwards and stops at the first match, so when
    // several drivers match, the one with the highest index is taken.
    for (int k = nd; k >= 1 && driver < 0; --k)
      if (md.drive[k].symbol == p.driver || Trim(md.drive[k].name) == p.driver) driver = k;
    if (driver < 0) throw FitError("'" + p.driver + "' is not a driver of " + md.ModelDef.modelname);
    const int col = FindOutputColumn(cols, p.column);
    if (col < 0) throw FitError("'" + p.column + "' is not a column of the output file");
    obs.series.push_back({cols[static_cast<size_t>(col)].name, col, 1, 0});
    driverOf.push_back(driver);
  }
  if (obs.series.empty()) throw FitError("No observed series: pair a driver with an output column");

  DriverFile file(form, md.caps.drivers);
  if (!file.Open(fileName, nd, md.drive, md.ModelDef, false))
    throw FitError("Cannot open driver file " + fileName);
  std::vector<double> row(static_cast<size_t>(nd) + 1);
  double t;
  long rowNo = 0;
  try {
    while (file.ReadLine(t, nd, row.data())) {
      ++rowNo;
      // The sign must go before the range test: a row at -2.5 counts as time 2.5 and would
      // otherwise fall before a run that starts at 0.
      t = std::fabs(t);  // a negative time only asks for interpolation
      if (t < from || t > to) continue;
      for (size_t s = 0; s < driverOf.size(); ++s) {
        // The row is filled from index 0 while driver numbers start at 1, hence the shift.
        const double v = row[static_cast<size_t>(driverOf[s] - 1)];
        // The test is exact and applies to one driver at a time, so the other paired drivers of
        // the same row still give their points. Without a missing code, each value counts.
        if (missing && v == *missing) continue;
        obs.points.push_back({static_cast<int>(s), t, v, fileName + ", data row " + std::to_string(rowNo)});
      }
    }
  } catch (const Exception& e) {
    throw FitError(e.what());
  }
  file.Close();
  if (obs.points.empty())
    throw FitError("The driver file " + fileName + " holds no observation of the paired drivers within the run");
  SortByTime(obs);
  return obs;
}

// Takes the mean in one pass and the squared deviations in a second, dividing by n - 1. Values 2,
// 4 and 6 have mean 4 and squares summing to 8, so sd is 2 and the weight 1/4. With fewer than two
// points sd is 0, which also avoids dividing by zero.
std::vector<std::string> SetWeights(Observations& obs, bool bySd) {
  std::vector<std::string> notes;
  for (size_t s = 0; s < obs.series.size(); ++s) {
    double sum = 0, sum2 = 0;
    long n = 0;
    for (const ObservedPoint& p : obs.points)
      if (p.series == static_cast<int>(s)) {
        sum += p.value;
        ++n;
      }
    const double mean = n ? sum / static_cast<double>(n) : 0;
    for (const ObservedPoint& p : obs.points)
      if (p.series == static_cast<int>(s)) sum2 += (p.value - mean) * (p.value - mean);
    ObservedSeries& series = obs.series[s];
    series.sd = n > 1 ? std::sqrt(sum2 / static_cast<double>(n - 1)) : 0;
    // Resetting first makes a repeated call independent of the weights left by an earlier one.
    series.weight = 1;
    if (bySd) {
      if (series.sd > 0)
        series.weight = 1 / (series.sd * series.sd);
      else
        notes.push_back("The observations of " + series.label + " do not vary: its residuals keep weight 1");
    }
  }
  return notes;
}

}  // namespace nuv::fit
