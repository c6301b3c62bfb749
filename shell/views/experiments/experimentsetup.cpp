/*
 * Turns the main window's session into an ExperimentPlan and a folder name. Prepare fills the
 * controls and has to run before Collect, since the parameter rows, the output list and seeds_
 * come from it. Ranges reads the ticked rows for both the run count in RunsText and the final
 * check in Collect, so the two judge a row alike. While code rather than the user writes to the
 * parameter table, filling_ silences the handler of its changes. Ranges that pass Collect go into
 * QSettings, where FillRange finds them when the parameter is ticked again.
 */
#include "experimentsetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

#include "experiments/csv.h"
#include "outputfile.h"
#include "session.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace fs = std::filesystem;

namespace {

// The methods in the order of the method box.
constexpr exp::Method kMethods[] = {exp::Method::Grid, exp::Method::Lhs, exp::Method::Sobol, exp::Method::Morris};

// The symbol goes into the key as hex because QSettings takes a slash as a group separator and
// some of its stores ignore case; Bc becomes experiments/ranges/4263. FillRange and Collect must
// build the key alike, or a remembered range is not found.
QString RangeKey(const std::string& symbol) {
  return "experiments/ranges/" + QString::fromLatin1(QByteArray::fromStdString(symbol).toHex());
}

QString Text(double v) { return Q(exp::NumberText(v)); }

bool NumberIn(const QTableWidgetItem* item, double& v) {
  return item && exp::ParseNumber(item->text().trimmed().toStdString(), v);
}

}  // namespace

TDlgExperimentSetup::TDlgExperimentSetup(Session& s, UiDialogs& d, QWidget* parent)
    : QDialog(parent), s_(s), d_(d) {
  setWindowTitle("New Experiment");
  auto* outer = new QVBoxLayout(this);

  auto* paramBox = new QGroupBox("&Parameters to vary (tick each one, then its range)");
  auto* pl = new QVBoxLayout(paramBox);
  Params = new QTableWidget(0, ColCount);
  Params->setHorizontalHeaderLabels({"Parameter", "Name", "Value", "Low", "High", "Scale"});
  Params->verticalHeader()->setVisible(false);
  Params->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
  Params->setSelectionBehavior(QAbstractItemView::SelectRows);
  pl->addWidget(Params);
  outer->addWidget(paramBox, 3);

  auto* lower = new QHBoxLayout;
  auto* designBox = new QGroupBox("&Design");
  auto* df = new QFormLayout(designBox);
  CbMethod = new QComboBox;
  // These entries, kMethods and the labels in MethodChanged share one order, as all three go by
  // the box's current index. A new method needs the same place in each.
  CbMethod->addItems({"Grid", "Latin hypercube", "Sobol' (Saltelli)", "Morris screening"});
  df->addRow("Method:", CbMethod);
  SpN = new QSpinBox;
  SpN->setRange(1, 1000000);
  SpN->setValue(10);
  LblN = new QLabel("Trajectories:");
  df->addRow(LblN, SpN);
  EdDesignSeed = new QLineEdit("1");
  df->addRow("Design seed:", EdDesignSeed);
  LblRuns = new QLabel;
  df->addRow("Runs:", LblRuns);
  EdSeed = new QLineEdit;
  LblSeed = new QLabel("Seed of the runs:");
  df->addRow(LblSeed, EdSeed);
  SpReplicates = new QSpinBox;
  SpReplicates->setRange(1, 1000000);
  LblReplicates = new QLabel("Replicates per row:");
  df->addRow(LblReplicates, SpReplicates);
  SpJobs = new QSpinBox;
  SpJobs->setRange(1, 1024);
  SpJobs->setValue(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  df->addRow("Workers:", SpJobs);
  lower->addWidget(designBox, 1);

  auto* outBox = new QGroupBox("&Outputs");
  auto* ol = new QVBoxLayout(outBox);
  CbEveryState = new QCheckBox("Every state");
  CbEveryState->setChecked(true);
  ol->addWidget(CbEveryState);
  Columns = new QListWidget;
  Columns->setEnabled(false);
  ol->addWidget(Columns);
  auto* atRow = new QFormLayout;
  EdAt = new QLineEdit;
  EdAt->setPlaceholderText("the end of each run");
  EdAt->setToolTip("Times at which the outputs are recorded, separated by commas (prediction bands need several)");
  atRow->addRow("At times:", EdAt);
  ol->addLayout(atRow);
  lower->addWidget(outBox, 1);
  outer->addLayout(lower, 2);

  auto* folderRow = new QHBoxLayout;
  auto* folderLabel = new QLabel("&Folder:");
  folderRow->addWidget(folderLabel);
  EdFolder = new QLineEdit;
  folderLabel->setBuddy(EdFolder);
  folderRow->addWidget(EdFolder, 1);
  auto* browse = new QPushButton("&Browse...");
  folderRow->addWidget(browse);
  outer->addLayout(folderRow);
  LblRunOptions = new QLabel;
  LblRunOptions->setWordWrap(true);
  LblRunOptions->setTextInteractionFlags(Qt::TextSelectableByMouse);
  outer->addWidget(LblRunOptions);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton("Create and &Run", QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  outer->addWidget(buttons);

  connect(browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(CbMethod, &QComboBox::currentIndexChanged, this, [this] { MethodChanged(); });
  connect(SpN, &QSpinBox::valueChanged, this, [this] { LblRuns->setText(Q(RunsText())); });
  connect(CbEveryState, &QCheckBox::toggled, this, [this](bool on) { Columns->setEnabled(!on); });
  // Only the tick column matters here. Ticking lets FillRange replace what the range cells held;
  // unticking leaves them and just recounts. Without the filling_ test, the tick that SetRange
  // makes would be taken for the user's and call FillRange as well.
  connect(Params, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() != ColParameter) return;
    if (item->checkState() == Qt::Checked) FillRange(item->row());
    LblRuns->setText(Q(RunsText()));
  });
  // Has to come after the connections: the move from the first entry to Morris fires
  // currentIndexChanged, and MethodChanged then sets the label and the run count.
  CbMethod->setCurrentIndex(3);
  resize(900, 680);
}

// Rebuilds the table and the output list, so earlier ticks and ranges there are lost, whereas a
// seed or folder already in its field is kept. MethodChanged comes last because the run count
// needs the new rows and seeds_.
void TDlgExperimentSetup::Prepare() {
  filling_ = true;
  const ModelData& md = s_.md;
  const int np = md.ModelDef.numparams;
  Params->setRowCount(np);
  // The model's arrays count from 1 and the table's rows from 0; Ranges turns a row back into the
  // model's index with r + 1.
  for (int k = 1; k <= np; ++k) {
    const int r = k - 1;
    auto* sym = new QTableWidgetItem(Q(md.par[k].symbol));
    sym->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    sym->setCheckState(Qt::Unchecked);
    Params->setItem(r, ColParameter, sym);
    auto* name = new QTableWidgetItem(Q(md.par[k].name));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Params->setItem(r, ColName, name);
    auto* value = new QTableWidgetItem(Text(md.par[k].value));
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Params->setItem(r, ColValue, value);
    Params->setItem(r, ColLow, new QTableWidgetItem);
    Params->setItem(r, ColHigh, new QTableWidgetItem);
    auto* scale = new QComboBox;
    scale->addItems({"linear", "log"});
    Params->setCellWidget(r, ColScale, scale);
  }
  Params->resizeColumnToContents(ColParameter);

  Columns->clear();
  const TModelDef& def = md.ModelDef;
  auto add = [&](const std::string& symbol, bool state) {
    auto* it = new QListWidgetItem(Q(symbol));
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    it->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    Columns->addItem(it);
  };
  // States start ticked, drivers and processes unticked. The ticks count only when Every state is
  // off; Collect ignores the list otherwise.
  for (int k = 1; k <= def.numstates; ++k) add(md.stat[k].symbol, true);
  for (int k = 1; k <= def.numdrivers; ++k) add(md.drive[k].symbol, false);
  for (int k = FirstOutputProcess(s_.outputForm, def); k <= def.numprocesses; ++k) add(md.proc[k].symbol, false);

  seeds_ = RunsTakeSeed(s_.program);
  for (QWidget* w : std::initializer_list<QWidget*>{LblSeed, EdSeed, LblReplicates, SpReplicates}) w->setVisible(seeds_);
  if (seeds_ && EdSeed->text().isEmpty())
    EdSeed->setText(QString::number(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000));

  if (EdFolder->text().isEmpty() && !s_.parFileName.empty()) {
    const fs::path par = fs::absolute(s_.parFileName);
    // For base.par the proposal is base-experiment beside it, then base-experiment-2, -3 and so on
    // while the name is taken. The search ends at -999 and leaves that name in the field even if
    // it exists.
    fs::path folder = par.parent_path() / (par.stem().string() + "-experiment");
    for (int i = 2; fs::exists(folder) && i < 1000; ++i)
      folder = par.parent_path() / (par.stem().string() + "-experiment-" + std::to_string(i));
    EdFolder->setText(Q(folder.string()));
  }
  const int species = SpeciesOf(s_);
  std::string words;
  for (const std::string& w : RunOptionWords(s_.variant, s_.times, s_.options.current, s_.OutputLimit, species))
    words += (words.empty() ? "" : " ") + w;
  LblRunOptions->setText(Q("Each run: " + (s_.parFileName.empty() ? std::string("(no parameter file)") : s_.parFileName) +
                           " with the values of the design, " +
                           (s_.drvFileName.empty() ? std::string("(no driver file)") : s_.drvFileName) + ", " + words));
  filling_ = false;
  MethodChanged();
}

// Starts from 20 % either side of the current value. The min and max keep low below high for
// negative values: -10 gives -12 to -8. A value of 0 gives 0 to 0, which Ranges refuses until the
// user enters a range.
void TDlgExperimentSetup::FillRange(int row) {
  const std::string symbol = S(Params->item(row, ColParameter)->text());
  QSettings settings("NUV", Q(s_.program.name));
  const QStringList remembered = settings.value(RangeKey(symbol)).toString().split(',');
  double value = 0;
  NumberIn(Params->item(row, ColValue), value);
  double low = std::min(value * 0.8, value * 1.2), high = std::max(value * 0.8, value * 1.2);
  bool log = false;
  double l, h;
  // Collect stores low, high and scale joined by commas, such as 0.5,2,log. With nothing stored
  // the split yields one empty part, so the size test fails and the 20 % range stands.
  if (remembered.size() == 3 && exp::ParseNumber(S(remembered[0]), l) && exp::ParseNumber(S(remembered[1]), h)) {
    low = l;
    high = h;
    log = remembered[2] == "log";
  }
  filling_ = true;
  Params->item(row, ColLow)->setText(Text(low));
  Params->item(row, ColHigh)->setText(Text(high));
  if (auto* scale = qobject_cast<QComboBox*>(Params->cellWidget(row, ColScale))) scale->setCurrentIndex(log ? 1 : 0);
  filling_ = false;
}

// Takes the range unchecked; Ranges judges it later. Because filling_ keeps the table's handler
// quiet, the run count has to be refreshed here. False means that no row bears the symbol and
// nothing was changed.
bool TDlgExperimentSetup::SetRange(const std::string& symbol, double low, double high, bool log) {
  for (int r = 0; r < Params->rowCount(); ++r) {
    if (S(Params->item(r, ColParameter)->text()) != symbol) continue;
    filling_ = true;
    Params->item(r, ColParameter)->setCheckState(Qt::Checked);
    Params->item(r, ColLow)->setText(Text(low));
    Params->item(r, ColHigh)->setText(Text(high));
    if (auto* scale = qobject_cast<QComboBox*>(Params->cellWidget(r, ColScale))) scale->setCurrentIndex(log ? 1 : 0);
    filling_ = false;
    LblRuns->setText(Q(RunsText()));
    return true;
  }
  return false;
}

void TDlgExperimentSetup::MethodChanged() {
  static const char* const labels[] = {"Levels per parameter:", "Runs:", "Base samples:", "Trajectories:"};
  LblN->setText(labels[std::clamp(CbMethod->currentIndex(), 0, 3)]);
  LblRuns->setText(Q(RunsText()));
}

// Rows come out in table order, and the first bad one ends the work with an empty vector and its
// reason in error. Callers take an empty result as failure, which covers the case of nothing
// ticked too.
std::vector<exp::Range> TDlgExperimentSetup::Ranges(std::string& error) const {
  std::vector<exp::Range> ranges;
  for (int r = 0; r < Params->rowCount(); ++r) {
    const QTableWidgetItem* sym = Params->item(r, ColParameter);
    if (!sym || sym->checkState() != Qt::Checked) continue;
    exp::Range range;
    range.parameter = S(sym->text());
    range.index = r + 1;
    if (!NumberIn(Params->item(r, ColLow), range.low) || !NumberIn(Params->item(r, ColHigh), range.high)) {
      error = range.parameter + ": low and high must be numbers";
      return {};
    }
    // Written as a negation so that a NaN, which compares false with everything, is refused along
    // with equal or swapped bounds.
    if (!(range.low < range.high)) {
      error = range.parameter + ": low must be less than high";
      return {};
    }
    auto* scale = qobject_cast<QComboBox*>(Params->cellWidget(r, ColScale));
    range.log = scale && scale->currentIndex() == 1;
    if (range.log && range.low <= 0) {
      error = range.parameter + ": a log range must lie above 0";
      return {};
    }
    ranges.push_back(range);
  }
  if (ranges.empty()) error = "Tick at least one parameter to vary.";
  return ranges;
}

std::string TDlgExperimentSetup::RunsText() const {
  std::string error;
  const std::vector<exp::Range> ranges = Ranges(error);
  if (ranges.empty()) return error;
  try {
    // With n = 10 and 3 ticked parameters a grid has 10^3 = 1000 runs, a Latin hypercube 10,
    // Sobol' 10 * (3 + 2) = 50 and Morris 10 * (3 + 1) = 40; two replicates make the last one 80.
    // Doubles are used because a grid soon outgrows an integer: 1000000 levels of 4 parameters are
    // 1e24.
    const long n = SpN->value();
    const double k = static_cast<double>(ranges.size());
    double runs = 0;
    switch (kMethods[std::clamp(CbMethod->currentIndex(), 0, 3)]) {
      case exp::Method::Grid: runs = std::pow(static_cast<double>(n), k); break;
      case exp::Method::Lhs: runs = static_cast<double>(n); break;
      case exp::Method::Sobol: runs = static_cast<double>(n) * (k + 2); break;
      case exp::Method::Morris: runs = static_cast<double>(n) * (k + 1); break;
    }
    const double total = runs * (seeds_ ? SpReplicates->value() : 1);
    std::ostringstream t;
    t.precision(15);
    t << total << " runs";
    return t.str();
  } catch (const std::exception& e) {
    return e.what();
  }
}

void TDlgExperimentSetup::BrowseClick() {
  // The folder is named like a file to save: an existing one, or a new one
  // the experiment makes.
  std::string folder = S(EdFolder->text());
  const FileDialogSetup setup{"Experiment Folder", "Folders|*", "", false, false, false};
  if (d_.SaveFile(setup, folder)) EdFolder->setText(Q(folder));
}

// Stops at the first fault with a warning. The plan is filled along the way, so after false it may
// be half set and must not be used. The ranges are remembered only once every check has passed.
bool TDlgExperimentSetup::Collect(ExperimentPlan& plan, std::string& outdir) {
  std::string error;
  plan.ranges = Ranges(error);
  if (plan.ranges.empty()) {
    d_.Warning(error);
    return false;
  }
  plan.program = s_.program.name;
  plan.method = kMethods[std::clamp(CbMethod->currentIndex(), 0, 3)];
  plan.n = SpN->value();
  const std::string designSeed = S(EdDesignSeed->text().trimmed());
  // stoll reads 12abc as 12 and reports two characters used, hence the comparison with the full
  // length. Empty or too large input makes stoll throw by itself, so one catch gives the same
  // message for every bad seed.
  try {
    size_t used = 0;
    const long long v = std::stoll(designSeed, &used);
    if (used != designSeed.size() || v < 0) throw std::invalid_argument("");
    plan.designSeed = static_cast<uint64_t>(v);
  } catch (const std::exception&) {
    d_.Warning("The design seed '" + designSeed + "' is not a whole number of 0 or more.");
    return false;
  }
  plan.seed = 0;
  plan.replicates = 1;
  if (seeds_) {
    const std::string seed = S(EdSeed->text().trimmed());
    try {
      size_t used = 0;
      const long long v = std::stoll(seed, &used);
      if (used != seed.size() || v < 0) throw std::invalid_argument("");
      plan.seed = static_cast<uint64_t>(v);
    } catch (const std::exception&) {
      d_.Warning("The seed of the runs '" + seed + "' is not a whole number of 0 or more.");
      return false;
    }
    plan.replicates = SpReplicates->value();
  }
  plan.jobs = SpJobs->value();
  plan.columns.clear();
  // An empty plan.columns means every state, so a list without a tick has to be refused; it would
  // otherwise record all states instead of none.
  if (!CbEveryState->isChecked()) {
    for (int i = 0; i < Columns->count(); ++i)
      if (Columns->item(i)->checkState() == Qt::Checked) plan.columns.push_back(S(Columns->item(i)->text()));
    if (plan.columns.empty()) {
      d_.Warning("Tick at least one output column, or record every state.");
      return false;
    }
  }
  plan.at.clear();
  std::stringstream times(S(EdAt->text()));
  std::string t;
  // Empty parts are skipped and repeats dropped, so "30, 365,,30" gives 30 and 365, in the order
  // typed. Both ends of the run are allowed. If nothing remains, plan.at stays empty, which means
  // the end of each run.
  while (std::getline(times, t, ',')) {
    const size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
    if (b == std::string::npos) continue;
    double v;
    t = t.substr(b, e - b + 1);
    if (!exp::ParseNumber(t, v)) {
      d_.Warning("The time '" + t + "' is not a number.");
      return false;
    }
    if (v < s_.times.StartTime || v > s_.times.StopTime) {
      d_.Warning("The time " + t + " lies outside the run (" + exp::NumberText(s_.times.StartTime) + " to " +
                 exp::NumberText(s_.times.StopTime) + ").");
      return false;
    }
    if (std::find(plan.at.begin(), plan.at.end(), v) == plan.at.end()) plan.at.push_back(v);
  }
  if (s_.parFileName.empty() || s_.drvFileName.empty()) {
    d_.Warning("Choose a parameter file and a driver file in the main window first.");
    return false;
  }
  // Absolute paths keep the plan usable from another working directory. lexically_normal tidies
  // the text without looking at the disk: /data/runs/../base.par becomes /data/base.par.
  plan.par = fs::absolute(s_.parFileName).lexically_normal().string();
  plan.drr = fs::absolute(s_.drvFileName).lexically_normal().string();
  plan.runOptions = RunOptionWords(s_.variant, s_.times, s_.options.current, s_.OutputLimit, SpeciesOf(s_));
  outdir = S(EdFolder->text().trimmed());
  if (outdir.empty()) {
    d_.Warning("Name the folder of the experiment.");
    return false;
  }
  // The folder itself may exist already; only a summary in it rules it out, as that holds the
  // recorded runs of an experiment.
  if (fs::exists(fs::path(outdir) / "summary.csv")) {
    d_.Warning(outdir + " holds an experiment already: open it with Open Experiment..., or choose another folder.");
    return false;
  }
  try {
    // A trial whose design is discarded: MakeDesign's objections come out here as a warning,
    // before TFmExperiment::Create calls it with the same four values and writes files.
    exp::MakeDesign(plan.method, plan.ranges, plan.n, plan.designSeed);
  } catch (const std::exception& e) {
    d_.Warning(e.what());
    return false;
  }
  QSettings settings("NUV", Q(s_.program.name));
  for (const exp::Range& r : plan.ranges)
    settings.setValue(RangeKey(r.parameter), Text(r.low) + "," + Text(r.high) + (r.log ? ",log" : ",linear"));
  return true;
}

}  // namespace nuv
