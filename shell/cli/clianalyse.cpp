// PROGRAM analyse --method morris|sobol DESIGN.csv OUTDIR/summary.csv
//                 [--out INDICES.csv] [--plot FILE.png|.svg|.pdf]
#include <CLI/CLI.hpp>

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

struct AnalyseCommand {
  explicit AnalyseCommand(CliContext& c) : ctx(c) {}
  CliContext& ctx;
  std::string method, out, plot;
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
    for (size_t j = 0; j * k < v.size() && j < kMaxPlotted; ++j) {
      PlotSeries s;
      s.name = v[j * k].output;
      for (size_t i = 0; i < k; ++i) {
        s.x.push_back(static_cast<double>(i + 1));
        value(v[j * k + i], s);
      }
      p.series.push_back(std::move(s));
    }
    if (v.size() / std::max<size_t>(k, 1) > kMaxPlotted)
      ctx.err << "The plot shows the first " << kMaxPlotted << " outputs; the indices file has them all.\n";
    return p;
  }

  int Run() {
    if (method != "morris" && method != "sobol") throw UsageError{"--method: '" + method + "' is neither morris nor sobol"};
    if (files.size() != 2) throw UsageError{"analyse needs a design file and a summary file"};
    if (!plot.empty() && !IsPlotFileName(plot)) throw UsageError{"--plot: '" + plot + "' is not a .png, .svg or .pdf file"};
    if (!plot.empty() && !ctx.plot) throw UsageError{"--plot is not available in this build (it has no windows)"};
    try {
      RefuseOutputsOverInputs({{"--out", out}, {"--plot", plot}},
                              {{"design file", files[0]}, {"summary file", files[1]}});
    } catch (const EInOutError& e) {
      throw UsageError{e.what()};
    }
    try {
      const exp::Design d = exp::ReadDesign(files[0]);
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

CommandAction AddAnalyseCommand(CLI::App& app, CliContext& ctx) {
  auto cmd = std::make_shared<AnalyseCommand>(ctx);
  CLI::App* sub = cmd->sub = app.add_subcommand("analyse", "sensitivity indices of a batch");
  sub->add_option("--method", cmd->method, "morris or sobol")->required();
  sub->add_option("files", cmd->files, "DESIGN.csv SUMMARY.csv");
  sub->add_option("--out", cmd->out, "INDICES.csv (default: standard output)");
  sub->add_option("--plot", cmd->plot, "a bar chart: FILE.png, FILE.svg or FILE.pdf");
  return [cmd] { return cmd->Run(); };
}

}  // namespace nuv
