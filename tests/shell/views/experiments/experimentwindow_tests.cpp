// The Experiments window on nuv2005d and the example forest: set up in the
// dialog, run in the background, and compared number for number with the same
// experiment made by the command line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <qcustomplot.h>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "presets.h"
#include "cli.h"
#include "nuv2005d/nuv2005d.h"
#include "experimentsetup.h"
#include "experimentwindow.h"
#include "experiments/slurm.h"
#include "scripteddialogs.h"
#include "session.h"
#include "tempfolder.h"

namespace nuv::testing {
namespace {

namespace fs = std::filesystem;

ProgramInfo Nuv2005d() { return {"nuv2005d", "test", CompactShell(), [] { return MakeNuv2005dModel(); }}; }

std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct ExperimentWindowTest : ::testing::Test {
  void SetUp() override {
    s.Define();
    s.dialogs = &dialogs;
    s.parFileName = EXAMPLES_DIR "/nuv2005d/temperate_forest.par";
    s.drvFileName = EXAMPLES_DIR "/nuv2005d/temperate_forest.drr";
    ASSERT_TRUE(s.ReadParams(s.parFileName));
    s.times.StartTime = 1;
    s.times.StopTime = 365;
  }

  // The set-up dialog filled as a user would: three parameters of the
  // worked example, one of them on a log scale.
  bool SetUpExperiment(int method, int n, const std::string& at, const std::string& folder, ExperimentPlan& plan,
                       std::string& outdir) {
    TDlgExperimentSetup setup(s, dialogs);
    setup.Prepare();
    EXPECT_TRUE(setup.SetRange("Bamax", 400, 800, false));
    EXPECT_TRUE(setup.SetRange("qmin", 25, 45, false));
    EXPECT_TRUE(setup.SetRange("c", 0.05, 0.2, true));
    setup.CbMethod->setCurrentIndex(method);
    setup.SpN->setValue(n);
    setup.EdDesignSeed->setText("1");
    setup.SpJobs->setValue(2);
    setup.CbEveryState->setChecked(false);
    for (int i = 0; i < setup.Columns->count(); ++i) {
      const std::string c = setup.Columns->item(i)->text().toStdString();
      setup.Columns->item(i)->setCheckState(c == "Bc" || c == "Bn" || c == "Dn" ? Qt::Checked : Qt::Unchecked);
    }
    setup.EdAt->setText(QString::fromStdString(at));
    setup.EdFolder->setText(QString::fromStdString(folder));
    return setup.Collect(plan, outdir);
  }

  // Makes the experiment in window w and runs it to its end, with no message shown.
  void RunToTheEnd(TFmExperiment& w, const ExperimentPlan& plan, const std::string& folder) {
    ASSERT_TRUE(w.Create(plan, folder)) << ::testing::PrintToString(dialogs.texts());
    w.RunClick();
    w.WaitUntilDone();
    ASSERT_TRUE(dialogs.texts().empty()) << dialogs.texts()[0];
  }

  // The program's command line, in this process.
  int Cli(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunCommandLine(args, Nuv2005d(), out, err);
  }

  TempFolder dir;
  ScriptedDialogs dialogs;
  Session s{Nuv2005d()};
  std::ostringstream out, err;
};

// Every label of the set-up with an access key takes the keyboard to its field.
TEST_F(ExperimentWindowTest, TheSetUpsAccessKeysReachTheirFields) {
  TDlgExperimentSetup setup(s, dialogs);
  int keyed = 0;
  for (QLabel* l : setup.findChildren<QLabel*>()) {
    const QString t = l->text();
    const int at = t.indexOf('&');
    if (at < 0 || at + 1 >= t.size() || t.at(at + 1) == '&' || t.contains('<')) continue;
    ++keyed;
    EXPECT_NE(l->buddy(), nullptr) << t.toStdString();
  }
  EXPECT_GT(keyed, 0);
}

// The window's Morris screening, run on two workers, holds the design, the
// summary and the indices the command line makes of the same ranges.
TEST_F(ExperimentWindowTest, MorrisScreeningGivesTheCommandLinesNumbers) {
  ExperimentPlan plan;
  std::string folder;
  ASSERT_TRUE(SetUpExperiment(3, 4, "", dir.file("morris"), plan, folder)) << ::testing::PrintToString(dialogs.texts());
  TFmExperiment w(s, dialogs);
  ASSERT_NO_FATAL_FAILURE(RunToTheEnd(w, plan, folder));
  ASSERT_TRUE(w.results().summary);
  EXPECT_EQ(w.results().summary->rows.size(), 16u);
  EXPECT_EQ(w.results().summary->failed, 0);

  const std::string cli = dir.file("cli");
  ASSERT_EQ(Cli({"design", "--method", "morris", "--ranges", folder + "/ranges.csv", "--n", "4", "--seed", "1", "--out",
                 dir.file("cli-design.csv")}), 0) << err.str();
  EXPECT_EQ(ReadAll(dir.file("cli-design.csv")), ReadAll(folder + "/design.csv"));
  std::vector<std::string> batch{"batch", dir.file("cli-design.csv"), s.parFileName, s.drvFileName, cli};
  batch.insert(batch.end(), plan.runOptions.begin(), plan.runOptions.end());
  batch.insert(batch.end(), {"--columns", "Bc,Bn,Dn", "--jobs", "1", "--quiet"});
  ASSERT_EQ(Cli(batch), 0) << err.str();
  EXPECT_EQ(ReadAll(cli + "/summary.csv"), ReadAll(folder + "/summary.csv"));
  ASSERT_EQ(Cli({"analyse", "--method", "morris", dir.file("cli-design.csv"), cli + "/summary.csv", "--out",
                 dir.file("indices.csv")}), 0) << err.str();
  EXPECT_EQ(w.Morris->Csv(), ReadAll(dir.file("indices.csv")));
  // The chart shows mu* and sigma of the chosen output, a label per parameter.
  EXPECT_EQ(w.Morris->Output->count(), 3);
}

// The window's Sobol' analysis gives the indices and intervals the command
// line's analyse gives for the same design and summary, and draws them as
// bars of the chosen output.
TEST_F(ExperimentWindowTest, SobolIndicesAreTheCommandLines) {
  ExperimentPlan plan;
  std::string folder;
  ASSERT_TRUE(SetUpExperiment(2, 8, "", dir.file("sobol"), plan, folder)) << ::testing::PrintToString(dialogs.texts());
  TFmExperiment w(s, dialogs);
  ASSERT_NO_FATAL_FAILURE(RunToTheEnd(w, plan, folder));
  EXPECT_TRUE(w.Tabs->isTabVisible(w.Tabs->indexOf(w.Sobol)));
  EXPECT_FALSE(w.Tabs->isTabVisible(w.Tabs->indexOf(w.Morris)));
  ASSERT_EQ(Cli({"analyse", "--method", "sobol", folder + "/design.csv", folder + "/summary.csv", "--out",
                 dir.file("sobol.csv")}),
            0)
      << err.str();
  const std::string indices = ReadAll(dir.file("sobol.csv"));
  EXPECT_GT(std::count(indices.begin(), indices.end(), '\n'), 3 * 3);
  EXPECT_EQ(w.Sobol->Csv(), indices);
  ASSERT_EQ(w.Sobol->Output->count(), 3);
  w.Sobol->Output->setCurrentText("Bn");
  // First-order and total bars, one of each per parameter.
  auto* plot = w.Sobol->findChild<QCustomPlot*>();
  ASSERT_NE(plot, nullptr);
  int bars = 0;
  for (int i = 0; i < plot->plottableCount(); ++i)
    if (auto* b = qobject_cast<QCPBars*>(plot->plottable(i))) {
      ++bars;
      EXPECT_EQ(b->dataCount(), 3);
    }
  EXPECT_EQ(bars, 2);
}

// A cancelled experiment keeps its finished runs; the command line's
// --resume, as commands.txt gives it, makes the rest, and the window then
// shows the whole summary.
TEST_F(ExperimentWindowTest, CancelledRunsResumeFromTheCommandLine) {
  ExperimentPlan plan;
  std::string folder;
  ASSERT_TRUE(SetUpExperiment(1, 12, "120,240,365", dir.file("lhs"), plan, folder));
  TFmExperiment w(s, dialogs);
  ASSERT_TRUE(w.Create(plan, folder));
  w.RunClick();
  // Cancel once the first rows are recorded.
  while (w.running() && (!fs::exists(folder + "/summary.csv") || Lines(folder + "/summary.csv").size() < 3))
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  // While the runs go on, Run stays as it was.
  EXPECT_FALSE(w.BtnRun->isEnabled());
  EXPECT_EQ(w.BtnRun->text(), "&Run");
  w.CancelClick();
  w.WaitUntilDone();
  const size_t kept = Lines(folder + "/summary.csv").size() - 1;
  ASSERT_GE(kept, 2u);
  ASSERT_LT(kept, 12u) << "the runs ended before Cancel";
  EXPECT_EQ(w.BtnRun->text(), "&Resume");

  // The resume line of commands.txt, its words as a shell would split them.
  std::string resume;
  for (const std::string& l : Lines(folder + "/commands.txt"))
    if (l.find(" batch ") != std::string::npos && l.find("--resume") != std::string::npos) resume = l;
  ASSERT_FALSE(resume.empty()) << ReadAll(folder + "/commands.txt");
  std::vector<std::string> words = exp::SplitOptions("--x " + resume.substr(resume.find(" batch ") + 1));
  words.erase(words.begin());
  words.push_back("--quiet");
  ASSERT_EQ(Cli(words), 0) << err.str();

  ASSERT_TRUE(w.Open(folder));
  ASSERT_TRUE(w.results().summary);
  EXPECT_EQ(w.results().summary->rows.size(), 12u);
  EXPECT_FALSE(w.BtnRun->isEnabled());

  // The same design made at once on the command line: the same rows (a
  // resumed summary holds them in the order they were made).
  std::vector<std::string> batch{"batch", folder + "/design.csv", s.parFileName, s.drvFileName, dir.file("cli")};
  batch.insert(batch.end(), plan.runOptions.begin(), plan.runOptions.end());
  batch.insert(batch.end(), {"--columns", "Bc,Bn,Dn", "--at", "120,240,365", "--quiet"});
  ASSERT_EQ(Cli(batch), 0) << err.str();
  std::vector<std::string> mine = Lines(folder + "/summary.csv"), theirs = Lines(dir.file("cli") + "/summary.csv");
  std::sort(mine.begin() + 1, mine.end());
  std::sort(theirs.begin() + 1, theirs.end());
  EXPECT_EQ(mine, theirs);
}

// A Latin hypercube recorded at many times: the window's bands are those of
// `analyse --method bands`, the chart draws the chosen column's median, and
// other quantiles typed into the view give the command line's numbers too.
TEST_F(ExperimentWindowTest, LatinHypercubeBandsGiveTheCommandLinesNumbers) {
  std::string at;
  for (int t = 15; t <= 360; t += 15) at += (at.empty() ? "" : ",") + std::to_string(t);
  ExperimentPlan plan;
  std::string folder;
  ASSERT_TRUE(SetUpExperiment(1, 20, at, dir.file("bands"), plan, folder));
  TFmExperiment w(s, dialogs);
  ASSERT_NO_FATAL_FAILURE(RunToTheEnd(w, plan, folder));
  ASSERT_TRUE(w.Bands->bands());
  EXPECT_TRUE(w.Tabs->isTabVisible(w.Tabs->indexOf(w.Bands)));

  const std::string summary = folder + "/summary.csv";
  ASSERT_EQ(Cli({"analyse", "--method", "bands", summary, "--out", dir.file("bands.csv")}), 0) << err.str();
  EXPECT_EQ(w.Bands->Csv(), ReadAll(dir.file("bands.csv")));
  ASSERT_EQ(w.Bands->Column->count(), 3);

  w.Bands->Column->setCurrentText("Bn");
  const exp::Band& bn = w.Bands->bands()->bands[static_cast<size_t>(w.Bands->Column->currentIndex())];
  ASSERT_EQ(bn.column, "Bn");
  EXPECT_EQ(bn.times.size(), 24u);
  QCustomPlot* plot = w.Bands->findChild<QCustomPlot*>();
  ASSERT_NE(plot, nullptr);
  QCPGraph* median = nullptr;
  for (int i = 0; i < plot->graphCount(); ++i)
    if (plot->graph(i)->name() == "median") median = plot->graph(i);
  ASSERT_NE(median, nullptr);
  ASSERT_EQ(median->dataCount(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(median->data()->at(i)->value, bn.median[static_cast<size_t>(i)]);

  w.Bands->Quantiles->setText("10, 90");
  w.Bands->Compute();
  ASSERT_EQ(Cli({"analyse", "--method", "bands", summary, "--quantiles", "10,90", "--out", dir.file("b1090.csv")}), 0);
  EXPECT_EQ(w.Bands->Csv(), ReadAll(dir.file("b1090.csv")));
  // A percent out of range leaves no bands and says why.
  w.Bands->Quantiles->setText("10, 100");
  w.Bands->Compute();
  EXPECT_FALSE(w.Bands->bands());
  EXPECT_NE(w.Bands->Note->text().indexOf("100"), -1);

  // Exported whole as a picture and as CSV.
  w.Bands->Quantiles->setText("2.5, 25, 75, 97.5");
  w.Bands->Compute();
  for (const char* name : {"bands.png", "bands.svg", "bands.pdf"}) {
    w.Bands->ExportPicture(dir.file(name), 800, 500);
    EXPECT_GT(fs::file_size(dir.file(name)), 1000u) << name;
  }
  w.Bands->ExportCsv(dir.file("window-bands.csv"));
  EXPECT_EQ(ReadAll(dir.file("window-bands.csv")), ReadAll(dir.file("bands.csv")));
}


// A batch made on the command line with a run that fails, opened in the
// window: the summary marks the failed row and gives its message as the row's
// tip; the scatter leaves it out.
TEST_F(ExperimentWindowTest, AFailedRunIsMarkedWithItsMessageAndLeftOutOfTheViews) {
  const std::string folder = dir.file("fails");
  fs::create_directories(folder);
  std::ofstream(folder + "/design.csv") << "run,qmin\n1,35\n2,0\n3,30\n";
  ASSERT_EQ(Cli({"batch", folder + "/design.csv", s.parFileName, s.drvFileName, folder, "--stop", "30", "--columns",
                 "Bc", "--quiet"}),
            0)
      << err.str();
  TFmExperiment w(s, dialogs);
  ASSERT_TRUE(w.Open(folder)) << ::testing::PrintToString(dialogs.texts());
  ASSERT_TRUE(w.results().summary);
  EXPECT_EQ(w.results().summary->failed, 1);
  QTableWidget* t = w.Summary->Table;
  ASSERT_EQ(t->rowCount(), 3);
  const std::string message = "Floating point division by zero at time 1 (state 'C: Effort', process 'Acclimation potential')";
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const bool failed = r == 1;
    for (int c = 0; c < t->columnCount(); ++c) {
      EXPECT_EQ(t->item(r, c)->toolTip().toStdString(), failed ? message : "");
      EXPECT_EQ(t->item(r, c)->background() != t->item(0, c)->background(), failed);
    }
  }
  EXPECT_NE(w.Summary->Note->text().indexOf("1 failed (marked"), -1) << w.Summary->Note->text().toStdString();
  EXPECT_NE(w.LblState->text().indexOf("3 runs recorded, 1 failed"), -1) << w.LblState->text().toStdString();
  const std::string scatter = w.Scatter->Csv();
  EXPECT_EQ(std::count(scatter.begin(), scatter.end(), '\n'), 1 + 2) << scatter;
}

}  // namespace
}  // namespace nuv::testing
