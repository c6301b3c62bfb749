// The multi-species window's runs and exit: a run from the window writes what
// the command line writes, an experiment's replicates are the command line's,
// and a calibration's changed parameters are offered for saving when the
// window is closed.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QSignalSpy>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "calculate.h"
#include "experimentsetup.h"
#include "experimentwindow.h"
#include "experiments/slurm.h"
#include "cli.h"
#include "nuvspecies/nuvspecies.h"
#include "guitest.h"
#include "presets.h"
#include "speciesmain.h"
#include "speciespanel.h"

namespace nuv::testing {
namespace {

std::string Example(const char* name) { return std::string(NUV_EXAMPLES_DIR "/nuvspecies/") + name; }

// The window and the command line both take their program from here, so a difference in their
// output can't come from different models or shells.
ProgramInfo SpeciesProgram() {
  return {"nuvspecies", "test", SimpleShell(), [] { return MakeSpeciesModel(); }};
}

class SpeciesMainTest : public ::testing::Test {
 protected:
  SpeciesMainTest() : session(SpeciesProgram()), w(session, dialogs) {
    // Three species, the same number that the command line below is given with --species 3.
    w.PnSpecies->EdNumSpecies->setText("3");
    w.ChooseFiles(Example("species3.par"), Example("species.drr"), Path("run.out"));
  }
  std::string Path(const std::string& name) const { return dir.file(name); }

  // Members are built in this order and destroyed in reverse, so the window, made from the session
  // and the dialogs, is built last and goes first.
  TempFolder dir;
  ScriptedDialogs dialogs;
  WindowSession session;
  TFmSpeciesMain w;
};

TEST_F(SpeciesMainTest, AWindowRunWritesWhatTheCommandLineWrites) {
  w.EdStopTime->setText("60");
  // Qt's setText emits neither textEdited nor editingFinished, so the handler is called directly
  // to take the new stop time.
  w.MEStopTimeChange();
  // The same seed as --seed 7 below; the files are compared byte for byte, so both runs need the
  // same random numbers.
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
  // Two empty files would also compare equal, so the size is checked first.
  EXPECT_GT(window.size(), 1000u);
  EXPECT_EQ(window, ReadAll(Path("cli.out")));
}

// An experiment of the multi-species window: each design row run with
// several seeds (replicates), as the command line's batch runs it from the
// experiment's own commands.
TEST_F(SpeciesMainTest, AnExperimentsReplicatesAreTheCommandLines) {
  w.EdStopTime->setText("20");
  w.MEStopTimeChange();
  TDlgExperimentSetup setup(session, dialogs, &w);
  setup.Prepare();
  EXPECT_TRUE(setup.SpReplicates->isVisibleTo(&setup));
  const ModelData& md = session.md;
  std::string symbol;
  // Parameters are counted from 1. The first one above zero is taken, because the range is built
  // by scaling: a value of 2 gives 1.6 to 2.4, while 0 would give no width and a negative value
  // would swap the ends.
  for (int k = 1; k <= md.ModelDef.numparams && symbol.empty(); ++k)
    if (md.par[k].value > 0) symbol = md.par[k].symbol;
  const double v = md.par[md.FindSymbol(kParamSymbol, symbol)].value;
  ASSERT_TRUE(setup.SetRange(symbol, 0.8 * v, 1.2 * v, false));
  setup.CbMethod->setCurrentIndex(1);  // Latin hypercube
  setup.SpN->setValue(3);
  setup.SpReplicates->setValue(2);
  setup.EdDesignSeed->setText("1");
  setup.EdSeed->setText("7");
  setup.SpJobs->setValue(2);
  setup.EdFolder->setText(QString::fromStdString(Path("species")));
  ExperimentPlan plan;
  std::string folder;
  ASSERT_TRUE(setup.Collect(plan, folder)) << ::testing::PrintToString(dialogs.texts());
  TFmExperiment e(session, dialogs, &w);
  ASSERT_TRUE(e.Create(plan, folder));
  e.RunClick();
  e.WaitUntilDone();
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts()[0];
  ASSERT_TRUE(e.results().summary);
  // Three design rows with two replicates each make six rows.
  EXPECT_EQ(e.results().summary->rows.size(), 3u * 2u);
  EXPECT_EQ(e.results().summary->failed, 0);

  // The batch line of the experiment's commands, run afresh into another folder.
  std::string batch;
  std::ifstream commands(folder + "/commands.txt");
  // Lines with --slurm are passed over; if several lines match, the last one is kept.
  for (std::string l; std::getline(commands, l);)
    if (l.find(" batch ") != std::string::npos && l.find("--slurm") == std::string::npos) batch = l;
  ASSERT_FALSE(batch.empty()) << ReadAll(folder + "/commands.txt");
  // The text is cut from the word batch on, which drops the program's name. The --x put in front
  // for the splitter is erased again, so the list starts with the command.
  std::vector<std::string> words = exp::SplitOptions("--x " + batch.substr(batch.find(" batch ") + 1));
  words.erase(words.begin());
  ASSERT_GE(words.size(), 5u);
  // The fifth word is the output folder, which the size check above makes certain is there. A
  // folder of its own keeps the window's summary.csv apart from this one.
  words[4] = Path("cli");
  // Without --resume the batch computes every run itself.
  words.erase(std::remove(words.begin(), words.end(), "--resume"), words.end());
  words.push_back("--quiet");
  // If the option were lost, the comparison below would not be testing replicates.
  EXPECT_NE(std::find(words.begin(), words.end(), "--replicates"), words.end());
  std::ostringstream out, err;
  ASSERT_EQ(RunCommandLine(words, SpeciesProgram(), out, err), 0) << err.str();
  EXPECT_EQ(ReadAll(Path("cli") + "/summary.csv"), ReadAll(folder + "/summary.csv"));
}

TEST_F(SpeciesMainTest, ClosingAfterACalibrationOffersToSaveTheParameters) {
  ASSERT_FALSE(session.ParamsChanged);
  w.FmCalculate->BtnYesClick();
  ASSERT_EQ(w.FmCalculate->EdStatus->text(), "Calibration Complete");
  EXPECT_TRUE(session.ParamsChanged);
  QSignalSpy closed(&w, &TFmShellMain::closed);
  w.show();
  // Both answers are laid out before close(), which asks its questions while it runs: Yes to
  // saving, then the file name.
  dialogs.answers = {Answer::Yes};
  dialogs.fileAnswers = {Path("calibrated.par")};
  EXPECT_TRUE(w.close());
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save parameter file before exiting?"});
  EXPECT_EQ(closed.count(), 1);
  // A file equal to the example would mean the calibrated values had not reached it.
  EXPECT_NE(ReadAll(Path("calibrated.par")), ReadAll(Example("species3.par")));
}

}  // namespace
}  // namespace nuv::testing
