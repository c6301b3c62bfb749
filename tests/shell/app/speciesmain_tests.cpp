// The multi-species window's runs and exit: a run from the window writes what
// the command line writes, and a calibration's changed parameters are offered
// for saving when the window is closed.
#include <QLineEdit>
#include <QSignalSpy>
#include <sstream>

#include "calculate.h"
#include "cli.h"
#include "nuvspecies/nuvspecies.h"
#include "guitest.h"
#include "presets.h"
#include "speciesmain.h"
#include "speciespanel.h"

namespace nuv::testing {
namespace {

std::string Example(const char* name) { return std::string(NUV_EXAMPLES_DIR "/nuvspecies/") + name; }

ProgramInfo SpeciesProgram() {
  return {"nuvspecies", "test", SimpleShell(), [] { return MakeSpeciesModel(); }};
}

class SpeciesMainTest : public ::testing::Test {
 protected:
  SpeciesMainTest() : session(SpeciesProgram()), w(session, dialogs) {
    w.PnSpecies->EdNumSpecies->setText("3");
    w.ChooseFiles(Example("species3.par"), Example("species.drr"), Path("run.out"));
  }
  std::string Path(const std::string& name) const { return dir.file(name); }

  TempFolder dir;
  ScriptedDialogs dialogs;
  WindowSession session;
  TFmSpeciesMain w;
};

TEST_F(SpeciesMainTest, AWindowRunWritesWhatTheCommandLineWrites) {
  w.EdStopTime->setText("60");
  w.MEStopTimeChange();
  w.runSeed = [] { return uint64_t{7}; };
  w.BtnRunClick();
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts()[0];
  std::ostringstream out, err;
  ASSERT_EQ(RunCommandLine({"run", Example("species3.par"), Example("species.drr"), Path("cli.out"),
                            "--species", "3", "--start", "0", "--stop", "60", "--seed", "7", "--quiet"},
                           SpeciesProgram(), out, err),
            0)
      << err.str();
  const std::string window = ReadAll(Path("run.out"));
  EXPECT_GT(window.size(), 1000u);
  EXPECT_EQ(window, ReadAll(Path("cli.out")));
}

TEST_F(SpeciesMainTest, ClosingAfterACalibrationOffersToSaveTheParameters) {
  ASSERT_FALSE(session.ParamsChanged);
  w.FmCalculate->BtnYesClick();
  ASSERT_EQ(w.FmCalculate->EdStatus->text(), "Calibration Complete");
  EXPECT_TRUE(session.ParamsChanged);
  QSignalSpy closed(&w, &TFmShellMain::closed);
  w.show();
  dialogs.answers = {Answer::Yes};
  dialogs.fileAnswers = {Path("calibrated.par")};
  EXPECT_TRUE(w.close());
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save parameter file before exiting?"});
  EXPECT_EQ(closed.count(), 1);
  EXPECT_NE(ReadAll(Path("calibrated.par")), ReadAll(Example("species3.par")));
}

}  // namespace
}  // namespace nuv::testing
