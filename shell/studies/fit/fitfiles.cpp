/*
 * Reads a fit's CSV results back into the structures that the fitting code uses. FitFileKindOf
 * tells the kinds apart by the first line alone, while ReadFitReport and ReadPosterior check the
 * layout themselves and throw when it does not match. A least-squares report is read row by row,
 * with header rows switching the section. A posterior is built from the samples, and an optional
 * report then replaces the computed summary and adds bounds and run counts.
 */
#include "fitfiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "experiments/csv.h"
#include "stypes.h"

namespace nuv::fit {

namespace {

const double kNaN = std::nan("");

// A number as the fit's files write it: "-" for none, inf and -inf.
double Number(const exp::CsvReader& in, const std::string& text, const std::string& field) {
  // An empty field counts as "none" too. Other text that is not a number throws with the place in
  // the file.
  if (text == "-" || text.empty()) return kNaN;
  if (text == "inf") return INFINITY;
  if (text == "-inf") return -INFINITY;
  double v;
  if (!exp::ParseNumber(text, v)) throw Exception(in.Where() + field + " '" + text + "' is not a number");
  return v;
}

// The column `name` of a header; Exception when it is missing.
size_t Column(const exp::CsvReader& in, const std::vector<std::string>& header, const std::string& name) {
  const auto it = std::find(header.begin(), header.end(), name);
  if (it == header.end()) throw Exception(in.Where() + "no column " + name);
  return static_cast<size_t>(it - header.begin());
}

// The reverse of IntervalNote. The empty text and any unknown one come out as Wald, so the caller
// must sort out estimates without an interval beforehand.
IntervalKind KindOf(const std::string& note) {
  for (IntervalKind k : {IntervalKind::WaldClipped, IntervalKind::OneSided, IntervalKind::NotIdentifiable,
                         IntervalKind::Profile, IntervalKind::ProfileAtBound, IntervalKind::ProfileOneSide,
                         IntervalKind::ProfileFlat})
    if (IntervalNote(k) == note) return k;
  return IntervalKind::Wald;
}

bool IsProfileKind(IntervalKind k) {
  return k == IntervalKind::Profile || k == IntervalKind::ProfileAtBound || k == IntervalKind::ProfileOneSide ||
         k == IntervalKind::ProfileFlat;
}

}  // namespace

// A file that cannot be opened, an empty one and one with another header all give Unknown, without
// an exception.
FitFileKind FitFileKindOf(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return FitFileKind::Unknown;
  // getline leaves the carriage return of a Windows line ending, which would otherwise stick to
  // the last column name.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::vector<std::string> h = exp::SplitCsv(line);
  // The size is tested before the fields are indexed. The third column separates the two reports,
  // which both begin with "parameter".
  if (h.size() >= 4 && h[0] == "parameter" && h[2] == "start" && h[3] == "estimate") return FitFileKind::Report;
  if (h.size() >= 3 && h[0] == "parameter" && h[2] == "mean") return FitFileKind::PosteriorReport;
  if (h.size() >= 3 && h[0] == "chain" && h[1] == "iteration") return FitFileKind::Samples;
  return FitFileKind::Unknown;
}

FitReport ReadFitReport(const std::string& file) {
  FitReport rep;
  FitResult& r = rep.fit;
  exp::CsvReader in(file);
  std::vector<std::string> f, header;
  enum { None, Estimates, Quantities, Other, Profiles } section = None;
  std::map<std::string, size_t> bySymbol;
  while (in.Next(f)) {
    // These words in the first field mark a header row. It stays in force for the rows below until
    // the next one, so the sections may have different columns.
    if (!f.empty() && (f[0] == "parameter" || f[0] == "quantity" || f[0] == "correlation" || f[0] == "column" ||
                       f[0] == "profile_parameter")) {
      header = f;
      section = f[0] == "parameter" ? Estimates : f[0] == "quantity" ? Quantities
                : f[0] == "profile_parameter"                       ? Profiles
                                                                    : Other;
      // A posterior report also starts with "parameter" and is turned away here.
      if (section == Estimates && (f.size() < 4 || f[2] != "start" || f[3] != "estimate"))
        throw Exception(in.Where() + "not the report of a least-squares fit (fit --report)");
      continue;
    }
    if (section == None) throw Exception(in.Where() + "not the report of a least-squares fit (fit --report)");
    // Once the lengths agree, an index found in the header is valid in the row as well.
    if (f.size() != header.size())
      throw Exception(in.Where() + std::to_string(f.size()) + " fields where the header has " +
                      std::to_string(header.size()));
    auto num = [&](const std::string& column) { return Number(in, f[Column(in, header, column)], column); };
    if (section == Estimates) {
      Estimate e;
      // The position within this report, counted from 0.
      e.par.index = static_cast<int>(r.estimates.size());
      e.par.symbol = f[Column(in, header, "parameter")];
      e.par.name = f[Column(in, header, "name")];
      e.par.start = num("start");
      e.value = num("estimate");
      e.se = num("std_error");
      e.low95 = num("low_95");
      e.high95 = num("high_95");
      e.par.low = num("lower_bound");
      e.par.high = num("upper_bound");
      e.boundHit = f[Column(in, header, "bound_hit")];
      // Without a lower limit the kind is None, whatever the note says; this also keeps the empty
      // note of such a row from being read as Wald.
      e.interval = std::isnan(e.low95) ? IntervalKind::None : KindOf(f[Column(in, header, "interval")]);
      e.sensitivity = num("sensitivity");
      e.relativeChange = num("relative_change");
      e.identifiable = f[Column(in, header, "identifiable")] == "yes";
      // The profile rows refer to estimates by symbol, so the estimates must come earlier in the
      // file.
      bySymbol[e.par.symbol] = r.estimates.size();
      r.estimates.push_back(e);
    } else if (section == Quantities) {
      // Names not listed here are passed over. "converged" and "status" hold words, so they are
      // taken as text from the second field and not through num.
      const std::string& q = f[0];
      if (q == "cost_before") r.startCost = num("value");
      else if (q == "cost_after") r.cost = num("value");
      else if (q == "residual_sd") r.sigma = num("value");
      else if (q == "runs") r.runs = static_cast<int>(num("value"));
      else if (q == "failed_runs") r.failedRuns = static_cast<int>(num("value"));
      else if (q == "converged") r.converged = f[1] == "yes";
      else if (q == "status") r.stopReason = f[1];
      else if (q == "collinearity_index") r.collinearity = num("value");
      else if (q == "profile_threshold") rep.profiles.threshold = num("value");
    } else if (section == Profiles) {
      const auto it = bySymbol.find(f[0]);
      if (it == bySymbol.end()) throw Exception(in.Where() + "the profile of " + f[0] + ", which is not estimated");
      std::vector<Profile>& ps = rep.profiles.profiles;
      // Consecutive rows of one parameter form one profile, and a change of parameter opens the
      // next.
      if (ps.empty() || ps.back().param != it->second) {
        ps.emplace_back();
        ps.back().param = it->second;
      }
      ProfilePoint p;
      p.value = num("value");
      p.cost = num("cost");
      // From the fifth column on, each column is a further value of the point, kept in the
      // header's order.
      for (size_t k = 4; k < f.size(); ++k) p.others.push_back(Number(in, f[k], header[k]));
      ps.back().points.push_back(p);
    }
  }
  if (r.estimates.empty()) throw Exception(file + ": no estimate (not the report of a fit)");
  // The intervals the profiles gave are the estimates' own.
  for (Profile& p : rep.profiles.profiles) {
    const Estimate& e = r.estimates[p.param];
    // Done after the whole file is read, so it does not matter whether the threshold stood before
    // or after the profile rows.
    p.threshold = rep.profiles.threshold;
    // An estimate whose interval is not of a profile kind, including one read as None, marks its
    // profile as flat. Its missing ends then fall back to the bounds: with bounds 0 and 10 and no
    // limits, the profile runs from 0 to 10.
    p.kind = IsProfileKind(e.interval) ? e.interval : IntervalKind::ProfileFlat;
    p.low = std::isnan(e.low95) ? e.par.low : e.low95;
    p.high = std::isnan(e.high95) ? e.par.high : e.high95;
    p.runs = 0;
  }
  return rep;
}

Posterior ReadPosterior(const std::string& samples, const std::string& report) {
  Posterior post;
  McmcResult& m = post.result;
  {
    exp::CsvReader in(samples);
    std::vector<std::string> h, f;
    if (!in.Next(h) || h.size() < 4 || h[0] != "chain" || h[1] != "iteration")
      throw Exception(samples + ": not a samples file (chain,iteration,<parameters>,log_posterior)");
    // The parameters are the columns between "iteration" and this one. For
    // chain,iteration,a,b,log_posterior,sigma it is 4, so a and b are columns 2 and 3, and sigma
    // is column 5.
    const size_t lp = Column(in, h, "log_posterior");
    const bool sigma = lp + 1 < h.size() && h[lp + 1] == "sigma";
    for (size_t k = 2; k < lp; ++k) {
      FreeParameter p;
      p.index = static_cast<int>(k - 2);
      p.symbol = p.name = h[k];
      // The samples carry no bounds, so the range is open until a report supplies them;
      // boundsKnown is set only at the end of that path.
      p.low = -INFINITY;
      p.high = INFINITY;
      post.free.push_back(p);
    }
    if (post.free.empty()) throw Exception(samples + ": the samples name no parameter");
    std::map<long, size_t> chainAt;
    while (in.Next(f)) {
      if (f.size() != h.size())
        throw Exception(in.Where() + std::to_string(f.size()) + " fields where the header has " +
                        std::to_string(h.size()));
      const double chain = Number(in, f[0], "chain");
      // The negated test also rejects NaN, which Number returns for "-" or an empty field.
      if (!(chain >= 1) || chain != std::floor(chain)) throw Exception(in.Where() + "chain '" + f[0] + "' is not a chain number");
      // Chains are stored in order of first appearance, not by number: if chain 3 comes first, its
      // draws go to position 0. Rows of different chains may be mixed.
      const auto [it, added] = chainAt.emplace(static_cast<long>(chain), m.draws.size());
      if (added) {
        // The lists grow together so that one index finds the same chain in each of them.
        m.draws.emplace_back();
        m.logPosterior.emplace_back();
        if (sigma) m.sigma.emplace_back();
      }
      std::vector<double> x;
      for (size_t k = 2; k < lp; ++k) x.push_back(Number(in, f[k], h[k]));
      m.draws[it->second].push_back(x);
      m.logPosterior[it->second].push_back(Number(in, f[lp], "log_posterior"));
      if (sigma) m.sigma[it->second].push_back(Number(in, f[lp + 1], "sigma"));
    }
    if (m.draws.empty()) throw Exception(samples + ": no draw");
  }
  // The length of the first chain stored; an "iterations" row in the report overrides it.
  m.iterations = static_cast<int>(m.draws[0].size());
  m.summary.clear();
  for (size_t j = 0; j < post.free.size(); ++j) {
    std::vector<std::vector<double>> perChain;
    for (const auto& chain : m.draws) {
      // Turns the draws round, from one vector of parameters per draw to one series per chain for
      // parameter j, the form SummariseDraws takes.
      perChain.emplace_back();
      for (const auto& x : chain) perChain.back().push_back(x[j]);
    }
    m.summary.push_back(SummariseDraws(perChain));
  }
  m.converged = true;
  // One parameter with an rhat of 1.1 or more, or NaN, is enough to deny convergence. A
  // "converged" row in the report replaces this verdict.
  for (const ParameterSummary& s : m.summary) m.converged = m.converged && s.rhat < 1.1;
  if (report.empty()) return post;

  exp::CsvReader in(report);
  std::vector<std::string> h, f;
  if (!in.Next(h) || h.size() < 3 || h[0] != "parameter" || h[2] != "mean")
    throw Exception(report + ": not the report of a posterior (fit --method mcmc --report)");
  size_t j = 0;
  while (in.Next(f)) {
    // This header row ends the parameter table. The same reader goes on in the loop further down,
    // which therefore starts with the first quantity.
    if (f[0] == "quantity") break;
    if (f.size() != h.size())
      throw Exception(in.Where() + std::to_string(f.size()) + " fields where the header has " + std::to_string(h.size()));
    // Rows must name the samples' parameters in the same order; this catches a report that belongs
    // to other samples.
    if (j >= post.free.size() || f[0] != post.free[j].symbol)
      throw Exception(in.Where() + "parameter " + f[0] + " is not the samples' " +
                      (j < post.free.size() ? post.free[j].symbol : std::string("(none left)")) + ": " + samples +
                      " and " + report + " are not of one fit");
    auto num = [&](const std::string& column) { return Number(in, f[Column(in, h, column)], column); };
    FreeParameter& p = post.free[j];
    p.name = f[Column(in, h, "name")];
    p.low = num("lower_bound");
    p.high = num("upper_bound");
    ParameterSummary& s = m.summary[j];
    s.mean = num("mean");
    s.sd = num("sd");
    s.q025 = num("q2.5");
    s.median = num("median");
    s.q975 = num("q97.5");
    s.rhat = num("rhat");
    s.ess = num("ess");
    m.map.push_back(num("map"));
    ++j;
  }
  // The check above finds wrong or surplus rows, and this one finds a table that ended too early.
  if (j != post.free.size()) throw Exception(report + ": " + std::to_string(j) + " parameters where " + samples +
                                             " has " + std::to_string(post.free.size()));
  // Rows with names not listed are ignored. An error_sd of "sampled" is a word, not a number, and
  // leaves sigmaFixed as it was.
  while (in.Next(f))
    if (f.size() >= 2 && f[0] == "converged") m.converged = f[1] == "yes";
    else if (f.size() >= 2 && f[0] == "acceptance") m.acceptance = Number(in, f[1], "acceptance");
    else if (f.size() >= 2 && f[0] == "iterations") m.iterations = static_cast<int>(Number(in, f[1], "iterations"));
    else if (f.size() >= 2 && f[0] == "runs") m.runs = static_cast<int>(Number(in, f[1], "runs"));
    else if (f.size() >= 2 && f[0] == "failed_runs") m.failedRuns = static_cast<int>(Number(in, f[1], "failed_runs"));
    else if (f.size() >= 2 && f[0] == "error_sd" && f[1] != "sampled") m.sigmaFixed = Number(in, f[1], "error_sd");
  post.boundsKnown = true;
  return post;
}

}  // namespace nuv::fit
