// The calibrate dialog: its status, the parameters it sets and what the main
// window is told afterwards.
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "calculate.h"
#include "presets.h"
#include "testmodel.h"
#include "viewsfixture.h"

namespace nuv::testing {
namespace {

using Calibrate = ThreeSpecies;

// The dialog is only constructed, never shown, so these are the texts and states its constructor
// leaves.
TEST_F(Calibrate, DialogShowsItsQuestionAndButtons) {
  TFmCalculate dlg(s, dialogs);
  EXPECT_EQ(dlg.windowTitle(), "Calibrate");
  EXPECT_EQ(dlg.memo->toPlainText().toStdString(),
            "Are you sure you want to calibrate the model now? \n"
            "Doing so will modify the parameter values.");
  EXPECT_FALSE(dlg.memo->isEnabled());
  EXPECT_EQ(dlg.BtnYes->text(), "&Yes");
  EXPECT_TRUE(dlg.BtnYes->isDefault());
  EXPECT_EQ(dlg.BtnCancel->text(), "&Cancel");
  EXPECT_EQ(dlg.GbStatus->title(), "Status");
  EXPECT_FALSE(dlg.EdStatus->isEnabled());
  EXPECT_EQ(dlg.BtnOK->text(), "&OK");
}

// Wraps the real calibration to see what the dialog has done by the time it calls it, then checks
// what it leaves behind.
TEST_F(Calibrate, YesCalibratesAtPresentTimeAndTellsMainWindow) {
  TFmCalculate dlg(s, dialogs);
  int told = 0;
  std::string statusDuring;
  double timeAsked = -1;
  // Copied before the member is replaced; calling dlg.calibrate from inside the new function would
  // make it call itself without end.
  const Calibration real = dlg.calibrate;
  dlg.calibrate = [&](Model& m, ModelData& md, double t, const DriverSetter& set) {
    // The status has to be read during the call, since it is overwritten with the completion text
    // before BtnYesClick returns.
    statusDuring = dlg.EdStatus->text().toStdString();
    timeAsked = t;
    real(m, md, t, set);
  };
  dlg.calibrated = [&] { ++told; };
  s.times.PresentTime = 10;
  const double qminBefore = SpParam(2, kQmin);

  dlg.BtnYesClick();

  EXPECT_EQ(statusDuring, "Calibrating");
  EXPECT_EQ(timeAsked, 10);
  EXPECT_EQ(dlg.EdStatus->text().toStdString(), "Calibration Complete");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(s.ParamsChanged);
  EXPECT_NE(SpParam(2, kQmin), qminBefore);
  // The drivers were read for the present time: year 10 of the example file.
  EXPECT_DOUBLE_EQ(s.md.drive[kDriverT].value, 8.105681536574);
}

// The second calibration starts from the parameters the first one stored, so equal results show
// that Qmin does not drift when Yes is pressed repeatedly.
TEST_F(Calibrate, SecondCalibrationAtSameTimeGivesSameQmin) {
  TFmCalculate dlg(s, dialogs);
  s.times.PresentTime = 0;
  dlg.BtnYesClick();
  std::vector<double> first;
  for (int sp = 1; sp <= 3; ++sp) first.push_back(SpParam(sp, kQmin));
  dlg.BtnYesClick();
  // Species are numbered from 1 and the vector from 0, hence sp - 1.
  for (int sp = 1; sp <= 3; ++sp) EXPECT_DOUBLE_EQ(SpParam(sp, kQmin), first[sp - 1]);
}

// The failure comes before any parameter is stored, so ParamsChanged stays false and the main
// window isn't called.
TEST_F(Calibrate, MissingDriverFileChangesNothingAndTellsNothing) {
  TFmCalculate dlg(s, dialogs);
  int told = 0;
  dlg.calibrated = [&] { ++told; };
  s.drvFileName = "/nonexistent/drivers.drr";
  const double gC = SpParam(1, kGC);
  dlg.BtnYesClick();
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(s.ParamsChanged);
  EXPECT_EQ(SpParam(1, kGC), gC);
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.back().type, MsgType::Error);
  // The completion text is set only on success, so a failed calibration leaves the earlier status
  // standing.
  EXPECT_EQ(dlg.EdStatus->text().toStdString(), "Calibrating");
}

// Unlike a missing driver file, this failure comes after a parameter has changed. The change is
// kept, so the session must be marked as changed and the main window told, even though an error is
// shown.
TEST_F(Calibrate, FailurePartWayKeepsStoredParametersAndStillTellsMainWindow) {
  TFmCalculate dlg(s, dialogs);
  int told = 0;
  dlg.calibrated = [&] { ++told; };
  dlg.calibrate = [&](Model&, ModelData& md, double t, const DriverSetter& set) {
    set(md.drive, t);
    md.par[1].value = 42;  // stored before the failure
    throw EZeroDivide("Floating point division by zero");
  };
  dlg.BtnYesClick();
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(s.ParamsChanged);
  EXPECT_EQ(s.md.par[1].value, 42);
  ASSERT_EQ(dialogs.texts(), std::vector<std::string>{"Floating point division by zero"});
}

// Needs a session of its own, because the fixture's model can be calibrated. The refusal is a
// message, not an exception, and nothing is marked as changed.
TEST_F(Calibrate, ProgramWithoutCalibrationSaysSoAndChangesNothing) {
  // A model that offers no calibration, in the multi-species program's shell.
  WindowSession plain(ProgramInfo{"plain", "test", SimpleShell(), [] { return std::make_unique<TestModel>(); }});
  plain.Define();
  TFmCalculate dlg(plain, dialogs);
  int told = 0;
  dlg.calibrated = [&] { ++told; };
  dlg.BtnYesClick();
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(plain.ParamsChanged);
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"This model cannot be calibrated."});
}

TEST_F(Calibrate, OkClearsStatusAndClosesWithOk) {
  TFmCalculate dlg(s, dialogs);
  // Set by hand so that OK has a text to clear.
  dlg.EdStatus->setText("Calibration Complete");
  dlg.show();
  dlg.BtnOKClick();
  EXPECT_TRUE(dlg.EdStatus->text().isEmpty());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Rejected is also the result of a new dialog, so Cancel is tried after OK, when it has an
  // Accepted to replace.
  dlg.show();
  dlg.BtnCancelClick();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace nuv::testing
