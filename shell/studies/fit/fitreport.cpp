#include "fitreport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "numfmt.h"

namespace nuv::fit {

namespace {

std::string Num(double v, int sig = 6) { return std::isnan(v) ? "-" : FloatToStr(v, sig); }

std::string Label(const FreeParameter& p) {
  return p.symbol.empty() || p.symbol == p.name ? p.name : p.symbol;
}

// A CSV cell: quoted when it holds a comma or a quote.
std::string Cell(const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

std::string ResultText(const FitResult& r) {
  std::ostringstream o;
  size_t w = 9;
  for (const Estimate& e : r.estimates) w = std::max(w, Label(e.par).size());
  auto row = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                 const std::string& e, const std::string& f) {
    o << PadRight(a, static_cast<int>(w), false) << "  " << PadLeft(b, 12, false) << "  " << PadLeft(c, 12, false)
      << "  " << PadLeft(d, 11, false) << "  " << PadRight(e, 27, false) << "  " << f << "\n";
  };
  row("parameter", "start", "estimate", "std. error", "95 % interval", "bound");
  for (const Estimate& e : r.estimates)
    row(Label(e.par), Num(e.par.start), Num(e.value), Num(e.se, 3),
        std::isnan(e.se) ? "-" : Num(e.low95) + " to " + Num(e.high95), e.boundHit.empty() ? "" : e.boundHit);
  o << "\ncost before " << Num(r.startCost) << ", after " << Num(r.cost) << "; " << r.runs << " runs ("
    << r.searchRuns << " for the search, " << r.failedRuns << " failed); method " << r.methodUsed << ": "
    << r.stopReason << "\n";
  if (!r.correlation.empty()) {
    o << "\ncorrelation\n";
    for (size_t j = 0; j < r.estimates.size(); ++j) {
      o << PadRight(Label(r.estimates[j].par), static_cast<int>(w), false);
      for (size_t k = 0; k <= j; ++k) o << "  " << PadLeft(Num(r.correlation[j][k], 3), 7, false);
      o << "\n";
    }
  }
  if (!std::isnan(r.collinearity)) o << "collinearity index " << Num(r.collinearity, 3) << "\n";
  for (const std::string& w2 : r.warnings) o << "warning: " << w2 << "\n";
  return o.str();
}

void WriteReport(const std::string& fileName, const FitResult& r, const Observations& obs) {
  const std::string tmp = fileName + ".tmp";
  {
    std::ofstream f(tmp);
    if (!f) throw FitError("Cannot write report file " + fileName);
    f << "parameter,name,start,estimate,std_error,low_95,high_95,lower_bound,upper_bound,bound_hit\n";
    for (const Estimate& e : r.estimates)
      f << Cell(e.par.symbol) << "," << Cell(e.par.name) << "," << Num(e.par.start, 15) << "," << Num(e.value, 15)
        << "," << Num(e.se, 15) << "," << Num(e.low95, 15) << "," << Num(e.high95, 15) << ","
        << Num(e.par.low, 15) << "," << Num(e.par.high, 15) << "," << e.boundHit << "\n";
    f << "\nquantity,value\ncost_before," << Num(r.startCost, 15) << "\ncost_after," << Num(r.cost, 15)
      << "\nruns," << r.runs << "\nfailed_runs," << r.failedRuns << "\ncollinearity_index,"
      << Num(r.collinearity, 15) << "\n";
    if (!r.correlation.empty()) {
      f << "\ncorrelation";
      for (const Estimate& e : r.estimates) f << "," << Cell(e.par.symbol);
      f << "\n";
      for (size_t j = 0; j < r.estimates.size(); ++j) {
        f << Cell(r.estimates[j].par.symbol);
        for (double c : r.correlation[j]) f << "," << Num(c, 15);
        f << "\n";
      }
    }
    f << "\ncolumn,time,observed,start,fitted,residual,weight\n";
    for (size_t i = 0; i < obs.points.size(); ++i) {
      const ObservedPoint& p = obs.points[i];
      const ObservedSeries& s = obs.series[static_cast<size_t>(p.series)];
      const double start = i < r.startSimulated.size() ? r.startSimulated[i] : NAN;
      const double fitted = i < r.fittedSimulated.size() ? r.fittedSimulated[i] : NAN;
      f << Cell(s.label) << "," << Num(p.time, 15) << "," << Num(p.value, 15) << "," << Num(start, 15) << ","
        << Num(fitted, 15) << "," << Num(fitted - p.value, 15) << "," << Num(s.weight, 15) << "\n";
    }
    f.flush();
    if (!f) {
      f.close();
      std::remove(tmp.c_str());
      throw FitError("Cannot write report file " + fileName);
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, fileName, ec);
  if (ec) {
    std::remove(tmp.c_str());
    throw FitError("Cannot write report file " + fileName + ": " + ec.message());
  }
}

void WriteFittedParams(const SessionFactory& make, const FitResult& r, const std::string& fileName) {
  auto s = make();
  for (const Estimate& e : r.estimates) s->md.par[e.par.index].value = e.value;
  s->TotalResidual = r.cost;
  s->WriteParams(fileName);
}

}  // namespace nuv::fit
