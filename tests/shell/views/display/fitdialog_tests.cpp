// "Fit..." on the calibration panel of nuv2005d: the pinned parameters are
// fitted to a CSV file of observations and taken into the parameter table.
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QComboBox>
#include <array>
#include <tuple>

#include "calibration.h"
#include "display.h"
#include "displayfixture.h"
#include "fitcommand.h"
#include "fitdialog.h"
#include "fitfixture.h"
#include "numfmt.h"

namespace nuv::testing {
namespace {

using fit::testing::EveryNth;
using fit::testing::ExampleForest;
using fit::testing::MakeObservations;
using fit::testing::Nuv2005dProgram;
using fit::testing::TempDir;

// Works on the nuv2005d model with its example files, as a fit needs a model that really runs. The
// tests pin parameters on the panel and press its button; the hooks ask and offer of the fit
// action replace the two dialogs, so no test waits for a user.
struct FitActionTest : ::testing::Test {
  void SetUp() override {
    App();
    session = std::make_unique<WindowSession>(Nuv2005dProgram());
    session->Define();
    session->parFileName = EXAMPLES_DIR "/nuv2005d/temperate_forest.par";
    session->ReadParams(session->parFileName);
    session->drvFileName = EXAMPLES_DIR "/nuv2005d/temperate_forest.drr";
    // The same 365 that the tests pass to ExampleForest, so the last observation, at 360, falls
    // before the end of the run.
    session->times.StopTime = 365;
    form = std::make_unique<TDataForm>(*session, dialogs);
    panel = form->Panel();
  }

  RecordingDialogs dialogs;
  std::unique_ptr<WindowSession> session;
  std::unique_ptr<TDataForm> form;
  TCalibrationPanel* panel = nullptr;
  TempDir dir;
};

// The observations come from the model itself, run with ggc 0.5 and ma 0.0025, so the right answer
// of the fit is known beforehand. The table starts from other values, and the fit has to find its
// way back.
TEST_F(FitActionTest, FitsThePinnedParametersAndTakesTheValues) {
  const auto obs = MakeObservations(ExampleForest(365), {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass", "N: Biomass"},
                                    EveryNth(20, 360, 20), dir.File("obs.csv"));
  ASSERT_TRUE(panel->Pin(1, "ggc"));
  ASSERT_TRUE(panel->Pin(2, "ma"));
  // A reference to the panel's own action: hooks set through it stay in place until they are
  // replaced further down.
  TFitAction& action = panel->Fitting();
  std::vector<std::string> boundsShown;
  // Plays the user in the fit dialog. The bounds are recorded before one is changed, so
  // boundsShown holds the proposed ones; columns 0, 2 and 3 are symbol, low and high. Returning
  // the result of Collect lets the fit go on just when the request is complete.
  action.ask = [&](TDlgFit& dlg, fit::FitRequest& req) {
    for (int r = 0; r < dlg.Bounds->rowCount(); ++r)
      boundsShown.push_back(dlg.Bounds->item(r, 0)->text().toStdString() + " " +
                            dlg.Bounds->item(r, 2)->text().toStdString() + " " +
                            dlg.Bounds->item(r, 3)->text().toStdString());
    // Row 1 is ma, the second parameter pinned. The changed bound is looked for again at the next
    // fit.
    dlg.Bounds->item(1, 2)->setText("0.001");
    dlg.RbCsv->setChecked(true);
    dlg.EdCsv->setText(QString::fromStdString(obs));
    return dlg.Collect(req);
  };
  double offered = 0;
  // Returning true accepts the result, and only then may the estimates go into the parameter
  // table. The first estimate is kept for comparison with it.
  action.offer = [&](const fit::FitResult& r) {
    offered = r.estimates[0].value;
    TDlgFitResult shown(r);
    EXPECT_EQ(shown.Table->item(0, 0)->text(), "ggc");
    return true;
  };
  // The progress window shows its whole title and the elapsed and left times.
  QString progressText;
  int progressWidth = 0, titleWidth = 0;
  QTimer poll;
  // The click below does not return until the fit is over, so the progress window can be watched
  // only from a timer that fires while the fit handles events. The last values seen are kept for
  // the checks after the window has gone.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QProgressDialog* p : form->findChildren<QProgressDialog*>())
      if (p->isVisible()) {
        progressText = p->labelText();
        progressWidth = p->width();
        titleWidth = p->fontMetrics().horizontalAdvance(p->windowTitle());
      }
  });
  poll.start(5);
  panel->FitButton()->click();
  poll.stop();
  EXPECT_TRUE(progressText.contains("Elapsed")) << progressText.toStdString();
  EXPECT_TRUE(progressText.contains("left")) << progressText.toStdString();
  EXPECT_GT(progressWidth, titleWidth + 100);
  // The proposed bounds are half and twice the starting value: 0.45 gives 0.225 and 0.9, and 0.003
  // gives 0.0015 and 0.006.
  EXPECT_EQ(boundsShown, (std::vector<std::string>{"ggc 0.225 0.9", "ma 0.0015 0.006"}));
  ModelData& md = session->md;
  // The tolerance is relative, one part in ten thousand, so that it suits both parameters in spite
  // of their different sizes.
  EXPECT_NEAR(md.par[md.FindSymbol(kParamSymbol, "ggc")].value, 0.5, 1e-4 * 0.5);
  EXPECT_NEAR(md.par[md.FindSymbol(kParamSymbol, "ma")].value, 0.0025, 1e-4 * 0.0025);
  // Compared exactly: the table takes the estimate itself, not the rounded text shown on the
  // panel.
  EXPECT_EQ(offered, md.par[md.FindSymbol(kParamSymbol, "ggc")].value);
  EXPECT_TRUE(session->ParamsChanged);
  EXPECT_EQ(panel->SlotEdit(1)->text().toStdString(), FloatToStr(offered));
  // The text after << is evaluated only on failure, when there is at least one message to index.
  EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts()[0];

  // The panel's Run asks before the taken values would be read over from the
  // parameter file; No runs with them.
  bool keptForRun = false;
  // Replaces the real run and notes the flag at the moment of the call, which is when a run would
  // look at it.
  form->rerun = [&] { keptForRun = form->RerunKeepsEdits; };
  // The answers are used in the order of the questions: Yes to the first, then No to the one about
  // discarding edits.
  dialogs.answers = {Answer::Yes, Answer::No};
  panel->RunClick();
  ASSERT_GE(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, kRerunDiscardsEdits);
  EXPECT_TRUE(keptForRun);
  dialogs.shown.clear();

  // The bounds chosen are offered again at the next fit; Close keeps the table.
  boundsShown.clear();
  // Returning false ends the fit at the dialog, so nothing is computed and the table stays.
  action.ask = [&](TDlgFit& dlg, fit::FitRequest&) {
    boundsShown.push_back(dlg.Bounds->item(1, 2)->text().toStdString());
    return false;
  };
  panel->FitButton()->click();
  // The remembered bound returns. One proposed afresh from the fitted value would be near 0.00125,
  // half of 0.0025.
  EXPECT_EQ(boundsShown, std::vector<std::string>{"0.001"});
}

// Uses the dialog directly, without the panel's action, because the point is what accept() does:
// it closes the dialog only when the request can be collected.
TEST_F(FitActionTest, BoundsThatLeaveOutTheStartKeepTheDialogOpenSayingWhy) {
  ASSERT_TRUE(panel->Pin(1, "ggc"));  // 0.45 in the example file
  TDlgFit dlg(*session, dialogs);
  dlg.Prepare({"ggc"});
  dlg.RbCsv->setChecked(true);
  // No such file is written in this test: accept() checks that a file is named, and its content is
  // not needed here.
  dlg.EdCsv->setText("obs.csv");
  dlg.Bounds->item(0, 2)->setText("0.5");
  dlg.Bounds->item(0, 3)->setText("0.9");
  dlg.show();
  dlg.accept();
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(dialogs.shown[0].text.find("lies outside its bounds"), std::string::npos) << dialogs.shown[0].text;
  // The range 0.2 to 0.9 now holds the start of 0.45, so the second accept goes through with the
  // same dialog.
  dlg.Bounds->item(0, 2)->setText("0.2");
  dlg.accept();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_EQ(dlg.Request().free.size(), 1u);
  EXPECT_EQ(dlg.Request().free[0].low, 0.2);
}

TEST_F(FitActionTest, NeedsPinnedParametersAndReadableObservations) {
  panel->FitButton()->click();
  // Nothing is pinned, so the action stops at this message, before any dialog is asked for.
  ASSERT_EQ(dialogs.texts(), std::vector<std::string>{"Pin the parameters to fit to the calibration panel first"});
  ASSERT_TRUE(panel->Pin(1, "ggc"));
  const auto bad = dir.Write("obs.csv", "time,C: Biomass\n10,x\n");
  panel->Fitting().ask = [&](TDlgFit& dlg, fit::FitRequest& req) {
    EXPECT_FALSE(dlg.RbDriverSeries->isEnabled());  // nuv2005d has no observed driver series
    EXPECT_FALSE(dlg.Collect(req));                  // no file chosen yet
    dlg.EdCsv->setText(QString::fromStdString(bad));
    return dlg.Collect(req);
  };
  // Reaching the offer would mean that a fit had been made from bad data, so it throws. The return
  // type is written out because a body that only throws would be taken as returning void.
  panel->Fitting().offer = [](const fit::FitResult&) -> bool { throw std::logic_error("no result expected"); };
  panel->FitButton()->click();
  // The list was not cleared in between: the message about pinning, then the missing file, then
  // the bad number.
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[1].text, "Choose the file of observations");
  EXPECT_EQ(dialogs.shown[2].text, bad + ", line 2, column 'C: Biomass': 'x' is not a number");
  EXPECT_FALSE(session->ParamsChanged);
}


// The panel's Fit... and the command line's fit make the same fit from the same
// request: the same free parameters, observations and weights, search and
// starting tables, and the same message for a request that cannot be fitted.
TEST_F(FitActionTest, SetsUpTheFitTheCommandLineSetsUp) {
  const auto csv = MakeObservations(ExampleForest(365), {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass", "N: Biomass"},
                                    EveryNth(20, 360, 20), dir.File("obs.csv"));
  const auto bad = dir.Write("bad.csv", "time,C: Biomass\n10,x\n");
  // One request, described once and given to both sides. An empty error means that both set-ups
  // must succeed; otherwise it is a part of the message that both must give.
  struct Case {
    const char* what;
    std::vector<std::array<const char*, 3>> free;  // symbol, low, high
    const char* method;
    std::string observed;
    double ggc;  // the parameter table's value as edited before the fit
    std::string error;
  };
  const Case cases[] = {
      {"one parameter", {{"ggc", "0.2", "0.9"}}, "bobyqa", csv, 0.45, ""},
      {"two, an edited start", {{"ggc", "0.2", "0.9"}, {"ma", "0.001", "0.006"}}, "neldermead", csv, 0.6, ""},
      {"a start outside its bounds", {{"ggc", "0.5", "0.9"}}, "sbplx", csv, 0.45, "lies outside its bounds"},
      {"unreadable observations", {{"ggc", "0.2", "0.9"}}, "global", bad, 0.45, "'x' is not a number"},
  };
  ModelData& md = session->md;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one session, so the value is set anew each time and no case depends on the
    // one before.
    md.par[md.FindSymbol(kParamSymbol, "ggc")].value = c.ggc;
    TDlgFit dlg(*session, dialogs);
    fit::FitCommand command;
    std::vector<std::string> symbols;
    for (const auto& [symbol, low, high] : c.free) {
      symbols.push_back(symbol);
      // The command line's form of a free parameter, such as ggc:0.2:0.9; the dialog gets the same
      // numbers as texts in its table.
      command.free.push_back(std::string(symbol) + ":" + low + ":" + high);
    }
    dlg.Prepare(symbols);
    // The rows follow the symbols given to Prepare, so row r belongs to entry r of the case.
    for (int r = 0; r < dlg.Bounds->rowCount(); ++r) {
      dlg.Bounds->item(r, 2)->setText(c.free[static_cast<size_t>(r)][1]);
      dlg.Bounds->item(r, 3)->setText(c.free[static_cast<size_t>(r)][2]);
    }
    dlg.RbCsv->setChecked(true);
    dlg.EdCsv->setText(QString::fromStdString(c.observed));
    // The method is looked up by the name stored with the item, so the visible caption may change
    // freely.
    dlg.CbMethod->setCurrentIndex(dlg.CbMethod->findData(c.method));
    command.observed = c.observed;
    command.method = c.method;
    // The panel fits with this limit on runs, so the command is given the same one; otherwise the
    // settings compared below could differ.
    command.maxRuns = kPanelFitRuns;

    // The dialog refuses bounds that leave out the start itself; the set-up
    // refuses them too, in the same words.
    fit::FitRequest asked;
    const bool collected = dlg.Collect(asked);
    if (!collected) {
      // A refusal by the dialog is in order only where the case expects an error.
      ASSERT_FALSE(c.error.empty());
      // The dialog delivered no request, so it is built by hand to reach the check in the set-up
      // itself. The first parameter is enough, as the case with a refused start has just one.
      asked.free = {{c.free[0][0], std::stod(c.free[0][1]), std::stod(c.free[0][2])}};
      asked.observedCsv = c.observed;
      asked.method = *fit::MethodByName(c.method);
      asked.maxRuns = kPanelFitRuns;
    }
    std::string windowError, commandError;
    fit::FitSetup window, line;
    try {
      window = panel->Fitting().SetUp(asked);
    } catch (const std::exception& e) {
      windowError = e.what();
    }
    try {
      line = fit::SetUpFit(*session, fit::FitRequestOf(command));
    } catch (const std::exception& e) {
      commandError = e.what();
    }
    // Both are empty when both succeed, so this also catches one side failing alone.
    EXPECT_EQ(windowError, commandError);
    if (!c.error.empty()) {
      EXPECT_NE(windowError.find(c.error), std::string::npos) << windowError;
      if (!collected) {
        EXPECT_EQ(dialogs.texts().back(), windowError);
      }
      // A refused request leaves no set-up to compare.
      continue;
    }
    ASSERT_EQ(windowError, "");

    ASSERT_EQ(window.free.size(), line.free.size());
    for (size_t k = 0; k < line.free.size(); ++k) {
      const fit::FreeParameter &a = window.free[k], &b = line.free[k];
      // std::tie compares the fields as one tuple of references, without copying them; a new field
      // that matters to the fit has to be added on both sides.
      EXPECT_EQ(std::tie(a.index, a.symbol, a.low, a.high, a.start), std::tie(b.index, b.symbol, b.low, b.high, b.start));
    }
    // The start comes from the table as edited, 0.6 in the second case, not from the 0.45 in the
    // parameter file.
    EXPECT_EQ(window.free[0].start, c.ggc);
    ASSERT_EQ(window.obs.series.size(), line.obs.series.size());
    for (size_t k = 0; k < line.obs.series.size(); ++k) {
      const fit::ObservedSeries &a = window.obs.series[k], &b = line.obs.series[k];
      EXPECT_EQ(std::tie(a.label, a.column, a.weight, a.sd), std::tie(b.label, b.column, b.weight, b.sd));
    }
    ASSERT_EQ(window.obs.points.size(), line.obs.points.size());
    for (size_t k = 0; k < line.obs.points.size(); ++k) {
      const fit::ObservedPoint &a = window.obs.points[k], &b = line.obs.points[k];
      EXPECT_EQ(std::tie(a.series, a.time, a.value, a.where), std::tie(b.series, b.time, b.value, b.where));
    }
    EXPECT_EQ(window.notes, line.notes);
    const fit::FitSettings &a = window.settings, &b = line.settings;
    EXPECT_EQ(std::tie(a.method, a.maxRuns, a.seed, a.jobs), std::tie(b.method, b.maxRuns, b.seed, b.jobs));
    // Equality of the two sides would also hold if both ignored the choice, so the method is
    // checked against the case as well.
    EXPECT_EQ(a.method, *fit::MethodByName(c.method));
    // Both fits start from the same tables, times and files.
    const auto from = window.make(), to = line.make();
    for (int k = 1; k <= md.ModelDef.numparams; ++k) EXPECT_EQ(from->md.par[k].value, to->md.par[k].value) << k;
    for (int k = 1; k <= md.ModelDef.numstates; ++k) EXPECT_EQ(from->md.stat[k].value, to->md.stat[k].value) << k;
    EXPECT_EQ(std::tie(from->times.StartTime, from->times.StopTime, from->drvFileName),
              std::tie(to->times.StartTime, to->times.StopTime, to->drvFileName));
  }
}

}  // namespace
}  // namespace nuv::testing
