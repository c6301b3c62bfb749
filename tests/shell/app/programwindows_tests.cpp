// The programs' own main windows on the example files, against the command
// line on the same files: a long run that fails late says what the command
// line says, and the panel's Fit... with its Profiles... and Posterior...
// shows the numbers the command line's fit prints and writes.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "calibration.h"
#include "cli.h"
#include "display.h"
#include "experiments/csv.h"
#include "fitdialog.h"
#include "fitviews.h"
#include "guitest.h"
#include "nuv2005d/nuv2005d.h"
#include "nuviv/nuviv.h"
#include "nuvmain.h"
#include "presets.h"
#include "reportsection.h"
#include "trouble.h"

namespace nuv::testing {
namespace {

ProgramInfo NuvivR2() { return {"nuviv_r2", "test", FullShell(), [] { return MakeNuvivR2Model(); }}; }
ProgramInfo NuvivR1() { return {"nuviv_r1", "test", FullShell(), [] { return MakeNuvivR1Model(); }}; }
ProgramInfo Nuv2005d() { return {"nuv2005d", "test", CompactShell(), [] { return MakeNuv2005dModel(); }}; }

std::string Example(const std::string& program, const std::string& ext) {
  return EXAMPLES_DIR "/" + program + "/temperate_forest." + ext;
}

// Runs `act` on the next modal window of type T (others that come up first,
// such as a progress window, are passed over).
template <class T>
void WhenModalOf(std::function<void(T*)> act) {
  WhenModal([act](QWidget* w) {
    if (auto* t = qobject_cast<T*>(w)) return act(t);
    if (w) WhenModalOf<T>(act);
  });
}

// A program's window with scripted dialogs.
struct ProgramWindow {
  explicit ProgramWindow(const ProgramInfo& p) : session(p), w(session, dialogs) {}
  void SetTime(QLineEdit* e, const std::string& text, void (TFmNuvMain::*leave)()) {
    e->setText(QString::fromStdString(text));
    e->setModified(true);
    (w.*leave)();
  }
  ScriptedDialogs dialogs;
  WindowSession session;
  TFmNuvMain w;
};

// What a command line prints, and its status.
struct Printed {
  int status;
  std::string out, err;
};
Printed CommandLine(const std::vector<std::string>& args, const ProgramInfo& p) {
  std::ostringstream out, err;
  const int status = RunCommandLine(args, p, out, err);
  return {status, out.str(), err.str()};
}

// ---------------------------------------------------------------------------
// A run that fails after many steps.

// A copy of a parameter file with the value on line `line` (1 the header)
// replaced, in the file's fixed-width value column.
std::string WithValue(const std::string& par, int line, const std::string& value, const std::string& to) {
  std::istringstream in(ReadAll(par));
  std::ofstream out(to);
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    if (++n == line) l.replace(26, 26, value + std::string(26 - value.size(), ' '));
    out << l << "\n";
  }
  return to;
}

struct LateFailure {
  const char* what;
  ProgramInfo program;
  std::string par, drr;
  std::vector<std::string> options;         // the command line's run options besides --stop 36500
  std::function<void(TRunOptions&)> set;    // the same in the window's options
  std::string says;                         // how the message ends
};

TEST(ProgramWindows, ARunThatFailsLateSaysWhatTheCommandLineSays) {
  TempFolder dir;
  // Forests started with almost no biomass die back over years until a value
  // of the canopy's or the plant's is no number; some failures leave a number
  // in no table, and nothing can be named.
  const std::string lean = WithValue(Example("nuviv_r2", "par"), 2, "1.0E-008", dir.file("lean.par"));
  const std::string leanR1 = WithValue(Example("nuviv_r1", "par"), 2, "1.0E-010", dir.file("lean_r1.par"));
  const std::string effort = WithValue(Example("nuv2005d", "par"), 9, "3.0E+003", dir.file("effort.par"));
  // Three of the ten years of drivers: the run goes on past them.
  {
    std::istringstream in(ReadAll(Example("nuviv_r2", "drr")));
    std::ofstream out(dir.file("three_years.drr"));
    int n = 0;
    for (std::string l; n < 2 + 1095 && std::getline(in, l); ++n) out << l << "\n";
  }
  const std::string pastEnd = "Warning: the driver file " + dir.file("three_years.drr") +
                              " ends at time 1095; its last row was used for every later time of the run.\n";
  const std::string named = " (state 'biomass C', process 'canopy cond light opt')";
  const LateFailure cases[] = {
      {"nuviv_r2, a lean forest", NuvivR2(), lean, Example("nuviv_r2", "drr"), {}, [](TRunOptions&) {},
       "Invalid floating point operation at time 1365" + named},
      {"nuviv_r2, past the drivers' end", NuvivR2(), lean, dir.file("three_years.drr"), {}, [](TRunOptions&) {},
       pastEnd + "Invalid floating point operation at time 5110" + named},
      {"nuviv_r2, the drivers repeated every year", NuvivR2(), lean, Example("nuviv_r2", "drr"),
       {"--repeat-drivers", "365"},
       [](TRunOptions& o) {
         o.NormalRun = false;
         o.RepeatDrivers = true;
         o.RepeatDriveTime = 365;
       },
       "Invalid floating point operation at time 1365"},
      {"nuviv_r2, yearly output", NuvivR2(), lean, Example("nuviv_r2", "drr"), {"--yearly", "180"},
       [](TRunOptions& o) {
         o.OutputAnnual = true;
         o.OutputDayOfYear = 180;
       },
       "Invalid floating point operation at time 1365" + named},
      {"nuviv_r1, a lean forest", NuvivR1(), leanR1, Example("nuviv_r1", "drr"), {}, [](TRunOptions&) {},
       "Invalid floating point operation at time 2096" + named},
      {"nuv2005d, a plant's nitrogen effort far out of range", Nuv2005d(), effort, Example("nuv2005d", "drr"), {},
       [](TRunOptions&) {}, "Invalid floating point operation at time 258 (state 'C: Effort', process 'Acclimation potential')"},
  };
  for (const LateFailure& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramWindow p(c.program);
    p.w.ChooseFiles(c.par, c.drr, dir.file("window.out"));
    p.SetTime(p.w.EdStopTime, "36500", &TFmNuvMain::EdStopTimeExit);
    c.set(p.session.options.current);
    std::string shown;
    WhenModalOf<TFmTrouble>([&](TFmTrouble* t) {
      shown = t->errorMemo->toPlainText().toStdString();
      t->accept();
    });
    p.w.BtnRunClick();
    ASSERT_TRUE(p.dialogs.messages.empty()) << p.dialogs.texts()[0];

    std::vector<std::string> args{"run", c.par, c.drr, dir.file("cli.out"), "--stop", "36500", "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Printed cli = CommandLine(args, c.program);
    EXPECT_EQ(cli.status, 1);
    ASSERT_GE(shown.size(), c.says.size());
    EXPECT_EQ(shown.substr(shown.size() - c.says.size()), c.says) << shown;
    // The same words, after which the command line says where its rows are.
    EXPECT_EQ(cli.err.substr(0, shown.size() + 1), shown + "\n");
    const std::string rest = cli.err.substr(std::min(cli.err.size(), shown.size() + 1));
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
    EXPECT_EQ(rest.rfind(dir.file("cli.out") + " keeps the ", 0), 0u) << rest;
    EXPECT_EQ(ReadAll(dir.file("window.out")), ReadAll(dir.file("cli.out")));
  }
}

// ---------------------------------------------------------------------------
// Fit..., then Profiles... and Posterior..., from nuv2005d's panel.

const PlotSeries* Named(const PlotFigure* f, const std::string& name) {
  if (!f) return nullptr;
  for (const PlotSeries& s : f->series)
    if (s.name == name) return &s;
  return nullptr;
}

// The x and y of a view's CSV (a header line, then one point a line).
std::vector<std::pair<double, double>> Points(const std::string& csv) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const auto f = exp::SplitCsv(line);
    points.push_back({std::stod(f[0]), std::stod(f[1])});
  }
  return points;
}

TEST(ProgramWindows, FitThenProfilesAndPosteriorShowWhatTheCommandLinesFitGives) {
  TempFolder dir;
  // Four months of the example forest and its first four observations.
  {
    std::ifstream in(EXAMPLES_DIR "/fit/nuv2005d_biomass.csv");
    std::ofstream obs(dir.file("obs.csv"));
    std::string l;
    for (int i = 0; i < 5 && std::getline(in, l); ++i) obs << l << "\n";
  }
  const std::vector<std::string> fit{"fit", Example("nuv2005d", "par"), Example("nuv2005d", "drr"), "--stop", "120",
                                     "--free", "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed",
                                     dir.file("obs.csv"), "--max-runs", std::to_string(kPanelFitRuns), "--quiet"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = fit;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Printed profiled =
      CommandLine(with({"--profile", "--out", dir.file("fitted.par"), "--report", dir.file("fit.csv")}), Nuv2005d());
  ASSERT_EQ(profiled.status, 0) << profiled.err;
  const Printed sampled = CommandLine(with({"--method", "mcmc", "--chains", "3", "--burn-in", "40", "--draws", "60",
                                            "--out", dir.file("post.par"), "--report", dir.file("post.csv")}),
                                      Nuv2005d());
  ASSERT_TRUE(sampled.status == 0 || sampled.status == 3) << sampled.err;

  ProgramWindow p(Nuv2005d());
  p.w.ChooseFiles(Example("nuv2005d", "par"), Example("nuv2005d", "drr"), dir.file("o.out"));
  p.SetTime(p.w.EdStopTime, "120", &TFmNuvMain::EdStopTimeExit);
  TCalibrationPanel* panel = p.w.FmDisplay->Panel();
  ASSERT_TRUE(panel->Pin(1, "ggc"));
  ASSERT_TRUE(panel->Pin(2, "ma"));
  TFitAction& action = panel->Fitting();
  action.posteriorSettings.chains = 3;
  action.posteriorSettings.burnIn = 40;
  action.posteriorSettings.draws = 60;

  // The fit dialog filled in as a user would; in the result, Profiles..., then
  // Posterior..., then Close (the values are not taken).
  WhenModalOf<TDlgFit>([&](TDlgFit* dlg) {
    for (auto [row, low, high] : {std::tuple{0, "0.2", "1"}, {1, "0.001", "0.01"}}) {
      dlg->Bounds->item(row, 2)->setText(low);
      dlg->Bounds->item(row, 3)->setText(high);
    }
    dlg->RbCsv->setChecked(true);
    dlg->EdCsv->setText(QString::fromStdString(dir.file("obs.csv")));
    dlg->accept();
  });
  std::string profilesText, profilesCsv[2], posteriorText;
  std::vector<std::pair<double, double>> profilePoints[2];
  double threshold = NAN, interval[2] = {NAN, NAN}, mean[2] = {NAN, NAN}, low[2] = {NAN, NAN};
  bool resultsShown = false;
  WhenModalOf<TDlgFitResult>([&](TDlgFitResult* result) {
    EXPECT_TRUE(result->BtnProfiles->isVisible());
    result->BtnProfiles->click();
    TFmFitResults* shown = p.w.FmFitResults;
    if (!shown) {
      ADD_FAILURE() << "no fit results window";
      return result->reject();
    }
    resultsShown = shown->isVisible();
    profilesText = shown->Text->toPlainText().toStdString();
    for (int k = 0; k < 2; ++k) {
      shown->Profiles->Choice->setCurrentIndex(k);
      profilePoints[k] = Points(shown->Profiles->Csv());
      if (const PlotSeries* t = Named(shown->Profiles->Current(), "95 % threshold")) threshold = t->y[0];
      if (const PlotSeries* i = Named(shown->Profiles->Current(), "95 % interval")) interval[k] = i->x[0];
    }
    EXPECT_TRUE(result->BtnPosterior->isVisible());
    result->BtnPosterior->click();
    posteriorText = shown->Text->toPlainText().toStdString();
    EXPECT_EQ(shown->Tabs->currentWidget(), shown->Marginals);
    for (int k = 0; k < 2; ++k) {
      shown->Marginals->Choice->setCurrentIndex(k);
      if (const PlotSeries* m = Named(shown->Marginals->Current(), "mean")) mean[k] = m->x[0];
      if (const PlotSeries* i = Named(shown->Marginals->Current(), "95 % interval")) low[k] = i->x[0];
    }
    result->BtnClose->click();
  });
  const double before = p.session.md.par[p.session.md.FindSymbol(kParamSymbol, "ggc")].value;
  panel->FitButton()->click();
  ASSERT_TRUE(p.dialogs.messages.empty()) << p.dialogs.texts()[0];
  EXPECT_TRUE(resultsShown);
  EXPECT_EQ(p.session.md.par[p.session.md.FindSymbol(kParamSymbol, "ggc")].value, before);

  // The profiles: the table the command line prints, the report's points, threshold and interval ends.
  EXPECT_EQ(profilesText, profiled.out);
  const auto points = Section(dir.file("fit.csv"), "profile_parameter");
  const auto estimates = Section(dir.file("fit.csv"), "parameter");
  ASSERT_EQ(estimates.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const std::string symbol = estimates[static_cast<size_t>(k)][0];
    std::vector<std::pair<double, double>> theirs;
    for (const auto& q : points)
      if (q[0] == symbol && q[2] != "-") theirs.push_back({std::stod(q[1]), std::stod(q[2])});
    ASSERT_GT(theirs.size(), 3u) << symbol;
    ASSERT_EQ(profilePoints[k].size(), theirs.size()) << symbol;
    for (size_t i = 0; i < theirs.size(); ++i) {
      EXPECT_NEAR(profilePoints[k][i].first, theirs[i].first, 1e-12 * std::fabs(theirs[i].first)) << symbol << i;
      EXPECT_NEAR(profilePoints[k][i].second, theirs[i].second, 1e-12 * std::fabs(theirs[i].second)) << symbol << i;
    }
    if (estimates[static_cast<size_t>(k)][10] != "profile flat: not identifiable") {
      EXPECT_NEAR(interval[k], std::stod(estimates[static_cast<size_t>(k)][5]), 1e-12 * std::fabs(interval[k]))
          << symbol;
    }
  }
  for (const auto& q : Section(dir.file("fit.csv"), "quantity"))
    if (q[0] == "profile_threshold") {
      EXPECT_NEAR(threshold, std::stod(q[1]), 1e-12 * threshold);
    }

  // The posterior: the summary the command line prints, the report's means and 2.5 % quantiles.
  EXPECT_EQ(posteriorText, sampled.out);
  const auto summary = Section(dir.file("post.csv"), "parameter");
  ASSERT_EQ(summary.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const auto& row = summary[static_cast<size_t>(k)];
    EXPECT_NEAR(mean[k], std::stod(row[2]), 1e-12 * std::fabs(mean[k])) << row[0];
    EXPECT_NEAR(low[k], std::stod(row[4]), 1e-12 * std::fabs(low[k])) << row[0];
  }
}

}  // namespace
}  // namespace nuv::testing
