// The window of one experiment (a folder holding design.csv and, once runs are
// recorded, summary.csv): its runs made on worker threads with progress and
// Cancel, and its results on tabs. An experiment made on the command line or
// on a cluster opens here as well; one made here goes on from the command line
// (OUTDIR/commands.txt says how).
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "experimentplan.h"
#include "resultviews.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace nuv {

struct Session;
class UiDialogs;

class TFmExperiment : public QWidget {
  Q_OBJECT
 public:
  // `s` is the main window's session: its program, and for an experiment made
  // elsewhere its files and run settings.
  TFmExperiment(Session& s, UiDialogs& d, QWidget* parent = nullptr);
  ~TFmExperiment() override;

  // Writes the plan's files and design into `folder` and opens it; false after
  // a message saying why not.
  bool Create(const ExperimentPlan& plan, const std::string& folder);
  // Opens the experiment in `folder`; false after a message.
  bool Open(const std::string& folder);
  // Makes the runs not recorded yet, in the background.
  void RunClick();
  // Stops the runs; those finished stay recorded.
  void CancelClick();
  bool running() const { return worker_.joinable(); }
  // Handles events until the runs under way have ended (tests, closing).
  void WaitUntilDone();

  const ExperimentResults& results() const { return r_; }
  const std::string& folder() const { return r_.folder; }
  // The plan the runs use: the folder's own, or (for an experiment made
  // elsewhere) one from its summary and the main window's files and settings.
  ExperimentPlan RunPlan() const;

  QLabel *LblFolder, *LblState, *LblProgress;
  QProgressBar* Progress;
  QPushButton *BtnRun, *BtnCancel;
  QTabWidget* Tabs;
  TSummaryView* Summary;
  TMorrisView* Morris;
  TSobolView* Sobol;
  TScatterView* Scatter;
  TBandsView* Bands;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Reload();
  // The line of the design and its runs recorded so far, and the Run button.
  void ShowState();
  void Poll();
  void Finished();
  // Failed rows added to the summary since the last look.
  void CountNewRows();

  Session& s_;
  UiDialogs& d_;
  ExperimentResults r_;
  QTimer* timer_;
  std::thread worker_;
  std::atomic<bool> cancel_{false}, done_{false};
  std::mutex lock_;
  long runsDone_ = 0, runsTotal_ = 0;
  double secondsLeft_ = -1;
  std::string error_;
  exp::BatchResult result_;
  // Reading the summary as it grows: bytes read, failed rows seen.
  long long summaryRead_ = 0;
  long failedSeen_ = 0;
  size_t statusAt_ = 0;
  long long summaryShown_ = 0;
  long polls_ = 0;
};

}  // namespace nuv
