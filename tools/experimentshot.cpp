// The pictures of the Experiments window for the documentation, made with
// nuv2005d on its example forest: the set-up of a Morris screening of four
// parameters, the window while it runs, and its results (the Morris chart, the
// summary table, a scatter), a Sobol' analysis, the prediction bands of a
// Latin hypercube, and a fit's profiles and posterior.
// Usage: experimentshot EXAMPLES_DIR OUTPUT_DIR WORK_DIR
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <clocale>
#include <iostream>
#include <sstream>

#include "presets.h"
#include "nuv2005d/nuv2005d.h"
#include "experimentsetup.h"
#include "experimentwindow.h"
#include "cli.h"
#include "fitviews.h"
#include "nuvmain.h"
#include "screenshots.h"
#include "windowsession.h"
#include "uidialogs.h"

namespace {

// Stands in for a user so that no dialog stops the run: messages go to stderr and get a consenting
// answer, and the other dialogs count as cancelled unless a file was set beforehand.
class Unattended : public nuv::UiDialogs {
 public:
  nuv::Answer Message(const std::string& text, nuv::MsgType, nuv::MsgButtons buttons) override {
    std::cerr << text << "\n";
    return buttons == nuv::MsgButtons::Ok || buttons == nuv::MsgButtons::OkCancel ? nuv::Answer::Ok : nuv::Answer::Yes;
  }
  // The one file the next open dialog chooses.
  std::string nextFile;
  // The name serves one dialog only; it is cleared on use, so a second dialog is cancelled unless
  // nextFile is set again.
  bool OpenFile(const nuv::FileDialogSetup&, std::string& name) override {
    if (nextFile.empty()) return false;
    name = nextFile;
    nextFile.clear();
    return true;
  }
  bool SaveFile(const nuv::FileDialogSetup&, std::string&) override { return false; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

// Counts problems instead of stopping at the first, so the other pictures are still made; main
// turns the count into the exit status.
int failures = 0;

void Save(QWidget* w, const QString& file) {
  if (!nuv::SaveWindowPicture(w, file)) {
    std::cerr << "cannot write " << file.toStdString() << "\n";
    ++failures;
  }
}

// Sets up, runs and shows one experiment.
nuv::TFmExperiment* Run(nuv::TFmNuvMain& main, nuv::UiDialogs& d, const QString& out, const std::string& folder,
                        int method, int n, const char* at, const std::vector<std::string>& columns, bool shootSetup) {
  // Lives only for this call. What the experiment needs is taken out of it by Collect as a plan
  // and a folder.
  nuv::TDlgExperimentSetup setup(main.session(), d, &main);
  setup.Prepare();
  setup.SetRange("Bamax", 400, 800, false);
  setup.SetRange("qmin", 25, 45, false);
  setup.SetRange("c", 0.05, 0.2, true);
  setup.SetRange("qmax", 200, 400, false);
  // The method is a position in the combo box: the calls in main use 1 for the Latin hypercube, 2
  // for Sobol' and 3 for Morris. Reordering the entries would change which experiment is run.
  setup.CbMethod->setCurrentIndex(method);
  setup.SpN->setValue(n);
  // A fixed seed, so that the design does not vary from one run of the tool to the next.
  setup.EdDesignSeed->setText("1");
  setup.CbEveryState->setChecked(columns.empty());
  for (int i = 0; i < setup.Columns->count(); ++i) {
    const std::string c = setup.Columns->item(i)->text().toStdString();
    // Each item is set either way, so no earlier tick survives. The names in columns have to match
    // the item texts exactly.
    setup.Columns->item(i)->setCheckState(std::find(columns.begin(), columns.end(), c) != columns.end() ? Qt::Checked
                                                                                                      : Qt::Unchecked);
  }
  setup.EdAt->setText(at);
  setup.EdFolder->setText(QString::fromStdString(folder));
  setup.resize(980, 700);
  if (shootSetup) {
    setup.show();
    setup.Params->scrollToTop();
    Save(&setup, out + "/experiments-setup.png");
    setup.hide();
  }
  nuv::ExperimentPlan plan;
  std::string dir;
  // A null result tells the caller that there is no window to photograph.
  if (!setup.Collect(plan, dir)) {
    ++failures;
    return nullptr;
  }
  // Not deleted here, because the caller selects tabs and takes pictures of it after this function
  // has returned.
  auto* w = new nuv::TFmExperiment(main.session(), d, &main);
  w->resize(1100, 720);
  if (!w->Create(plan, dir)) {
    ++failures;
    return w;
  }
  w->show();
  w->RunClick();
  if (shootSetup) {
    // Once a few runs are done, with the time left showing, and well before
    // the last (the runs of the example take a second or two).
    for (int i = 0; i < 2000 && w->running() &&
                    (i < 40 || w->Progress->maximum() <= 1 || w->Progress->value() * 10 < w->Progress->maximum() * 3);
         ++i) {
      // Events have to be handled here for the window to advance and repaint. The loop makes at
      // least 40 rounds while the experiment runs, then stops at three tenths of the progress bar,
      // for example 30 of 100; 2000 rounds are the upper limit.
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(10);
    }
    Save(w, out + "/experiments-running.png");
  }
  // The result tabs are photographed next, and main goes on to change the stop time, so the runs
  // must have ended before this returns.
  w->WaitUntilDone();
  return w;
}

}  // namespace

// The order matters: the Morris screening uses a stop time of 1825, and everything after it 730.
// The session and the dialogs are declared before the main window, which uses both, and so outlive
// it.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: experimentshot EXAMPLES_DIR OUTPUT_DIR WORK_DIR\n";
    return 2;
  }
  QApplication app(argc, argv);
  // On Unix, QApplication takes the locale from the environment. Resetting the numeric part
  // afterwards keeps the decimal point a point when C functions read or write numbers.
  std::setlocale(LC_NUMERIC, "C");
  const std::string ex = QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath("nuv2005d").toStdString() + "/";
  const QString out = QString::fromLocal8Bit(argv[2]);
  const std::string work = argv[3];
  QDir().mkpath(out);
  // Deletes everything in WORK_DIR, so that results of an earlier run cannot mix with these. The
  // folder must therefore hold nothing worth keeping.
  QDir(QString::fromStdString(work)).removeRecursively();
  QDir().mkpath(QString::fromStdString(work));

  nuv::WindowSession session(nuv::ProgramInfo{"nuv2005d", "docs", nuv::CompactShell(), [] { return nuv::MakeNuv2005dModel(); }});
  Unattended dialogs;
  nuv::TFmNuvMain main(session, dialogs);
  main.show();
  main.ChooseFiles(ex + "temperate_forest.par", ex + "temperate_forest.drr", work + "/run.out");
  main.EdStopTime->setText("1825");
  // setText clears a line edit's modified flag, so it is set by hand to make the text look typed
  // before the exit handler is called.
  main.EdStopTime->setModified(true);
  main.EdStopTimeExit();

  // The main window with its Experiments menu open.
  main.menuBar()->setActiveAction(main.MIExperiments->menuAction());
  // Gives the menu at least 0.4 seconds to appear, since the picture is copied from the screen and
  // not drawn by the widget.
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
  if (QScreen* screen = main.screen()) {
    // An open menu is a window of its own and may reach beyond the main one, so the picture covers
    // both rectangles plus 4 pixels on each side.
    const QRect r = main.frameGeometry().united(main.MIExperiments->geometry()).adjusted(-4, -4, 4, 4);
    if (!screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(out + "/experiments-menu.png", "PNG")) ++failures;
  }
  main.MIExperiments->hide();

  nuv::TFmExperiment* morris = Run(main, dialogs, out, work + "/morris", 3, 20, "", {"Bc", "Bn", "Dn"}, true);
  if (morris) {
    morris->Tabs->setCurrentWidget(morris->Morris);
    morris->Morris->Output->setCurrentText("Bc");
    Save(morris, out + "/experiments-morris.png");
    morris->Tabs->setCurrentWidget(morris->Summary);
    Save(morris, out + "/experiments-summary.png");
    morris->Tabs->setCurrentWidget(morris->Scatter);
    morris->Scatter->Parameter->setCurrentText("Bamax");
    morris->Scatter->Output->setCurrentText("Bc");
    Save(morris, out + "/experiments-scatter.png");
    morris->hide();
  }

  // A shorter span for the remaining experiments; the fits below pass the same 730 as their own
  // stop time.
  main.EdStopTime->setText("730");
  main.EdStopTime->setModified(true);
  main.EdStopTimeExit();
  if (nuv::TFmExperiment* sobol = Run(main, dialogs, out, work + "/sobol", 2, 32, "", {"Bc", "Dn"}, false)) {
    sobol->Tabs->setCurrentWidget(sobol->Sobol);
    sobol->Sobol->Output->setCurrentText("Bc");
    Save(sobol, out + "/experiments-sobol.png");
    sobol->hide();
  }

  // The bands of a Latin hypercube recorded every 15 days.
  std::string every;
  // Builds "15,30,...,720", which is 48 times; 730 is not a multiple of 15, so the last day itself
  // is not recorded.
  for (int t = 15; t <= 730; t += 15) every += (every.empty() ? "" : ",") + std::to_string(t);
  if (nuv::TFmExperiment* lhs = Run(main, dialogs, out, work + "/bands", 1, 60, every.c_str(), {"Bc", "Bn"}, false)) {
    lhs->Tabs->setCurrentWidget(lhs->Bands);
    lhs->Bands->Column->setCurrentText("Bc");
    Save(lhs, out + "/experiments-bands.png");
    lhs->hide();
  }

  // A fit's profiles and posterior, made by the command line and opened in
  // the fit results window (the panel's Fit... shows them there too).
  const std::string obs = ex + "../fit/nuv2005d_biomass.csv";
  // Runs the command line within this process, with the model, files and free parameters common to
  // both fits, and the caller's options added at the end. Its output is held back, and the error
  // text is printed only on failure.
  auto fit = [&](std::vector<std::string> extra) {
    std::vector<std::string> args{"fit", ex + "temperate_forest.par", ex + "temperate_forest.drr", "--stop", "730",
                                  "--free", "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed", obs, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream o, e;
    const int status = nuv::RunCommandLine(args, session.program, o, e);
    if (status != 0) {
      std::cerr << e.str();
      ++failures;
    }
    return status == 0;
  };
  nuv::TFmFitResults results(dialogs, &main);
  results.resize(1000, 680);
  // The report is opened only if the fit succeeded, as && stops at the first false.
  if (fit({"--profile", "--out", work + "/fitted.par", "--report", work + "/fit.csv"}) &&
      results.OpenFile(work + "/fit.csv")) {
    results.show();
    results.Profiles->Choice->setCurrentText("ma");
    Save(&results, out + "/fit-profiles.png");
  }
  if (fit({"--method", "mcmc", "--burn-in", "300", "--draws", "600", "--seed", "7", "--out", work + "/post.par",
           "--samples", work + "/draws.csv", "--report", work + "/post.csv"})) {
    // Has to be set before OpenFile: if opening the draws asks for a further file, the dialog
    // answers with the report of the same run.
    dialogs.nextFile = work + "/post.csv";
    if (results.OpenFile(work + "/draws.csv")) {
      results.Marginals->Choice->setCurrentText("ggc");
      Save(&results, out + "/fit-posterior.png");
      results.Tabs->setCurrentWidget(results.Pairs);
      Save(&results, out + "/fit-pairs.png");
    }
  }
  return failures == 0 ? 0 : 1;
}
