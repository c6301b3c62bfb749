/*
 * Formats results that are already computed, as text tables for the terminal or as CSV, and puts
 * fitted values into a parameter file. Each text or CSV is built in memory in full before it is
 * returned or written. The two text tables share Label, Num and NameWidth, so their rows line up
 * under the same headings, while the CSV files go through Cell and Num at 15 digits. The MCMC
 * functions read the summaries by parameter index, so Summarise must have filled them first.
 */
#include "fitreport.h"

#include <cmath>
#include <sstream>

#include "experiments/csv.h"
#include "numfmt.h"
#include "textio.h"

namespace nuv::fit {

namespace {

// NaN stands for a value that could not be computed and becomes "-", so a table or CSV row keeps
// its number of columns.
std::string Num(double v, int sig = 6) {
  if (std::isnan(v)) return "-";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return FloatToStr(v, sig);
}

// The symbol is what the tables show; the name steps in when there is no symbol.
std::string Label(const FreeParameter& p) {
  return p.symbol.empty() || p.symbol == p.name ? p.name : p.symbol;
}

// A CSV cell: quoted when it holds a comma or a quote.
std::string Cell(const std::string& s) {
  // A line break forces quotes too, and an inner quote is doubled: a"b becomes "a""b".
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Puts the bound in front of the interval's own note, as in "on the lower bound; ..." for a
// boundHit of "lower". For the two kinds checked here the interval's note is left to speak for the
// bound, so it is not mentioned twice.
std::string Note(const Estimate& e) {
  std::string note = IntervalNote(e.interval);
  const bool saysBound = e.interval == IntervalKind::OneSided || e.interval == IntervalKind::ProfileAtBound;
  if (!e.boundHit.empty() && !saysBound) note = "on the " + e.boundHit + " bound" + (note.empty() ? "" : "; " + note);
  return note;
}

// A cancelled fit is tested first, since it would otherwise be reported as merely not converged.
std::string Status(const FitResult& r) {
  if (r.cancelled) return "stopped before converging (the best point so far)";
  if (!r.converged) return "not converged (" + r.stopReason + ")";
  return r.stopReason;
}

// 9 is the length of the heading "parameter", so the column is never narrower than its title.
size_t NameWidth(const std::vector<FreeParameter>& free) {
  size_t w = 9;
  for (const FreeParameter& p : free) w = std::max(w, Label(p).size());
  return w;
}

}  // namespace

// Lays out the table and then the optional sections, each left out when its numbers are missing:
// no profiles, no finite correlation, a NaN collinearity index.
std::string ResultText(const FitResult& r, const ProfileResult* profiles) {
  std::ostringstream o;
  std::vector<FreeParameter> free;
  for (const Estimate& e : r.estimates) free.push_back(e.par);
  const size_t w = NameWidth(free);
  auto row = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                 const std::string& e, const std::string& f, const std::string& g) {
    std::string line = PadRight(a, static_cast<int>(w), false) + "  " + PadLeft(b, 12, false) + "  " +
                       PadLeft(c, 12, false) + "  " + PadLeft(d, 11, false) + "  " + PadRight(e, 27, false) + "  " +
                       PadLeft(f, 11, false) + "  " + g;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    o << line << "\n";
  };
  row("parameter", "start", "estimate", "std. error", "95 % interval", "sensitivity", "note");
  for (const Estimate& e : r.estimates)
    row(Label(e.par), Num(e.par.start), Num(e.value), Num(e.se, 3),
        std::isnan(e.low95) ? "-" : Num(e.low95) + " to " + Num(e.high95), Num(e.sensitivity, 3), Note(e));
  o << "\ncost before " << Num(r.startCost) << ", after " << Num(r.cost) << "; " << r.runs << " runs ("
    << r.searchRuns << " for the search, " << r.failedRuns << " failed); method " << r.methodUsed << ": "
    << Status(r) << "\n";
  if (profiles && !profiles->profiles.empty())
    o << "profile likelihood: 95 % threshold at cost " << Num(profiles->threshold) << " (" << profiles->runs
      << " runs)\n";
  // The matrix can be present but hold only NaN; one real value is enough to print it.
  bool anyCorrelation = false;
  for (const auto& row2 : r.correlation)
    for (double c : row2) anyCorrelation |= !std::isnan(c);
  if (anyCorrelation) {
    o << "\ncorrelation\n";
    for (size_t j = 0; j < r.estimates.size(); ++j) {
      o << PadRight(Label(r.estimates[j].par), static_cast<int>(w), false);
      // The matrix is symmetric, so only the lower triangle is printed: with three parameters the
      // rows hold 1, 2 and 3 values.
      for (size_t k = 0; k <= j; ++k) o << "  " << PadLeft(Num(r.correlation[j][k], 3), 7, false);
      o << "\n";
    }
  }
  if (!std::isnan(r.collinearity)) o << "collinearity index " << Num(r.collinearity, 3) << "\n";
  for (const std::string& w2 : r.warnings) o << "warning: " << w2 << "\n";
  return o.str();
}

// Writes several CSV tables into one text, each with its own header line and a blank line before
// it. A reader has to split at the blank lines, as the column counts differ from table to table.
void WriteReport(const std::string& fileName, const FitResult& r, const Observations& obs,
                 const ProfileResult* profiles) {
  std::ostringstream f;
  f << "parameter,name,start,estimate,std_error,low_95,high_95,lower_bound,upper_bound,bound_hit,interval,"
       "sensitivity,relative_change,identifiable\n";
  for (const Estimate& e : r.estimates)
    f << Cell(e.par.symbol) << "," << Cell(e.par.name) << "," << Num(e.par.start, 15) << "," << Num(e.value, 15)
      << "," << Num(e.se, 15) << "," << Num(e.low95, 15) << "," << Num(e.high95, 15) << "," << Num(e.par.low, 15)
      << "," << Num(e.par.high, 15) << "," << e.boundHit << "," << Cell(IntervalNote(e.interval)) << ","
      << Num(e.sensitivity, 15) << "," << Num(e.relativeChange, 15) << "," << (e.identifiable ? "yes" : "no")
      << "\n";
  f << "\nquantity,value\ncost_before," << Num(r.startCost, 15) << "\ncost_after," << Num(r.cost, 15)
    << "\nresidual_sd," << Num(r.sigma, 15) << "\nruns," << r.runs << "\nfailed_runs," << r.failedRuns
    << "\nconverged," << (r.converged ? "yes" : "no") << "\nstatus," << Cell(Status(r)) << "\ncollinearity_index,"
    << Num(r.collinearity, 15) << "\n";
  if (profiles && !profiles->profiles.empty()) f << "profile_threshold," << Num(profiles->threshold, 15) << "\n";
  // Unlike the terminal table this gives the full square matrix, with "-" where a value is NaN.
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
    // The simulated values are matched to the observations by position. Where a vector is too
    // short the value is NaN, so both it and the residual come out as "-".
    const double start = i < r.startSimulated.size() ? r.startSimulated[i] : NAN;
    const double fitted = i < r.fittedSimulated.size() ? r.fittedSimulated[i] : NAN;
    // The residual is fitted minus observed: observed 2 and fitted 2.5 give 0.5.
    f << Cell(s.label) << "," << Num(p.time, 15) << "," << Num(p.value, 15) << "," << Num(start, 15) << ","
      << Num(fitted, 15) << "," << Num(fitted - p.value, 15) << "," << Num(s.weight, 15) << "\n";
  }
  if (profiles && !profiles->profiles.empty()) {
    f << "\nprofile_parameter,value,cost,above_minimum";
    for (const Estimate& e : r.estimates) f << "," << Cell(e.par.symbol);
    f << "\n";
    // `param` is an index into the estimates, and `others` must hold one value per estimate in the
    // same order, or the cells slip out from under the header's symbols.
    for (const Profile& p : profiles->profiles)
      for (const ProfilePoint& q : p.points) {
        f << Cell(r.estimates[p.param].par.symbol) << "," << Num(q.value, 15) << "," << Num(q.cost, 15) << ","
          << Num(q.cost - r.cost, 15);
        for (double x : q.others) f << "," << Num(x, 15);
        f << "\n";
      }
  }
  try {
    exp::WriteFileAtomically(fileName, f.str());
  } catch (const std::exception& e) {
    throw FitError("Cannot write report file " + fileName + ": " + e.what());
  }
  // Whole or not at all; a link stays a link, a device is written into.
  textio::WriteFileReplacing(fileName, f.str());
}

// Works on a fresh session from `make`, so the one the fit started from keeps its values.
// `values[j]` belongs to `free[j]`, so `values` must be at least as long as `free`. The values and
// the cost have to be set before WriteParams, which writes the session as it stands.
void WriteParamsWith(const SessionFactory& make, const std::vector<FreeParameter>& free,
                     const std::vector<double>& values, double cost, const std::string& fileName) {
  auto s = make();
  for (size_t j = 0; j < free.size(); ++j) s->md.par[free[j].index].value = values[j];
  s->TotalResidual = cost;
  s->WriteParams(fileName);
}

void WriteFittedParams(const SessionFactory& make, const FitResult& r, const std::string& fileName) {
  std::vector<FreeParameter> free;
  std::vector<double> values;
  for (const Estimate& e : r.estimates) {
    free.push_back(e.par);
    values.push_back(e.value);
  }
  WriteParamsWith(make, free, values, r.cost, fileName);
}

// Needs one summary per free parameter, in the order of `free`.
std::string McmcText(const McmcResult& m, const std::vector<FreeParameter>& free) {
  std::ostringstream o;
  const size_t w = NameWidth(free);
  auto row = [&](const std::vector<std::string>& cells) {
    std::string line = PadRight(cells[0], static_cast<int>(w), false);
    for (size_t k = 1; k < cells.size(); ++k) line += "  " + PadLeft(cells[k], k == 1 || k == 2 ? 12 : 10, false);
    o << line << "\n";
  };
  row({"parameter", "mean", "sd", "2.5 %", "median", "97.5 %", "R-hat", "ESS"});
  for (size_t j = 0; j < free.size(); ++j) {
    const ParameterSummary& s = m.summary[j];
    row({Label(free[j]), Num(s.mean), Num(s.sd, 3), Num(s.q025), Num(s.median), Num(s.q975), Num(s.rhat, 4),
         Num(std::round(s.ess), 6)});
  }
  // The first chain's length speaks for all of them, because the sampler adds one draw to every
  // chain in each kept iteration.
  const size_t chains = m.draws.size(), kept = chains ? m.draws[0].size() : 0;
  o << "\n" << chains << " chains";
  if (m.state.groups.size() > 1) o << " in " << m.state.groups.size() << " independent groups";
  // Acceptance is stored as a fraction and shown here in percent, 0.234 as 23.4 %; the CSV report
  // keeps the fraction.
  o << " of " << m.iterations << " iterations, " << kept << " kept per chain; "
    << m.runs << " runs (" << m.failedRuns << " failed); acceptance " << Num(100 * m.acceptance, 3) << " %; ";
  // An empty `sigma` is the mark of an error sd held fixed; otherwise it has one series per chain.
  if (m.sigma.empty()) o << "error sd fixed at " << Num(m.sigmaFixed, 6) << " (weighted)";
  else o << "error sd sampled";
  o << "\nchains: " << (m.cancelled ? "stopped before the end" : m.converged ? "converged" : "not converged") << "\n";
  for (const std::string& w2 : m.warnings) o << "warning: " << w2 << "\n";
  return o.str();
}

void WriteMcmcReport(const std::string& fileName, const McmcResult& m, const std::vector<FreeParameter>& free) {
  std::ostringstream f;
  f << "parameter,name,mean,sd,q2.5,median,q97.5,rhat,ess,map,lower_bound,upper_bound\n";
  for (size_t j = 0; j < free.size(); ++j) {
    const ParameterSummary& s = m.summary[j];
    // The best point can be empty when no point had a finite posterior; its column then holds "-".
    f << Cell(free[j].symbol) << "," << Cell(free[j].name) << "," << Num(s.mean, 15) << "," << Num(s.sd, 15) << ","
      << Num(s.q025, 15) << "," << Num(s.median, 15) << "," << Num(s.q975, 15) << "," << Num(s.rhat, 15) << ","
      << Num(s.ess, 15) << "," << Num(j < m.map.size() ? m.map[j] : NAN, 15) << "," << Num(free[j].low, 15) << ","
      << Num(free[j].high, 15) << "\n";
  }
  f << "\nquantity,value\nchains," << m.draws.size() << "\niterations," << m.iterations << "\nkept_per_chain,"
    << (m.draws.empty() ? 0 : m.draws[0].size()) << "\nruns," << m.runs << "\nfailed_runs," << m.failedRuns
    << "\nacceptance," << Num(m.acceptance, 15) << "\nerror_sd," << (m.sigma.empty() ? Num(m.sigmaFixed, 15) : "sampled")
    << "\nmap_log_posterior," << Num(m.mapLogPosterior, 15) << "\nconverged,"
    << (m.converged ? "yes" : "no") << "\n";
  // A failed write comes out as a FitError that names the report file.
  try {
    exp::WriteFileAtomically(fileName, f.str());
  } catch (const std::exception& e) {
    throw FitError("Cannot write report file " + fileName + ": " + e.what());
  }
}

}  // namespace nuv::fit
