// PROGRAM analyse --method morris|sobol DESIGN.csv OUTDIR/summary.csv
//                 [--out INDICES.csv] [--plot FILE.png|.svg|.pdf]
// PROGRAM analyse --method bands OUTDIR/summary.csv [--quantiles 2.5,25,75,97.5]
//                 [--out BANDS.csv] [--plot FILE.png|.svg|.pdf]
#include <CLI/CLI.hpp>
#include <sstream>

#include "clicommon.h"
#include "experiments/analyse.h"
#include "experiments/csv.h"
#include "figure.h"
#include "outputguard.h"
#include "stypes.h"

namespace nuv {

namespace {

// At most this many outputs share one bar chart.
constexpr size_t kMaxPlotted = 10;

// Holds the parsed options of one analyse call and does the work. Run checks the arguments, then
// hands over to Bands or computes Morris or Sobol' indices itself; both paths write the table
// first and the chart last. Mistakes in the arguments leave as UsageError, while exceptions from
// reading, computing or writing are printed to ctx.err and give status 1.
struct AnalyseCommand {
  explicit AnalyseCommand(CliContext& c) : ctx(c) {}
  CliContext& ctx;
  std::string method, out, plot, quantiles;
  std::vector<std::string> files;
  CLI::App* sub = nullptr;

  // Bars of one index per parameter, one series per output; with intervals.
  template <class Index, class Value>
  PlotFigure Chart(const std::vector<Index>& v, const exp::Design& d, const std::string& title, Value value) {
    PlotFigure p;
    p.title = title;
    p.xLabel = "parameter";
    p.categories = d.parameters;
    const size_t k = d.parameters.size();
    // The indices lie output by output, k in a row for each, so v[j * k + i] is parameter i of
    // output j. With 3 parameters and 6 indices, j = 0 reads entries 0 to 2, j = 1 reads 3 to 5,
    // and j = 2 ends the loop because 6 < 6 fails.
    for (size_t j = 0; j * k < v.size() && j < kMaxPlotted; ++j) {
      PlotSeries s;
      s.name = v[j * k].output;
      for (size_t i = 0; i < k; ++i) {
        s.x.push_back(static_cast<double>(i + 1));
        // The callback decides what a bar carries: y alone for Morris, y with low and high for
        // Sobol'. It has to push one value per call to each vector it uses, or the values no
        // longer line up with s.x.
        value(v[j * k + i], s);
      }
      p.series.push_back(std::move(s));
    }
    // The divisor is kept at 1 or more so that a design without parameters does not divide by
    // zero. 36 indices of 3 parameters are 12 outputs and bring the note; 30 are exactly 10 and do
    // not.
    if (v.size() / std::max<size_t>(k, 1) > kMaxPlotted)
      ctx.err << "The plot shows the first " << kMaxPlotted << " outputs; the indices file has them all.\n";
    return p;
  }

  // Each column's median as a line over its bands, the outer quantiles palest.
  static PlotFigure BandsChart(const exp::Bands& b) {
    PlotFigure p;
    p.title = "Median and " + BandsNames(b) + " % quantiles of " + std::to_string(b.runs) + " runs";
    p.xLabel = "time";
    // One column names the axis (a single series has no legend); several share it.
    p.yLabel = b.bands.size() == 1 ? b.bands[0].column : "value";
    const size_t nq = b.percents.size();
    for (size_t c = 0; c < b.bands.size() && c < kMaxPlotted; ++c) {
      const exp::Band& band = b.bands[c];
      // Quantiles pair up by position from the outside in, which counts on b.percents rising. For
      // 2.5, 25, 75, 97.5, j = 0 joins 2.5 with 97.5 at opacity 40 and j = 1 joins 25 with 75 at
      // opacity 90, so the wide band is added before the narrow one.
      for (size_t j = 0; j < nq / 2; ++j) {
        PlotSeries s;
        s.style = PlotSeries::Style::Band;
        s.x = band.times;
        s.low = band.q[j];
        s.high = band.q[nq - 1 - j];
        s.colour = static_cast<int>(c);
        s.opacity = static_cast<int>(40 + 50 * j);
        p.series.push_back(std::move(s));
      }
      // An odd count leaves the middle quantile without a partner, so it becomes a line: of three,
      // nq / 2 = 1 picks the second. It gets no name; only the median series below carries the
      // column's name.
      if (nq % 2 == 1) {
        PlotSeries s;
        s.style = PlotSeries::Style::Line;
        s.x = band.times;
        s.y = band.q[nq / 2];
        s.colour = static_cast<int>(c);
        p.series.push_back(std::move(s));
      }
      PlotSeries m;
      m.style = PlotSeries::Style::Line;
      m.name = band.column;
      m.x = band.times;
      m.y = band.median;
      m.colour = static_cast<int>(c);
      p.series.push_back(std::move(m));
    }
    return p;
  }

  static std::string BandsNames(const exp::Bands& b) {
    std::string s;
    for (double q : b.percents) s += (s.empty() ? "" : ", ") + exp::NumberText(q);
    return s;
  }

  int Bands() {
    if (files.size() != 1) throw UsageError{"analyse --method bands needs one summary file"};
    std::vector<double> percents = exp::DefaultBandPercents();
    // Counting the option, rather than testing its text, tells an empty list from one not given:
    // the first clears the defaults and ends in the error below, the second keeps them.
    if (sub->count("--quantiles")) {
      percents.clear();
      std::stringstream list(quantiles);
      std::string q;
      while (std::getline(list, q, ',')) {
        const double v = NumberArg("--quantiles", q);
        if (!(v > 0 && v < 100)) throw UsageError{"--quantiles: " + q + " does not lie between 0 and 100 (percent)"};
        percents.push_back(v);
      }
      if (percents.empty()) throw UsageError{"--quantiles needs at least one percent"};
    }
    try {
      const exp::Bands b = exp::PredictionBands(files[0], percents);
      const std::string text = exp::BandsText(b);
      // The remarks take the stream that the table does not use, so redirected standard output
      // holds nothing but the CSV.
      std::ostream& note = out.empty() ? ctx.err : ctx.out;
      if (out.empty()) ctx.out << text;
      else exp::WriteFileAtomically(out, text);
      note << "Bands of " << b.bands.size() << " columns over " << b.runs << " runs";
      if (b.failed > 0) note << " (" << b.failed << " failed runs left out)";
      if (!out.empty()) note << " written to " << out;
      note << "\n";
      if (!plot.empty()) WritePlot(ctx.plot, BandsChart(b), plot);
    } catch (const std::exception& e) {
      ctx.err << e.what() << "\n";
      return 1;
    }
    return 0;
  }

  int Run() {
    if (method != "morris" && method != "sobol" && method != "bands")
      throw UsageError{"--method: '" + method + "' is none of morris, sobol, bands"};
    // Both plot checks come before any file is read, so a bad name or a build without windows
    // costs no computation.
    if (!plot.empty() && !IsPlotFileName(plot)) throw UsageError{"--plot: '" + plot + "' is not a .png, .svg or .pdf file"};
    if (!plot.empty() && !ctx.plot) throw UsageError{"--plot is not available in this build (it has no windows)"};
    if (method == "bands") return Bands();
    if (sub->count("--quantiles")) throw UsageError{"--quantiles belongs to --method bands"};
    if (files.size() != 2) throw UsageError{"analyse needs a design file and a summary file"};
    try {
      RefuseOutputsOverInputs({{"--out", out}, {"--plot", plot}},
                              {{"design file", files[0]}, {"summary file", files[1]}});
    } catch (const EInOutError& e) {
      throw UsageError{e.what()};
    }
    try {
      const exp::Design d = exp::ReadDesign(files[0]);
      if (!d.warning.empty()) ctx.err << "Warning: " << d.warning << "\n";
      const exp::Outputs o = exp::ReadOutputs(files[1], d);
      std::string text;
      PlotFigure chart;
      if (method == "morris") {
        const auto v = exp::MorrisIndices(d, o);
        text = exp::IndicesText(v);
        chart = Chart(v, d, "Morris screening: mu*", [](const exp::MorrisIndex& x, PlotSeries& s) {
          s.y.push_back(x.muStar);
        });
        chart.yLabel = "mu* (mean absolute elementary effect)";
      } else {
        const auto v = exp::SobolIndices(d, o);
        text = exp::IndicesText(v);
        std::ostream& note = out.empty() ? ctx.err : ctx.out;
        note << "First-order indices: the centred form of Saltelli's (2010) estimator; total indices: Jansen's.\n";
        // The first index speaks for the whole set, and the empty test keeps front() from being
        // called on an empty vector.
        if (!v.empty() && v.front().fromReplicates)
          note << "95 % intervals: Student's t over " << d.record.replicates << " independently scrambled replicates.\n";
        else
          note << "95 % intervals: bootstrap over the base samples (wider than the estimates' real spread; "
                  "design --replicates gives intervals from independent replicates).\n";
        chart = Chart(v, d, "Sobol' total indices with 95 % intervals", [](const exp::SobolIndex& x, PlotSeries& s) {
          s.y.push_back(x.total);
          s.low.push_back(x.totalLow);
          s.high.push_back(x.totalHigh);
        });
        chart.yLabel = "total index";
      }
      if (out.empty()) {
        ctx.out << text;
      } else {
        exp::WriteFileAtomically(out, text);
        ctx.out << "Wrote the indices of " << d.parameters.size() << " parameters for " << o.columns.size()
                << " outputs to " << out << "\n";
      }
      if (!plot.empty()) WritePlot(ctx.plot, chart, plot);
    } catch (const std::exception& e) {
      ctx.err << e.what() << "\n";
      return 1;
    }
    return 0;
  }
};

}  // namespace

// The options are bound to members of *cmd, which parsing fills after this function has returned.
// The returned action shares ownership of cmd, so those members stay alive until it runs; ctx is
// held by reference and must outlive the action.
CommandAction AddAnalyseCommand(CLI::App& app, CliContext& ctx) {
  auto cmd = std::make_shared<AnalyseCommand>(ctx);
  CLI::App* sub = cmd->sub = app.add_subcommand("analyse", "sensitivity indices or prediction bands of a batch");
  sub->add_option("--method", cmd->method, "morris, sobol or bands")->required();
  sub->add_option("files", cmd->files, "morris, sobol: DESIGN.csv SUMMARY.csv; bands: SUMMARY.csv");
  sub->add_option("--quantiles", cmd->quantiles, "bands: P1,P2,... in percent (default 2.5,25,75,97.5)");
  sub->add_option("--out", cmd->out, "INDICES.csv or BANDS.csv (default: standard output)");
  sub->add_option("--plot", cmd->plot, "a chart: FILE.png, FILE.svg or FILE.pdf");
  return [cmd] { return cmd->Run(); };
}

}  // namespace nuv
