#include "fitcommand.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "fitreport.h"
#include "numfmt.h"
#include "runcontroller.h"

namespace nuv::fit {

namespace {

struct UsageError {
  std::string message;
};

bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The run's first and last output times, for the driver file's observed series.
std::pair<double, double> RunSpan(const Session& s) {
  return {FirstRowTime(s), s.times.StopTime};
}

}  // namespace

PlotFigure MakeFitPlot(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                     const FitResult& r, uint64_t seed) {
  ModelRunner runner(make, free, obs, seed);
  const TModelDef& d = runner.session().md.ModelDef;
  PlotFigure plot;
  plot.title = d.modelname + ": observations, start and fit";
  plot.xLabel = "Time (" + d.timeunit + ")";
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
    const double scale = scaled && mean != 0 ? 1 / mean : 1;
    for (double& y : observed.y) y *= scale;
    plot.series.push_back(std::move(observed));
    for (const auto& [run, name] : {std::pair{&a, " start"}, std::pair{&b, " fit"}}) {
      PlotSeries line{obs.series[k].label + name, PlotSeries::Style::Line, {}, {}, {}, {}};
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

int RunFitCommand(Session& s, const FitCommand& c, std::ostream& out, std::ostream& err) {
  const std::string& prog = s.program.name;
  std::vector<FreeParameter> free;
  Observations obs;
  FitSettings settings;
  const SessionFactory make = SnapshotOf(s);
  try {
    const auto method = MethodByName(c.method);
    if (!method) throw UsageError{"--method must be bobyqa, neldermead, sbplx or global"};
    settings.method = *method;
    if (c.weights != "sd" && c.weights != "none") throw UsageError{"--weights must be sd or none"};
    if (c.maxRuns < 2) throw UsageError{"--max-runs must be at least 2"};
    if (c.jobs < 0) throw UsageError{"--jobs must not be negative"};
    if (c.observed.empty() == c.pairs.empty()) throw UsageError{"give either --observed or --pair"};
    if (c.out.empty()) throw UsageError{"--out names the fitted parameter file"};
    if (SameFile(c.out, c.par)) throw UsageError{"--out must not be the parameter file being fitted (" + c.par + ")"};
    if (!c.plot.empty()) {
      if (!IsPlotFileName(c.plot)) throw UsageError{"--plot takes a .png, .svg or .pdf file"};
      if (!c.plotWriter) throw UsageError{"--plot needs a build with windows"};
    }
    std::vector<FreeSpec> specs;
    for (const std::string& f : c.free) specs.push_back(ParseFreeSpec(f));
    free = ResolveFree(s.md, specs);
  } catch (const UsageError& e) {
    err << prog << ": " << e.message << "\n";
    return 2;
  } catch (const FitError& e) {
    err << prog << ": " << e.what() << "\n";
    return 2;
  }
  settings.maxRuns = c.maxRuns;
  settings.seed = c.seed;
  settings.jobs = c.jobs > 0 ? c.jobs : std::max(1u, std::thread::hardware_concurrency());

  const auto t0 = std::chrono::steady_clock::now();
  auto lastShown = t0;
  if (c.progress && !c.quiet)
    settings.progress = [&](const FitProgress& p) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastShown < std::chrono::milliseconds(200)) return;
      lastShown = now;
      err << "\rfit: " << p.runs << " runs, best cost " << (std::isnan(p.bestCost) ? "-" : FloatToStr(p.bestCost, 6))
          << "      " << std::flush;
    };
  try {
    const auto cols = OutputColumns(s.md, s.outputForm);
    if (!c.observed.empty()) {
      obs = ReadObservationCsv(c.observed, cols);
    } else {
      std::vector<DriverPair> pairs;
      for (const std::string& p : c.pairs) pairs.push_back(ParsePair(p));
      const auto [from, to] = RunSpan(s);
      obs = ReadDriverObservations(s.drvFileName, s.md, DriverFormOf(s.variant), pairs, cols, from, to, c.missing);
    }
    for (const std::string& note : SetWeights(obs, c.weights == "sd"))
      if (!c.quiet) err << "note: " << note << "\n";

    const FitResult r = Fit(make, free, obs, settings);
    if (settings.progress) err << "\n";
    WriteFittedParams(make, r, c.out);
    if (!c.report.empty()) WriteReport(c.report, r, obs);
    if (!c.plot.empty()) WritePlot(c.plotWriter, MakeFitPlot(make, free, obs, r, settings.seed), c.plot);
    out << ResultText(r);
    if (!c.quiet) {
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      out << obs.points.size() << " observations; wrote " << c.out << " (" << FloatToStr(secs, 3) << " s)\n";
    }
    return 0;
  } catch (const std::exception& e) {
    if (settings.progress) err << "\n";
    err << e.what() << "\n";
    return 1;
  }
}

}  // namespace nuv::fit
