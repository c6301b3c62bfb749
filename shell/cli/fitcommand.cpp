/*
 * Carries out one fit from checked options to written files. RunFitCommand refuses bad
 * combinations before any model run, builds the setup from the session and the request, and then
 * either hands over to RunMcmcCommand or goes on through Fit and ProfileAll to the writers. On the
 * least-squares path the files come last, so a stop during the search or the profiling leaves none
 * behind. The plot makers write nothing themselves: they turn results into PlotFigure values,
 * which WritePlot then puts into files.
 */
#include "fitcommand.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "fitreport.h"
#include "samplesfile.h"
#include "numfmt.h"
#include "outputguard.h"
#include "runcontroller.h"

namespace nuv::fit {

namespace {

// Has no std::exception base, so the general handler at the end of RunFitCommand does not take it:
// each throw needs a handler for this type around it.
struct UsageError {
  std::string message;
};

// The command's request without its pairings, which are read with the
// observations: FitError for a free parameter not given as NAME:LOW:HIGH.
FitRequest RequestWithoutPairs(const FitCommand& c) {
  FitRequest r;
  for (const std::string& f : c.free) r.free.push_back(ParseFreeSpec(f));
  r.observedCsv = c.observed;
  r.missing = c.missing;
  // Any word other than "sd" means no weights; RunFitCommand has by then refused words other than
  // "sd" and "none".
  r.weightBySd = c.weights == "sd";
  // The Bayesian calibration starts from a least-squares fit by BOBYQA.
  r.method = c.method == "mcmc" ? Method::Bobyqa : MethodByName(c.method).value_or(Method::Bobyqa);
  r.maxRuns = c.maxRuns;
  r.seed = c.seed;
  r.jobs = c.jobs;
  return r;
}

// Apart from the rest so that RunFitCommand can read the pairs later: a malformed --free ends
// there as a usage error, a malformed --pair does not.
void AddPairs(FitRequest& r, const FitCommand& c) {
  for (const std::string& p : c.pairs) r.pairs.push_back(ParsePair(p));
}

}  // namespace

// Makes none of RunFitCommand's checks: an unknown method quietly becomes BOBYQA and an unknown
// weighting becomes none.
FitRequest FitRequestOf(const FitCommand& c) {
  FitRequest r = RequestWithoutPairs(c);
  AddPairs(r, c);
  return r;
}

// Runs the model twice more, with the start values and with the estimates, both under the given
// seed. Each observed series gives three plot series in a row: its points, the start line and the
// fit line. At least one observed series is needed, as a single one lends its label to the axis.
PlotFigure MakeFitPlot(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                     const FitResult& r, uint64_t seed) {
  ModelRunner runner(make, free, obs, seed);
  const TModelDef& d = runner.session().md.ModelDef;
  PlotFigure plot;
  plot.title = d.modelname + ": observations, start and fit";
  plot.xLabel = "Time (" + d.timeunit + ")";
  // Several series may differ widely in size, so each is divided by the mean of its own
  // observations to share one axis. A single series keeps its own values.
  const bool scaled = obs.series.size() > 1;
  plot.yLabel = scaled ? "relative to the mean of the observations" : obs.series[0].label;
  std::vector<double> start, fitted;
  for (const Estimate& e : r.estimates) {
    start.push_back(e.par.start);
    fitted.push_back(e.value);
  }
  const RunValues a = runner.Run(start, true);
  const RunValues b = runner.Run(fitted, true);
  for (size_t k = 0; k < obs.series.size(); ++k) {
    PlotSeries observed{obs.series[k].label + " observed", PlotSeries::Style::Points, {}, {}, {}, {}};
    for (const ObservedPoint& o : obs.points)
      if (o.series == static_cast<int>(k)) {
        observed.x.push_back(o.time);
        observed.y.push_back(o.value);
      }
    double mean = 0;
    for (double y : observed.y) mean += y / static_cast<double>(observed.y.size());
    // Observations 2 and 6 have mean 4 and scale 0.25, so they are drawn at 0.5 and 1.5. The model
    // lines use the same scale, which keeps their distance to the points meaningful. A mean of 0,
    // also that of a series without points, leaves the values unscaled rather than dividing by
    // zero.
    const double scale = scaled && mean != 0 ? 1 / mean : 1;
    for (double& y : observed.y) y *= scale;
    plot.series.push_back(std::move(observed));
    for (const auto& [run, name] : {std::pair{&a, " start"}, std::pair{&b, " fit"}}) {
      PlotSeries line{obs.series[k].label + name, PlotSeries::Style::Line, {}, {}, {}, {}};
      // A run that returned fewer series gives an empty line here; it is still added, so the
      // three-per-series order holds.
      if (k < run->series.size())
        for (const auto& [t, v] : run->series[k]) {
          line.x.push_back(t);
          line.y.push_back(v * scale);
        }
      plot.series.push_back(std::move(line));
    }
  }
  return plot;
}

// Puts the extra picture beside the main one: "out/fit.svg" and "profile-k/2" give
// "out/fit-profile-k_2.svg". A slash in a symbol would otherwise name another directory.
std::string ExtraPlotFile(const std::string& plot, const std::string& what) {
  const std::filesystem::path p(plot);
  std::string safe;
  // The cast matters because isalnum is undefined for negative values, which a plain char can have
  // outside ASCII.
  for (char ch : what) safe += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.' ? ch : '_';
  return (p.parent_path() / (p.stem().string() + "-" + safe + p.extension().string())).string();
}

// Gives one figure per profile in the same order; RunFitCommand relies on this when it names the
// file of figure k after profile k.
std::vector<PlotFigure> MakeProfilePlots(const ProfileResult& pr, const FitResult& r) {
  std::vector<PlotFigure> figures;
  for (const Profile& p : pr.profiles) {
    const Estimate& e = r.estimates[p.param];
    PlotFigure f;
    f.title = "Profile of " + e.par.symbol +
              (p.kind == IntervalKind::Profile ? std::string() : std::string(": ") + IntervalNote(p.kind));
    f.xLabel = e.par.name + " (" + e.par.symbol + ")";
    f.yLabel = "cost, the others fitted again";
    PlotSeries line{"profile", PlotSeries::Style::Line, {}, {}, {}, {}};
    // A point without a cost is left out, since NaN cannot be drawn and would upset the search for
    // the top below.
    for (const ProfilePoint& q : p.points)
      if (!std::isnan(q.cost)) {
        line.x.push_back(q.value);
        line.y.push_back(q.cost);
      }
    PlotSeries points = line;
    points.name = "fits";
    points.style = PlotSeries::Style::Points;
    // The threshold line spans the drawn points, or the parameter's bounds when no point is left,
    // where front() and back() would be undefined.
    const double from = line.x.empty() ? e.par.low : line.x.front(), to = line.x.empty() ? e.par.high : line.x.back();
    PlotSeries threshold{"95 % threshold", PlotSeries::Style::Line, {from, to}, {p.threshold, p.threshold}, {}, {}};
    PlotSeries estimate{"estimate", PlotSeries::Style::Points, {e.value}, {r.cost}, {}, {}};
    f.series = {line, points, threshold, estimate};
    // A flat profile gets no interval lines. For the others they rise from the cost of the fit to
    // the highest drawn cost or the threshold, whichever is greater, so they cross the threshold
    // line.
    if (p.kind != IntervalKind::ProfileFlat) {
      double top = p.threshold;
      for (double y : line.y) top = std::max(top, y);
      // Both ends in one colour.
      f.series.push_back({"95 % interval", PlotSeries::Style::Line, {p.low, p.low}, {r.cost, top}, {}, {}, 4});
      f.series.push_back({"", PlotSeries::Style::Line, {p.high, p.high}, {r.cost, top}, {}, {}, 4});
    }
    figures.push_back(std::move(f));
  }
  return figures;
}

// Gives one density figure per parameter, followed by one scatter figure per pair: three
// parameters make 3 + 3 = 6 figures.
std::vector<PlotFigure> MakePosteriorPlots(const McmcResult& m, const std::vector<FreeParameter>& free) {
  std::vector<PlotFigure> figures;
  // Strings the chains together in one fixed order, so entry i of two columns belongs to the same
  // draw. The scatter figures depend on that.
  auto column = [&](size_t j) {
    std::vector<double> v;
    for (const auto& chain : m.draws)
      for (const auto& x : chain) v.push_back(x[j]);
    return v;
  };
  for (size_t j = 0; j < free.size(); ++j) {
    const std::vector<double> v = column(j);
    const ParameterSummary& s = m.summary[j];
    PlotFigure f;
    f.title = "Posterior of " + free[j].symbol;
    f.xLabel = free[j].name + " (" + free[j].symbol + ")";
    f.yLabel = "density";
    PlotSeries density{"posterior", PlotSeries::Style::Line, {}, {}, {}, {}};
    // A density needs some spread. Without it the figure is still added, with no series in it, so
    // figure j keeps belonging to parameter j.
    if (v.size() > 1 && s.sd > 0) {
      // Silverman's rule for the kernel's width.
      const double h = 0.9 * std::min(s.sd, (s.q975 - s.q025) / 3.92) * std::pow(static_cast<double>(v.size()), -0.2);
      // Reaches four sd beyond the interval but not past the bounds, where the parameter could not
      // go.
      const double lo = std::max(free[j].low, s.q025 - 4 * s.sd), hi = std::min(free[j].high, s.q975 + 4 * s.sd);
      // The width is 0 when both quantiles coincide although the sd is positive; the sd then
      // stands in, as the sum below divides by the width.
      const double width = h > 0 ? h : s.sd;
      double top = 0;
      for (int k = 0; k <= 200; ++k) {
        const double x = lo + (hi - lo) * k / 200.0;
        double sum = 0;
        for (double y : v) sum += std::exp(-0.5 * std::pow((x - y) / width, 2));
        // Divides by the area of one Gaussian kernel times the number of draws, which makes the
        // sum a density.
        const double d = sum / (static_cast<double>(v.size()) * width * std::sqrt(2 * M_PI));
        density.x.push_back(x);
        density.y.push_back(d);
        top = std::max(top, d);
      }
      f.series.push_back(density);
      f.series.push_back({"mean", PlotSeries::Style::Line, {s.mean, s.mean}, {0, top}, {}, {}});
      f.series.push_back({"95 % interval", PlotSeries::Style::Line, {s.q025, s.q025}, {0, top}, {}, {}, 2});
      f.series.push_back({"", PlotSeries::Style::Line, {s.q975, s.q975}, {0, top}, {}, {}, 2});
    }
    figures.push_back(std::move(f));
  }
  for (size_t a = 0; a < free.size(); ++a)
    for (size_t b = a + 1; b < free.size(); ++b) {
      const std::vector<double> x = column(a), y = column(b);
      PlotFigure f;
      f.title = "Posterior draws of " + free[a].symbol + " and " + free[b].symbol;
      f.xLabel = free[a].name + " (" + free[a].symbol + ")";
      f.yLabel = free[b].name + " (" + free[b].symbol + ")";
      PlotSeries points{"draws", PlotSeries::Style::Points, {}, {}, {}, {}};
      // Thins the cloud to keep the picture light: 8000 draws show every fourth, 2000 points. The
      // division rounds down, so up to 3999 draws are all shown.
      const size_t every = std::max<size_t>(1, x.size() / 2000);
      for (size_t i = 0; i < x.size(); i += every) {
        points.x.push_back(x[i]);
        points.y.push_back(y[i]);
      }
      f.series.push_back(std::move(points));
      figures.push_back(std::move(f));
    }
  return figures;
}

// Expects a session that RunArgs::Prepare has made ready. Returns kFitUsage for wrong options,
// kFitFailed for an error or a stop, kFitNotConverged when the results were written but the search
// ran out, and otherwise kFitDone; the Bayesian path returns the status of RunMcmcCommand.
int RunFitCommand(Session& s, const FitCommand& c, std::ostream& out, std::ostream& err) {
  const std::string& prog = s.program.name;
  FitRequest request;
  McmcSettings mcmc;
  const bool bayes = c.method == "mcmc";
  try {
    if (!bayes && !MethodByName(c.method)) throw UsageError{"--method must be bobyqa, neldermead, sbplx, global or mcmc"};
    if (c.weights != "sd" && c.weights != "none") throw UsageError{"--weights must be sd or none"};
    // The ranges are tested here as well as in FitCli::Run, so a FitCommand filled in another way
    // is held to them too.
    if (c.maxRuns < 2) throw UsageError{"--max-runs must be at least 2"};
    if (c.jobs < 0 || c.jobs > kMaxJobs)
      throw UsageError{"--jobs must be a whole number from 0 (every core) to " + std::to_string(kMaxJobs)};
    // Equal means both given or both left out, so this asks for exactly one source of
    // observations.
    if (c.observed.empty() == c.pairs.empty()) throw UsageError{"give either --observed or --pair"};
    if (c.out.empty()) throw UsageError{"--out names the fitted parameter file"};
    try {
      // No file the fit writes may be one it reads, nor two of them one file.
      RefuseOutputsOverInputs({{"--out", c.out},
                               {"--report", c.report},
                               {"--plot", c.plot},
                               {"--samples", c.samples},
                               {"the samples' state", c.samples.empty() ? "" : StateFileOf(c.samples)}},
                              {{"parameter file", c.par},
                               {"driver file", s.drvFileName},
                               {"observations file", c.observed}});
    } catch (const EInOutError& e) {
      throw UsageError{e.what()};
    }
    if (!c.plot.empty()) {
      if (!IsPlotFileName(c.plot)) throw UsageError{"--plot takes a .png, .svg or .pdf file"};
      if (!c.plotWriter) throw UsageError{"--plot needs a build with windows"};
    }
    if (bayes && c.profile) throw UsageError{"--profile goes with a least-squares method, not with --method mcmc"};
    // A negative `task` and a `tasks` of 0 stand for options not given, here and in the tests
    // below.
    if (!bayes && (!c.samples.empty() || !c.priors.empty() || c.resume || c.slurm || c.task >= 0 || c.tasks > 0))
      throw UsageError{"--samples, --prior, --resume, --slurm, --task and --tasks go with --method mcmc"};
    if ((c.resume || c.slurm || c.task >= 0) && c.samples.empty())
      throw UsageError{"--resume, --slurm and --task need --samples FILE.csv: the chains are kept there"};
    if (c.resume && (c.slurm || c.task >= 0))
      throw UsageError{"--resume goes on here with all the chains; a job array's tasks go on from their parts by "
                       "themselves (write the job array again with a larger --draws)"};
    if (c.slurm && c.task >= 0) throw UsageError{"--slurm writes the tasks itself: leave out --task"};
    if ((!c.sbatch.empty() || c.submit) && !c.slurm) throw UsageError{"--sbatch and --submit go with --slurm"};
    // Exactly one of the two is refused, except under --slurm, where --tasks alone sets the size
    // of the job array.
    if ((c.task >= 0) != (c.tasks > 0) && !c.slurm) throw UsageError{"--task and --tasks go together"};
    if (c.tasks > c.chains)
      throw UsageError{"--tasks " + std::to_string(c.tasks) + " is more than the " + std::to_string(c.chains) +
                       " chains (--chains): each task runs at least one chain"};
    // The tests above leave `tasks` at 1 or more whenever a task is given, so the range in the
    // message is sound: 4 tasks allow 0 to 3.
    if (c.task >= c.tasks && c.task >= 0)
      throw UsageError{"--task must be a whole number from 0 to " + std::to_string(c.tasks - 1)};
    if (c.point != "mean" && c.point != "map") throw UsageError{"--point must be mean or map"};
    if (c.errorSd != "fixed" && c.errorSd != "sampled") throw UsageError{"--error-sd must be fixed or sampled"};
    if (c.chains < 2 || c.chains > kMaxJobs)
      throw UsageError{"--chains must be a whole number from 2 to " + std::to_string(kMaxJobs)};
    if (c.burnIn < 0) throw UsageError{"--burn-in must not be negative"};
    if (c.draws < 4) throw UsageError{"--draws must be at least 4"};
    // Inside this block so that a malformed --free counts as a usage error.
    request = RequestWithoutPairs(c);
  } catch (const UsageError& e) {
    err << prog << ": " << e.message << "\n";
    return kFitUsage;
  } catch (const FitError& e) {
    err << prog << ": " << e.what() << "\n";
    return kFitUsage;
  }
  FitSettings settings;
  settings.stop = c.stop;
  mcmc.chains = c.chains;
  mcmc.burnIn = c.burnIn;
  mcmc.draws = c.draws;
  mcmc.sampleSigma = c.errorSd == "sampled";

  const auto t0 = std::chrono::steady_clock::now();
  auto lastShown = t0;
  // Without a terminal or with --quiet the callback stays empty. Later code tests it to know
  // whether a progress line is open and needs a line break before other text.
  if (c.progress && !c.quiet)
    settings.progress = [&](const FitProgress& p) {
      const auto now = std::chrono::steady_clock::now();
      // At most five updates a second, so that fast runs do not spend their time on the terminal.
      if (now - lastShown < std::chrono::milliseconds(200)) return;
      lastShown = now;
      // The carriage return draws over the previous text, and the trailing blanks cover what a
      // longer one left behind.
      err << "\rfit: " << p.runs << " runs, best cost " << (std::isnan(p.bestCost) ? "-" : FloatToStr(p.bestCost, 6))
          << "      " << std::flush;
    };
  auto stopped = [&](const std::string& what) {
    err << "Fit stopped by a signal " << what << "; no file written.\n";
    return kFitFailed;
  };
  try {
    AddPairs(request, c);
    FitSetup setup;
    try {
      // A free parameter that does not suit the model is a usage error; other failures of the
      // setup go to the handler at the end.
      setup = SetUpFit(s, request);
    } catch (const FreeParameterError& e) {
      err << prog << ": " << e.what() << "\n";
      return kFitUsage;
    }
    try {
      // One prior per free parameter in the order of setup.free, all default until --prior names
      // one. When two name the same parameter, the later one wins.
      mcmc.priors.assign(setup.free.size(), Prior{});
      for (const std::string& text : c.priors) {
        const auto [name, prior] = ParsePrior(text);
        // Compared by index rather than by text, so a prior and a --free may refer to one
        // parameter by different names.
        const int index = FindParameter(s.md, name);
        const auto it = std::find_if(setup.free.begin(), setup.free.end(),
                                     [&](const FreeParameter& f) { return f.index == index; });
        if (it == setup.free.end()) throw UsageError{"--prior names " + name + ", which is not a free parameter"};
        // A lognormal prior gives weight to positive values alone, so an upper bound of 0 or below
        // would leave it nothing.
        if (prior.kind == Prior::Kind::LogNormal && !(it->high > 0))
          throw UsageError{"--prior: a lognormal prior needs an upper bound above 0 (" + name + ")"};
        mcmc.priors[static_cast<size_t>(it - setup.free.begin())] = prior;
      }
    } catch (const UsageError& e) {
      err << prog << ": " << e.message << "\n";
      return kFitUsage;
    } catch (const FitError& e) {
      err << prog << ": " << e.what() << "\n";
      return kFitUsage;
    }
    const SessionFactory& make = setup.make;
    const std::vector<FreeParameter>& free = setup.free;
    const Observations& obs = setup.obs;
    const FitSettings& chosen = setup.settings;
    // Copied field by field because `settings` already holds the stop and progress callbacks,
    // which assigning the whole of `chosen` would replace.
    settings.method = chosen.method;
    settings.maxRuns = chosen.maxRuns;
    settings.seed = chosen.seed;
    settings.jobs = chosen.jobs;
    for (const std::string& note : setup.notes)
      if (!c.quiet) err << "note: " << note << "\n";

    if (bayes) return RunMcmcCommand(make, free, obs, settings, mcmc, c, out, err);

    FitResult r = Fit(make, free, obs, settings);
    // Tested before anything is written, so a stopped search shows its best point without leaving
    // files.
    if (r.cancelled) {
      if (settings.progress) err << "\n";
      out << ResultText(r);
      return stopped("after " + std::to_string(r.runs) + " runs: above is the best point so far");
    }
    ProfileResult profiles;
    // Profiles are measured from the fitted optimum, so they are made only for a converged search.
    // Otherwise `profiles` stays empty, the writers below still accept it, and the warning goes
    // into the results.
    if (c.profile && r.converged) {
      profiles = ProfileAll(make, free, obs, r, settings);
      if (profiles.cancelled) {
        if (settings.progress) err << "\n";
        out << ResultText(r);
        return stopped("while profiling: above is the fit without its profiles");
      }
    } else if (c.profile) {
      r.warnings.push_back("No profiles: the search did not converge");
    }

    if (settings.progress) err << "\n";
    WriteFittedParams(make, r, c.out);
    if (!c.report.empty()) WriteReport(c.report, r, obs, c.profile ? &profiles : nullptr);
    if (!c.plot.empty()) {
      WritePlot(c.plotWriter, MakeFitPlot(make, free, obs, r, settings.seed), c.plot);
      // Empty without --profile, so no extra pictures are written then.
      const auto figures = MakeProfilePlots(profiles, r);
      for (size_t k = 0; k < figures.size(); ++k)
        WritePlot(c.plotWriter, figures[k], ExtraPlotFile(c.plot, "profile-" + free[profiles.profiles[k].param].symbol));
    }
    out << ResultText(r, c.profile ? &profiles : nullptr);
    if (!c.quiet) {
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      out << obs.points.size() << " observations; wrote " << c.out << " (" << FloatToStr(secs, 3) << " s)\n";
    }
    // Comes after the writing on purpose: the best point found is kept in the files, and the
    // status tells scripts not to take it for a finished fit.
    if (!r.converged) {
      err << "The search did not converge: " << r.stopReason << " (--max-runs " << c.maxRuns << ").\n";
      return kFitNotConverged;
    }
    return kFitDone;
  } catch (const std::exception& e) {
    if (settings.progress) err << "\n";
    err << e.what() << "\n";
    return kFitFailed;
  }
}

}  // namespace nuv::fit
