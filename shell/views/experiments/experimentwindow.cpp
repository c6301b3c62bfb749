/*
 * Runs an experiment in the background and shows its results as they come. Create writes the
 * design and its files and hands over to Open, which loads the folder for the tabs; RunClick then
 * starts a worker thread around exp::RunBatch. The worker touches no widget: it writes its counts,
 * result and error under lock_, and a 200 ms timer has Poll pick the counts up in the window's own
 * thread. Once done_ is set, Poll calls Finished, which joins the thread and opens the folder
 * again. Cancelling only sets cancel_, which the batch reads through stopRequested.
 */
#include "experimentwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "experiments/csv.h"
#include "session.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace fs = std::filesystem;

namespace {

// 3725 seconds give 1:02:05 and 75 give 1:15. Negative input, such as the -1 that secondsLeft_
// starts with, shows as 0:00.
std::string Clock(double seconds) {
  const long s = std::lround(std::max(0.0, seconds));
  char buf[32];
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

}  // namespace

TFmExperiment::TFmExperiment(Session& s, UiDialogs& d, QWidget* parent) : QWidget(parent, Qt::Window), s_(s), d_(d) {
  setWindowTitle("Experiment");
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* outer = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  LblFolder = new QLabel;
  LblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LblState = new QLabel;
  LblState->setWordWrap(true);
  top->addWidget(LblFolder, 0, 0, 1, 3);
  top->addWidget(LblState, 1, 0, 1, 3);
  Progress = new QProgressBar;
  Progress->setRange(0, 1);
  Progress->setValue(0);
  LblProgress = new QLabel;
  BtnRun = new QPushButton("&Run");
  BtnCancel = new QPushButton("&Cancel");
  BtnCancel->setEnabled(false);
  auto* row = new QHBoxLayout;
  row->addWidget(Progress, 1);
  row->addWidget(LblProgress);
  row->addWidget(BtnRun);
  row->addWidget(BtnCancel);
  outer->addLayout(top);
  outer->addLayout(row);
  Tabs = new QTabWidget;
  Summary = new TSummaryView(d_);
  Morris = new TMorrisView(d_);
  Sobol = new TSobolView(d_);
  Scatter = new TScatterView(d_);
  Bands = new TBandsView(d_);
  Tabs->addTab(Summary, "S&ummary");
  Tabs->addTab(Morris, "&Morris");
  Tabs->addTab(Sobol, "S&obol'");
  Tabs->addTab(Scatter, "Sc&atter");
  Tabs->addTab(Bands, "&Bands");
  outer->addWidget(Tabs, 1);
  timer_ = new QTimer(this);
  timer_->setInterval(200);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  connect(BtnRun, &QPushButton::clicked, this, [this] { RunClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
  resize(1000, 700);
}

// The worker uses members of this object, so it has to end before they go; destroying a joinable
// std::thread would also terminate the program. Setting cancel_ first shortens the wait.
TFmExperiment::~TFmExperiment() {
  if (worker_.joinable()) {
    cancel_ = true;
    worker_.join();
  }
}

// The design is made before anything is written, so a plan that MakeDesign refuses leaves no files
// behind. Open then reads the folder back like any other.
bool TFmExperiment::Create(const ExperimentPlan& plan, const std::string& folder) {
  try {
    const exp::Design d = exp::MakeDesign(plan.method, plan.ranges, plan.n, plan.designSeed);
    WriteExperimentFiles(plan, folder);
    exp::WriteDesign((fs::path(folder) / "design.csv").string(), d);
  } catch (const std::exception& e) {
    d_.Error(e.what());
    return false;
  }
  return Open(folder);
}

// r_ changes only when LoadResults returns, so a folder that fails to load leaves the one on show
// in place. Zeroing summaryRead_ makes CountNewRows start again at the header of the new summary.
bool TFmExperiment::Open(const std::string& folder) {
  if (running()) {
    d_.Warning("The runs of " + r_.folder + " are under way: cancel them first.");
    return false;
  }
  try {
    r_ = LoadResults(folder);
  } catch (const std::exception& e) {
    d_.Error(e.what());
    return false;
  }
  summaryRead_ = 0;
  summaryShown_ = 0;
  failedSeen_ = 0;
  Reload();
  return true;
}

void TFmExperiment::Reload() {
  setWindowTitle(Q(s_.program.name + " experiment: " + fs::path(r_.folder).filename().string()));
  ShowState();
  LblFolder->setText(Q("Folder: " + r_.folder));
  for (TResultView* v : std::initializer_list<TResultView*>{Summary, Morris, Sobol, Scatter, Bands}) v->Show(r_);
  const bool morris = r_.indices == exp::Method::Morris, sobol = r_.indices == exp::Method::Sobol;
  Tabs->setTabVisible(Tabs->indexOf(Morris), morris);
  Tabs->setTabVisible(Tabs->indexOf(Sobol), sobol);
  if (!Tabs->isTabVisible(Tabs->currentIndex())) Tabs->setCurrentWidget(Summary);
}

void TFmExperiment::ShowState() {
  const size_t rows = r_.design.values.size();
  std::string what = std::to_string(rows) + " design rows of " + std::to_string(r_.design.parameters.size()) +
                     " parameters";
  if (r_.plan) what = MethodWord(r_.plan->method) + " design, " + what;
  else if (r_.indices) what = MethodWord(*r_.indices) + " design (from its shape), " + what;
  const long replicates = r_.plan ? r_.plan->replicates : 1;
  if (r_.summary) {
    const long missing = MissingRuns(r_.design, *r_.summary, replicates);
    what += "; " + std::to_string(r_.summary->rows.size()) + " runs recorded, " + std::to_string(r_.summary->failed) +
            " failed" + (missing ? ", " + std::to_string(missing) + " still to make" : "");
  } else {
    what += "; no run recorded yet";
  }
  // While the runs go on the button stays as it was when they started.
  if (!running()) {
    // Without a summary everything is still to be made; the 1 stands for that and just keeps the
    // button enabled. With a summary that lacks nothing the button is disabled.
    const long missing = r_.summary ? MissingRuns(r_.design, *r_.summary, replicates) : 1;
    BtnRun->setText(r_.summary && missing ? "&Resume" : "&Run");
    BtnRun->setEnabled(missing > 0);
  }
  LblState->setText(Q(what + "."));
}

ExperimentPlan TFmExperiment::RunPlan() const {
  if (r_.plan) return *r_.plan;
  // Made elsewhere: what the summary records, with the main window's files
  // and run settings.
  ExperimentPlan p;
  p.program = s_.program.name;
  p.method = r_.indices.value_or(exp::Method::Lhs);
  p.par = s_.parFileName.empty() ? "" : fs::absolute(s_.parFileName).lexically_normal().string();
  p.drr = s_.drvFileName.empty() ? "" : fs::absolute(s_.drvFileName).lexically_normal().string();
  p.runOptions = RunOptionWords(s_.variant, s_.times, s_.options.current, s_.OutputLimit, SpeciesOf(s_));
  p.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  p.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
  if (r_.summary) {
    ColumnsAndTimes(r_.summary->outputs(), p.columns, p.at);
    const auto seedAt = std::find(r_.summary->header.begin(), r_.summary->header.end(), "seed");
    if (seedAt != r_.summary->header.end()) {
      // The base seed and the replicates a run's rows show.
      const size_t i = static_cast<size_t>(seedAt - r_.summary->header.begin());
      // Rows with the same first field belong to one run, so the largest count is the number of
      // replicates and the smallest seed the base. Three rows of run 7 with seeds 42, 43 and 44
      // give seed 42 and 3 replicates. The first row replaces the clock's seed whatever its size.
      std::map<std::string, long> perRun;
      bool first = true;
      for (const auto& row : r_.summary->rows) {
        const uint64_t seed = std::strtoull(row[i].c_str(), nullptr, 10);
        if (first || seed < p.seed) p.seed = seed;
        first = false;
        p.replicates = std::max(p.replicates, ++perRun[row[0]]);
      }
    }
  }
  return p;
}

void TFmExperiment::RunClick() {
  if (running() || r_.folder.empty()) return;
  const ExperimentPlan plan = RunPlan();
  if (plan.par.empty() || plan.drr.empty()) {
    d_.Warning("Choose the parameter file and the driver file of the experiment's runs in the main window first.");
    return;
  }
  if (!r_.plan &&
      !d_.AskYesNo("This experiment was made elsewhere. Its runs will use " + plan.par + ", " + plan.drr +
                   " and the main window's run settings (" + [&] {
                     std::string w;
                     for (const std::string& x : plan.runOptions) w += (w.empty() ? "" : " ") + x;
                     return w;
                   }() + "). Go on?"))
    return;
  exp::BatchSettings settings;
  try {
    settings = BatchSettingsOf(plan, s_.program, r_.folder);
  } catch (const std::exception& e) {
    d_.Error(e.what());
    return;
  }
  settings.resume = fs::exists(r_.SummaryFile());
  // Reset before the thread starts, while no worker can touch these members, so no lock is needed.
  // A cancel_ left over from the last run would stop the new one at once.
  cancel_ = false;
  done_ = false;
  runsDone_ = 0;
  runsTotal_ = 0;
  secondsLeft_ = -1;
  error_.clear();
  result_ = {};
  settings.stopRequested = [this] { return cancel_.load(); };
  settings.progress = [this](long done, long total, double left) {
    std::lock_guard<std::mutex> g(lock_);
    runsDone_ = done;
    runsTotal_ = total;
    secondsLeft_ = left;
  };
  // The worker gets a copy of its own because r_ belongs to the window's thread, where Poll
  // replaces the summary during the runs.
  const exp::Design design = r_.design;
  BtnRun->setEnabled(false);
  BtnCancel->setEnabled(true);
  Progress->setRange(0, 0);
  LblProgress->setText("starting...");
  // An exception that left the thread would end the program, so its text is kept in error_ for
  // Finished to show. done_ is set last, when the result or the error is in place.
  worker_ = std::thread([this, design, settings] {
    try {
      exp::BatchResult r = exp::RunBatch(design, settings);
      std::lock_guard<std::mutex> g(lock_);
      result_ = r;
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> g(lock_);
      error_ = e.what();
    }
    done_ = true;
  });
  timer_->start();
}

void TFmExperiment::CancelClick() {
  if (!running()) return;
  cancel_ = true;
  BtnCancel->setEnabled(false);
  LblProgress->setText("cancelling...");
}

// Reads only what was added since the last look: summaryRead_ is the byte offset of the next
// unread line, and the + 1 is its newline, which getline drops. Binary mode keeps line lengths
// equal to bytes in the file. A header or row that ends without a newline does not move the
// offset, so it is read again, whole, next time. Failures recorded before a resume are counted
// too.
void TFmExperiment::CountNewRows() {
  std::ifstream in(r_.SummaryFile(), std::ios::binary);
  if (!in) return;
  std::string line;
  if (summaryRead_ == 0) {
    if (!std::getline(in, line) || in.eof()) return;
    const std::vector<std::string> h = exp::SplitCsv(line);
    statusAt_ = static_cast<size_t>(std::find(h.begin(), h.end(), "status") - h.begin());
    summaryRead_ = static_cast<long long>(line.size()) + 1;
    failedSeen_ = 0;
  } else {
    in.seekg(summaryRead_);
  }
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a row still being written
    summaryRead_ += static_cast<long long>(line.size()) + 1;
    const std::vector<std::string> f = exp::SplitCsv(line);
    if (statusAt_ < f.size() && f[statusAt_] == "failed") ++failedSeen_;
  }
}

void TFmExperiment::Poll() {
  long done, total;
  double left;
  {
    std::lock_guard<std::mutex> g(lock_);
    done = runsDone_;
    total = runsTotal_;
    left = secondsLeft_;
  }
  CountNewRows();
  // The summary table follows the runs while it is small enough to reload.
  if (++polls_ % 5 == 0 && summaryRead_ > summaryShown_ && summaryRead_ < (4 << 20)) {
    try {
      r_.summary = ReadSummaryTable(r_.SummaryFile());
      summaryShown_ = summaryRead_;
      Summary->Show(r_);
      // The line above says how many runs are recorded so far.
      ShowState();
    } catch (const std::exception&) {
      // A row being written: the next look reads it whole.
    }
  }
  if (total > 0) {
    Progress->setRange(0, static_cast<int>(std::min<long>(total, INT32_MAX)));
    Progress->setValue(static_cast<int>(std::min(done, total)));
    LblProgress->setText(Q(std::to_string(done) + " of " + std::to_string(total) + " runs, " +
                           std::to_string(failedSeen_) + " failed, " + Clock(left) + " left"));
  }
  if (done_) Finished();
}

// The thread is joined before Open, which refuses while running() holds; after the join result_
// and error_ can be read without the lock. Open loads the final summary into all tabs and sets the
// Run button anew.
void TFmExperiment::Finished() {
  timer_->stop();
  worker_.join();
  BtnCancel->setEnabled(false);
  Progress->setRange(0, 1);
  Progress->setValue(result_.stopped ? 0 : 1);
  const exp::BatchResult r = result_;
  const std::string error = error_;
  Open(r_.folder);
  if (!error.empty()) {
    LblProgress->setText("failed");
    d_.Error(error);
    return;
  }
  const std::string counts = std::to_string(r.ok) + " ok, " + std::to_string(r.failed) + " failed";
  if (r.stopped) LblProgress->setText(Q("Cancelled: " + counts + "; Resume goes on from there"));
  else LblProgress->setText(Q("Done: " + counts + (r.skipped ? ", " + std::to_string(r.skipped) + " recorded before" : "")));
}

// Keeps the window alive while it waits, since the events processed here include the timer's. Once
// done_ is set it calls Poll without waiting for the next tick; running() is tested again because
// the timer may have finished the job already.
void TFmExperiment::WaitUntilDone() {
  while (running()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (done_ && running()) Poll();
  }
}

// Declining keeps the window open and the runs going. Otherwise the close waits until the worker
// is joined. If the runs ended while the question was open, both calls return at once.
void TFmExperiment::closeEvent(QCloseEvent* e) {
  if (running()) {
    if (!d_.AskYesNo("Stop the runs? Those finished stay recorded, and Resume goes on with the rest.")) {
      e->ignore();
      return;
    }
    CancelClick();
    WaitUntilDone();
  }
  e->accept();
}

}  // namespace nuv
