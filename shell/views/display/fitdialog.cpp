/*
 * Fits the parameters pinned to the calibration panel to observed series: one dialog gathers
 * bounds, observations and method into a request, a worker thread runs the fit behind a progress
 * box, and a second dialog shows the estimates. TFitAction::Run drives this sequence and writes
 * the estimates into the session only once the result is accepted. What the last fit was set up
 * with stays in the action, so that profiles and posterior sampling, started while the result
 * dialog is open, work on the same parameters and observations. Workers report through atomics,
 * and their error text is read only after the join.
 */
#include "fitdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "calibration.h"
#include "display.h"
#include "numfmt.h"
#include "progressbar.h"
#include "runcontroller.h"
#include "windowsession.h"
#include "uidialogs.h"

namespace nuv {

namespace {

// NaN shows as a dash, so callers can pass a figure that may be absent without testing it first.
QString Num(double v, int sig = 6) { return std::isnan(v) ? QString("-") : QString::fromStdString(FloatToStr(v, sig)); }

// The table given the item by setItem owns it. Cells are read-only unless asked otherwise, which
// leaves only the two bounds open to editing.
QTableWidgetItem* Cell(const QString& text, bool editable = false) {
  auto* item = new QTableWidgetItem(text);
  if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// Bounds a parameter gets before the modeller chooses any: half and twice its value.
std::pair<double, double> DefaultBounds(double v) {
  // The smaller number must come first, so the order turns round for negative values: 4 gives 2 to
  // 8, -4 gives -8 to -2. Half and twice zero would be an empty range, hence the fixed one.
  if (v > 0) return {v / 2, v * 2};
  if (v < 0) return {v * 2, v / 2};
  return {-1, 1};
}

// Observed series of the driver file: the drivers whose name says so.
bool IsObservedDriver(const Tparamvariable& d) { return d.name.rfind("Observed", 0) == 0; }

}  // namespace

TDlgFit::TDlgFit(Session& s, Dialogs& d, QWidget* parent) : QDialog(parent), s_(s), d_(d) {
  setWindowTitle("Fit Parameters");
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel("Bounds of the pinned parameters:", this));
  Bounds = new QTableWidget(0, 4, this);
  Bounds->setHorizontalHeaderLabels({"Parameter", "Value", "Low", "High"});
  Bounds->verticalHeader()->hide();
  Bounds->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  top->addWidget(Bounds);

  auto* box = new QGroupBox("Observations", this);
  auto* grid = new QGridLayout(box);
  RbDriverSeries = new QRadioButton("Observed series of the driver file", box);
  RbCsv = new QRadioButton("CSV file (time, then output columns):", box);
  grid->addWidget(RbDriverSeries, 0, 0, 1, 3);
  int row = 1;
  const ModelData& md = s_.md;
  const auto cols = OutputColumns(md, s_.outputForm);
  // The drivers are counted from 1.
  for (int k = 1; k <= md.ModelDef.numdrivers; ++k) {
    if (!IsObservedDriver(md.drive[k])) continue;
    auto* combo = new QComboBox(box);
    combo->addItem("(not used)");
    // Output column 0 is left out, and its place in the list is held by "(not used)", so a combo
    // index above 0 is also the index of the chosen column.
    for (size_t c = 1; c < cols.size(); ++c) combo->addItem(QString::fromStdString(cols[c].name));
    grid->addWidget(new QLabel(QString::fromStdString("  " + md.drive[k].name + " compares with"), box), row, 0);
    grid->addWidget(combo, row++, 1, 1, 2);
    PairBoxes.push_back({md.drive[k].symbol, combo});
  }
  grid->addWidget(RbCsv, row++, 0, 1, 3);
  EdCsv = new QLineEdit(box);
  BtnBrowse = new QPushButton("Browse...", box);
  grid->addWidget(EdCsv, row, 0, 1, 2);
  grid->addWidget(BtnBrowse, row, 2);
  // With no observed driver there is nothing to pair, so the CSV file is the only choice left and
  // starts out checked.
  RbDriverSeries->setEnabled(!PairBoxes.empty());
  (PairBoxes.empty() ? RbCsv : RbDriverSeries)->setChecked(true);
  top->addWidget(box);

  auto* methodRow = new QHBoxLayout;
  methodRow->addWidget(new QLabel("Method:", this));
  CbMethod = new QComboBox(this);
  // The second argument is the name Collect looks the method up by; the visible text can change
  // freely, that name cannot.
  CbMethod->addItem("BOBYQA (bounded, local)", "bobyqa");
  CbMethod->addItem("Nelder-Mead", "neldermead");
  CbMethod->addItem("Sbplx", "sbplx");
  CbMethod->addItem("Global search, then BOBYQA", "global");
  methodRow->addWidget(CbMethod, 1);
  top->addLayout(methodRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  top->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BrowseClick(); });
}

// Refills the table for the symbols now pinned, taking the bounds last accepted for a symbol
// before the default ones. Each symbol must name a model parameter, since what FindSymbol returns
// is used as the index.
void TDlgFit::Prepare(const std::vector<std::string>& symbols) {
  Bounds->setRowCount(0);
  for (const std::string& sym : symbols) {
    const double v = s_.md.par[s_.md.FindSymbol(kParamSymbol, sym)].value;
    const auto it = remembered_.find(sym);
    const auto [low, high] = it != remembered_.end() ? it->second : DefaultBounds(v);
    const int r = Bounds->rowCount();
    Bounds->insertRow(r);
    Bounds->setItem(r, 0, Cell(QString::fromStdString(sym)));
    // Collect reads the bounds back from these texts, so they carry 15 digits; with the usual 6, a
    // bound of 0.12345678 would come back as 0.123457.
    Bounds->setItem(r, 1, Cell(Num(v, 15)));
    Bounds->setItem(r, 2, Cell(Num(low, 15), true));
    Bounds->setItem(r, 3, Cell(Num(high, 15), true));
  }
}

// Builds the request from the widgets, stopping with a warning at the first entry that will not
// do. On false the request is only partly filled and must not be used.
bool TDlgFit::Collect(fit::FitRequest& req) {
  req = fit::FitRequest{};
  req.maxRuns = kPanelFitRuns;
  for (int r = 0; r < Bounds->rowCount(); ++r) {
    fit::FreeSpec f;
    f.name = Bounds->item(r, 0)->text().toStdString();
    if (!TryStrToFloat(Bounds->item(r, 2)->text().toStdString(), f.low) ||
        !TryStrToFloat(Bounds->item(r, 3)->text().toStdString(), f.high)) {
      d_.Warning("The bounds of " + f.name + " must be numbers");
      return false;
    }
    // Written as a negation so that a NaN bound is refused along with equal or reversed ones.
    if (!(f.low < f.high)) {
      d_.Warning("The low bound of " + f.name + " must be below its high bound");
      return false;
    }
    req.free.push_back(f);
  }
  // The bounds must hold each parameter's present value, where the fit starts.
  try {
    // Called only for the exception it throws; the resolved parameters are not kept here.
    fit::ResolveFree(s_.md, req.free);
  } catch (const std::exception& e) {
    d_.Warning(e.what());
    return false;
  }
  if (RbCsv->isChecked()) {
    req.observedCsv = EdCsv->text().trimmed().toStdString();
    if (req.observedCsv.empty()) {
      d_.Warning("Choose the file of observations");
      return false;
    }
  } else {
    // Each pair joins a driver's symbol to an output column's name; series left at "(not used)"
    // take no part in the fit.
    for (const auto& [symbol, combo] : PairBoxes)
      if (combo->currentIndex() > 0) req.pairs.push_back({symbol, combo->currentText().toStdString()});
    if (req.pairs.empty()) {
      d_.Warning("Choose the output column each observed series compares with");
      return false;
    }
  }
  req.method = fit::MethodByName(CbMethod->currentData().toString().toStdString()).value_or(fit::Method::Bobyqa);
  // Bounds are remembered only after every check has passed, so a refused entry does not return in
  // the next Prepare.
  for (const fit::FreeSpec& f : req.free) remembered_[f.name] = {f.low, f.high};
  return true;
}

// The dialog closes only with a complete request; after a warning it stays open with the entries
// as typed.
void TDlgFit::accept() {
  if (Collect(request_)) QDialog::accept();
}

void TDlgFit::BrowseClick() {
  auto* ui = dynamic_cast<UiDialogs*>(&d_);
  if (!ui) return;
  std::string name = EdCsv->text().toStdString();
  if (ui->OpenFile({"Open Observation File", "Observation Files (*.csv)|*.csv|All Files|*.*", "csv", true, false,
                    false},
                   name)) {
    // Picking a file also selects the CSV source, as Collect ignores the file name while the
    // driver series are checked.
    EdCsv->setText(QString::fromStdString(name));
    RbCsv->setChecked(true);
  }
}

TDlgFitResult::TDlgFitResult(const fit::FitResult& r, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Fitted Parameters");
  auto* top = new QVBoxLayout(this);
  Table = new QTableWidget(static_cast<int>(r.estimates.size()), 6, this);
  Table->setHorizontalHeaderLabels({"Parameter", "Start", "Estimate", "Std. error", "95 % interval", "Bound"});
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  for (int i = 0; i < Table->rowCount(); ++i) {
    const fit::Estimate& e = r.estimates[static_cast<size_t>(i)];
    Table->setItem(i, 0, Cell(QString::fromStdString(e.par.symbol)));
    Table->setItem(i, 1, Cell(Num(e.par.start)));
    Table->setItem(i, 2, Cell(Num(e.value)));
    Table->setItem(i, 3, Cell(Num(e.se, 3)));
    // The interval is shown only with a standard error; otherwise one dash stands for it.
    Table->setItem(i, 4, Cell(std::isnan(e.se) ? "-" : Num(e.low95) + " to " + Num(e.high95)));
    Table->setItem(i, 5, Cell(QString::fromStdString(e.boundHit)));
  }
  top->addWidget(Table);
  QString text = QString("Cost before %1, after %2; %3 runs, %4 failed.")
                     .arg(Num(r.startCost), Num(r.cost))
                     .arg(r.runs)
                     .arg(r.failedRuns);
  if (!std::isnan(r.collinearity)) text += QString(" Collinearity index %1.").arg(Num(r.collinearity, 3));
  for (const std::string& w : r.warnings) text += "\n" + QString::fromStdString(w);
  Summary = new QLabel(text, this);
  Summary->setWordWrap(true);
  top->addWidget(Summary);
  auto* buttons = new QDialogButtonBox(this);
  BtnTake = buttons->addButton("Take Values", QDialogButtonBox::AcceptRole);
  BtnClose = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  // Buttons with the action role emit neither accepted nor rejected, so the result dialog stays
  // open while profiles or the posterior are worked out.
  BtnProfiles = buttons->addButton("&Profiles...", QDialogButtonBox::ActionRole);
  BtnPosterior = buttons->addButton("P&osterior...", QDialogButtonBox::ActionRole);
  BtnProfiles->setToolTip("The profile likelihood of each parameter: the others fitted again along it");
  BtnPosterior->setToolTip("The posterior of the parameters, sampled by Markov chains from the estimate");
  top->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(640, 320);
}

// One TDlgFit serves all runs of the action, which is how the bounds last accepted carry over to
// the next fit. The two questions put to the user are held as functions, so Run depends only on
// their answers.
TFitAction::TFitAction(TDataForm& display, TCalibrationPanel& panel)
    : display_(display), panel_(panel), dialog_(new TDlgFit(display.session(), display.dialogs(), &display)) {
  ask = [](TDlgFit& dlg, fit::FitRequest& req) {
    if (dlg.exec() != QDialog::Accepted) return false;
    req = dlg.Request();
    return true;
  };
  offer = [this](const fit::FitResult& r) {
    TDlgFitResult dlg(r, &display_);
    dlg.BtnProfiles->setVisible(static_cast<bool>(showProfiles) && r.converged);
    dlg.BtnPosterior->setVisible(static_cast<bool>(showPosterior));
    // Holding the result by reference works because exec returns before the caller's result goes
    // out of scope.
    QObject::connect(dlg.BtnProfiles, &QPushButton::clicked, &dlg, [this, &r] { Profiles(r); });
    QObject::connect(dlg.BtnPosterior, &QPushButton::clicked, &dlg, [this, &r] { Posterior(r); });
    return dlg.exec() == QDialog::Accepted;
  };
}

TFitAction::~TFitAction() = default;

void TFitAction::Run() {
  std::vector<std::string> pinned;
  for (int n = 1; n <= TCalibrationPanel::kSlots; ++n) {
    const std::string caption = panel_.SlotCaption(n);
    // A slot whose caption contains "Parameter" counts as empty; any other caption is taken as the
    // symbol of a pinned parameter.
    if (caption.find("Parameter") == std::string::npos) pinned.push_back(caption);
  }
  Dialogs& d = display_.dialogs();
  if (pinned.empty()) {
    d.Warning("Pin the parameters to fit to the calibration panel first");
    return;
  }
  dialog_->Prepare(pinned);
  fit::FitRequest req;
  if (!ask(*dialog_, req)) return;
  fit::FitResult r;
  // A failed, cancelled or declined fit returns before the session is touched.
  if (!FitInBackground(req, r)) return;
  if (!offer(r)) return;
  WindowSession& s = display_.session();
  for (const fit::Estimate& e : r.estimates) s.md.par[e.par.index].value = e.value;
  s.ParamsChanged = true;
  panel_.RefreshMeParCalibrate();
}

fit::FitSetup TFitAction::SetUp(const fit::FitRequest& req) {
  // The fit starts where the panel's Run would.
  Session& s = display_.session();
  auto base = fit::SnapshotOf(s)();
  if (display_.ReloadStatesChecked() && !s.parFileName.empty()) {
    // The file is read into a second snapshot, of which only the states are taken, so anything
    // else ReadParams sets stays out of the fit and the session's present parameter values remain
    // in base.
    auto fromFile = fit::SnapshotOf(s)();
    fromFile->ReadParams(s.parFileName);
    base->md.stat = fromFile->md.stat;
  }
  return fit::SetUpFit(*base, req);
}

// Returns true only when the fit ran to its end. False means an error, already shown, or a cancel;
// lastCancelled tells the two apart.
bool TFitAction::FitInBackground(const fit::FitRequest& req, fit::FitResult& result) {
  Session& s = display_.session();
  Dialogs& d = display_.dialogs();
  lastCancelled = false;
  fit::FitSetup setup;
  try {
    setup = SetUp(req);
  } catch (const std::exception& e) {
    d.Error(e.what());
    return false;
  }
  const fit::SessionFactory& make = setup.make;
  const std::vector<fit::FreeParameter>& free = setup.free;
  const fit::Observations& obs = setup.obs;
  // Kept for Profiles and Posterior, which take an empty lastFree_ to mean that no fit has been
  // set up.
  lastMake_ = make;
  lastFree_ = free;
  lastObs_ = obs;
  lastMethod_ = req.method;

  // The worker holds these locals, the setup and the result by reference, so the function must not
  // return before the join.
  std::atomic<bool> cancel{false}, done{false};
  std::atomic<int> runs{0};
  std::atomic<double> best{std::nan("")};
  std::string error;
  fit::FitSettings& settings = setup.settings;
  settings.cancel = &cancel;
  // The callback may run off the window's thread, so it only stores numbers; the loop below puts
  // them into the widgets.
  settings.progress = [&](const fit::FitProgress& p) {
    runs = p.runs;
    best = p.bestCost;
  };
  std::thread worker([&] {
    try {
      result = fit::Fit(make, free, obs, settings);
    } catch (const std::exception& e) {
      // An exception leaving a thread's function would end the program, so its text is carried
      // over and shown after the join.
      error = e.what();
    }
    // Set after a failure as well, or the waiting loop would never end.
    done = true;
  });
  QProgressDialog progress("Fitting...", "Cancel", 0, req.maxRuns, &display_);
  const QString title = QString::fromStdString(s.md.ModelDef.modelname + " fit progress");
  progress.setWindowTitle(title);
  // Wide enough for its whole title and the lines of figures.
  progress.setMinimumWidth(std::max(420, progress.fontMetrics().horizontalAdvance(title) + 160));
  QElapsedTimer clock;
  clock.start();
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  // Otherwise the box would reset and hide itself on reaching the maximum, while the worker may
  // still be busy.
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  while (!done) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    // This only asks the fit to stop; the loop goes on until the worker has ended by itself.
    if (progress.wasCanceled()) cancel = true;
    progress.setValue(std::min(runs.load(), req.maxRuns));
    // The time left is an upper bound: a fit usually ends before its last run.
    const int made = runs.load();
    // The share done is a whole percentage, rounded down: 37 of 500 runs give 3700 / 500 = 7. The
    // lower limit of 1 avoids dividing by zero, and a negative answer is shown as still
    // estimating.
    const qint64 left = RemainingMs(clock.elapsed(), made * 100 / std::max(1, req.maxRuns));
    progress.setLabelText(QString("%1 runs, best cost %2\nElapsed %3, %4")
                              .arg(made)
                              .arg(Num(best.load()))
                              .arg(DurationText(clock.elapsed()))
                              .arg(left < 0 ? QString("time left: estimating")
                                            : "at most about " + DurationText(left) + " left"));
    // processEvents returns as soon as no event is waiting, so without this pause the loop would
    // keep a processor busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  progress.close();
  if (!error.empty()) {
    d.Error(error);
    return false;
  }
  lastCancelled = result.cancelled;
  return !result.cancelled;
}

// Runs `work` on a worker thread in the same way as FitInBackground, for tasks whose number of
// runs is not known beforehand. `work` must not touch widgets. False means an error, already
// shown, or a cancel.
bool TFitAction::InBackground(const std::string& what, const std::function<void(fit::FitSettings&)>& work) {
  std::atomic<bool> cancel{false}, done{false};
  std::atomic<int> runs{0};
  std::string error;
  fit::FitSettings settings;
  settings.method = lastMethod_;
  // hardware_concurrency may return 0 when the count is unknown; at least one job is needed.
  settings.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  settings.cancel = &cancel;
  settings.progress = [&](const fit::FitProgress& p) { runs = p.runs; };
  std::thread worker([&] {
    try {
      work(settings);
    } catch (const std::exception& e) {
      error = e.what();
    }
    done = true;
  });
  // Minimum and maximum both 0 make the bar a busy indicator without a percentage.
  QProgressDialog progress(QString::fromStdString(what + "..."), "Cancel", 0, 0, &display_);
  progress.setWindowTitle(QString::fromStdString(display_.session().md.ModelDef.modelname + ": " + what));
  progress.setMinimumWidth(420);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  QElapsedTimer clock;
  clock.start();
  while (!done) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (progress.wasCanceled()) cancel = true;
    progress.setLabelText(QString("%1: %2 runs\nElapsed %3")
                              .arg(QString::fromStdString(what))
                              .arg(runs.load())
                              .arg(DurationText(clock.elapsed())));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  progress.close();
  if (!error.empty()) {
    display_.dialogs().Error(error);
    return false;
  }
  return !cancel;
}

bool TFitAction::Profiles(const fit::FitResult& r) {
  if (!showProfiles || lastFree_.empty()) return false;
  // The profiling gets a copy, and that same copy goes on to showProfiles, so the result behind
  // the open dialog stays as it was.
  fit::FitResult fitted = r;
  fit::ProfileResult p;
  if (!InBackground("Profiles", [&](fit::FitSettings& settings) {
        p = fit::ProfileAll(lastMake_, lastFree_, lastObs_, fitted, settings);
      }) ||
      p.cancelled)
    return false;
  showProfiles(fitted, p);
  return true;
}

bool TFitAction::Posterior(const fit::FitResult& r) {
  if (!showPosterior || lastFree_.empty()) return false;
  fit::McmcResult m;
  fit::McmcSettings mcmc = posteriorSettings;
  // One default prior for each fitted parameter replaces any priors in posteriorSettings, keeping
  // the list as long as lastFree_.
  mcmc.priors.assign(lastFree_.size(), fit::Prior{});
  if (!InBackground("Posterior", [&](fit::FitSettings& settings) {
        m = fit::SampleMcmc(lastMake_, lastFree_, lastObs_, r, settings, mcmc);
      }) ||
      m.cancelled)
    return false;
  showPosterior(m, lastFree_);
  return true;
}

}  // namespace nuv
