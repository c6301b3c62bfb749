// The multi-species output display: the table thinned to the display step in
// four-digit cells, no calibration panel, the unscaled chart and printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPrinter>
#include <filesystem>

#include "display.h"
#include "nuvspecies/nuvspecies.h"
#include "presets.h"
#include "runcontroller.h"
#include "sinks.h"
#include "scripteddialogs.h"
#include "windowsession.h"
#include "tempfolder.h"

namespace nuv {
namespace {

// Runs one species for 20 years into a temporary file and checks how the output window shows it as
// table, chart and print. The fixture creates the application first, then defines the session,
// reads the parameters, makes the run and hands its file to the form. The tests then call
// PrepareShow, which fills the table; SetDisplayStep only marks a reload as pending, so
// PrepareShow has to follow it. The application is made once, on the first call, and its arguments
// are static because Qt keeps references to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "species_display_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// One species run for 20 years with yearly output into a temporary folder.
struct SpeciesDisplay : ::testing::Test {
  SpeciesDisplay()
      : s(ProgramInfo{"nuvspecies", "test", SimpleShell(), [] { return MakeSpeciesModel(); }}) {
    // Widgets can't be constructed without an application, so this precedes the form.
    App();
    s.dialogs = &dialogs;
    s.Define();
    const std::string ex = NUV_EXAMPLES_DIR "/nuvspecies/";
    s.parFileName = ex + "species1.par";
    s.drvFileName = ex + "species.drr";
    s.outFileName = dir.file("run.out");
    // EXPECT and not ASSERT, because ASSERT returns from the function and can't be used in a
    // constructor.
    EXPECT_TRUE(s.ReadParams(s.parFileName));
    s.times.StartTime = 0;
    s.times.StopTime = 20;
    s.TimeStep() = 1;
    const RunResult r = MakeFileRun(s, nullptr, 7);
    EXPECT_TRUE(r.ok) << r.message;
    form = std::make_unique<TDataForm>(s, dialogs);
    form->DisplayFile = s.outFileName;
  }
  // The form was built on s and dialogs, so it goes before them; its place as the last member
  // gives the same order.
  ~SpeciesDisplay() override { form.reset(); }
  std::vector<std::string> Times() const {
    std::vector<std::string> t;
    // Times start at row 3, and the loop relies on Cell giving an empty text past the last row.
    for (int r = 3; !form->Cell(0, r).empty(); ++r) t.push_back(form->Cell(0, r));
    return t;
  }

  testing::TempFolder dir;
  ScriptedDialogs dialogs;
  WindowSession s;
  std::unique_ptr<TDataForm> form;
};

TEST_F(SpeciesDisplay, HasNoCalibrationPanelAndShowsEveryProcess) {
  EXPECT_EQ(form->Panel(), nullptr);
  const TModelDef& d = s.md.ModelDef;
  // The extra column is the time, in column 0.
  EXPECT_EQ(form->Table().cols(), d.numdrivers + d.numstates + d.numprocesses + 1);
  EXPECT_EQ(form->DisplayStep, 1);
}

TEST_F(SpeciesDisplay, TableThinnedToDisplayStepInFourDigitCells) {
  form->PrepareShow();
  const int all = form->Table().rows();
  // Years 0 to 20 with both ends make 21 time rows; the check leaves room for the rows above them.
  EXPECT_GE(all, 21);
  form->SetDisplayStep(5);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(form->ReloadPending);
  form->PrepareShow();
  EXPECT_EQ(Times(), (std::vector<std::string>{"0", "5", "10", "15", "20"}));
  // Initial carbon of the example tree: 3000 gC m-2, shown with 4 digits at most.
  const int c = form->Table().Lookup("Sp. 1 C");
  // Column 0 holds the time, so a state's column has to be above it.
  ASSERT_GT(c, 0);
  EXPECT_EQ(form->Cell(c, 3), "3000");
  for (int r = 3; r < 8; ++r) {
    const std::string t = form->Cell(c, r);
    size_t digits = 0;
    // Only the part before the exponent counts: 1.234E-05 has four digits. Without an E, find
    // gives npos and substr takes the whole text.
    for (char ch : t.substr(0, t.find('E'))) digits += ch >= '0' && ch <= '9';
    EXPECT_LE(digits, 4u) << t;
  }
}

TEST_F(SpeciesDisplay, RefusedDisplayStepFallsBackToTimeStep) {
  form->PrepareShow();
  const int all = form->Table().rows();
  // 2.5 is no multiple of the time step 1, so the step falls back to 1 and the table keeps every
  // row.
  form->SetDisplayStep(2.5);
  EXPECT_EQ(form->DisplayStep, 1);
  ASSERT_EQ(dialogs.texts(),
            std::vector<std::string>{"Display Step must be a multiple of Time Step."});
  form->PrepareShow();
  EXPECT_EQ(form->Table().rows(), all);
}

TEST_F(SpeciesDisplay, RowsBeforeStartTimeAreNotShown) {
  // Changed after the run, so the file still holds the earlier years. With a step of 4, years 0, 4
  // and 8 are left out and 12 comes first.
  s.times.StartTime = 12;
  form->SetDisplayStep(4);
  form->PrepareShow();
  EXPECT_EQ(Times().front(), "12");
  EXPECT_EQ(Times()[1], "16");
  EXPECT_EQ(Times()[2], "20");
}

TEST_F(SpeciesDisplay, ChartPlotsActualValuesUnscaled) {
  form->PrepareShow();
  // Clears the chart first and then selects a single series, so that series[0] below is the carbon
  // of species 1.
  form->Plot().Clear();
  for (int i = 0; i < form->SeriesList()->count(); ++i)
    form->SeriesList()->item(i)->setSelected(form->SeriesList()->item(i)->text() == "Sp. 1 C");
  form->UpdateChart();
  const ChartResult& r = form->LastChart();
  ASSERT_FALSE(r.failed);
  EXPECT_EQ(r.series[0].y.front(), 3000);
  EXPECT_TRUE(form->Axis(AxisMark::Y).automatic);
  EXPECT_EQ(form->Axis(AxisMark::Y).min, 0);
}

TEST_F(SpeciesDisplay, PrintAsksNothingAndPrintsLandscape) {
  bool asked = false;
  form->setupPrinter = [&](QPrinter& p) {
    asked = true;
    EXPECT_EQ(p.pageLayout().orientation(), QPageLayout::Landscape);
    // Returning false declines the print, so nothing reaches a printer; the page is already
    // landscape by then.
    return false;
  };
  form->PrintChart();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace nuv
