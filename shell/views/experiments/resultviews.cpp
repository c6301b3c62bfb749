/*
 * Loads an experiment's folder into one result and shows it as a table, sensitivity plots, a
 * scatter and prediction bands. LoadResults reads the design, the plan and the summary as far as
 * they exist, and records why indices are lacking instead of failing for that reason. The views
 * share a base that lays out the choosers, the two export buttons, the note and the plot or table.
 * Show takes over the data and refills the choosers with their signals blocked, then Draw builds
 * the plot from the kept data and the current choice. Exports use that same state, so Show comes
 * before them.
 */
#include "resultviews.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <qcustomplot.h>
#include <sstream>

#include "experiments/csv.h"
#include "plotfile.h"
#include "stypes.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace fs = std::filesystem;

std::string ExperimentResults::SummaryFile() const { return (fs::path(folder) / "summary.csv").string(); }

// The fields are filled in steps, and an early return leaves the later ones empty with
// indicesError giving the reason. Only the index step catches exceptions; one thrown while reading
// the design, plan or summary goes to the caller.
ExperimentResults LoadResults(const std::string& folder) {
  ExperimentResults r;
  r.folder = folder;
  r.design = exp::ReadDesign((fs::path(folder) / "design.csv").string());
  const std::string planFile = (fs::path(folder) / "experiment.csv").string();
  if (fs::exists(planFile)) r.plan = ReadExperimentFile(planFile);
  // A plan decides by its method, and one that is neither Morris nor Sobol leaves indices unset.
  // Only without a plan is the method judged from the design itself.
  if (r.plan && (r.plan->method == exp::Method::Morris || r.plan->method == exp::Method::Sobol))
    r.indices = r.plan->method;
  else if (!r.plan)
    r.indices = IndicesMethod(r.design);
  if (!fs::exists(r.SummaryFile())) {
    r.indicesError = "No run is recorded yet.";
    return r;
  }
  r.summary = ReadSummaryTable(r.SummaryFile());
  if (!r.indices) {
    r.indicesError = "A " + (r.plan ? MethodWord(r.plan->method) : std::string("grid or Latin hypercube")) +
                     " design gives no sensitivity indices: see the scatter and the bands.";
    return r;
  }
  // The summary is already in r, so when the indices cannot be computed the table and the scatter
  // still have their data.
  try {
    const exp::Outputs o = exp::ReadOutputs(r.SummaryFile(), r.design);
    if (*r.indices == exp::Method::Morris) r.morris = exp::MorrisIndices(r.design, o);
    else r.sobol = exp::SobolIndices(r.design, o);
  } catch (const std::exception& e) {
    r.indicesError = e.what();
  }
  return r;
}

namespace {

// Writes a file whole through a temporary beside it.
void WriteWhole(const std::string& file, const std::function<bool(QSaveFile&)>& write) {
  // QSaveFile replaces the target only in commit. If opening, writing or committing fails, the
  // temporary is dropped and an existing file keeps its old content.
  QSaveFile out(Q(file));
  if (!out.open(QIODevice::WriteOnly) || !write(out) || !out.commit())
    throw Exception("Cannot write " + file + (out.errorString().isEmpty() ? "" : ": " + S(out.errorString())));
}

QString Greek(const std::string& s) {
  if (s == "mu*") return QString::fromUtf8("\u03bc*");
  if (s == "sigma") return QString::fromUtf8("\u03c3");
  return Q(s);
}

const QColor kFirst(31, 119, 180), kTotal(214, 39, 40), kFailed(250, 215, 215);

}  // namespace

// The controls row ends in the stretch and the two buttons. AddChooser counts back over these
// three items, so anything appended after them would shift where the choosers go.
TResultView::TResultView(UiDialogs& d, const char* fileStem, QWidget* parent) : QWidget(parent), d_(d), stem_(fileStem) {
  auto* outer = new QVBoxLayout(this);
  controls_ = new QWidget;
  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  BtnPicture = new QPushButton("Export &Picture...");
  BtnCsv = new QPushButton("Export C&SV...");
  row->addWidget(BtnPicture);
  row->addWidget(BtnCsv);
  outer->addWidget(controls_);
  Note = new QLabel;
  Note->setWordWrap(true);
  outer->addWidget(Note);
  connect(BtnPicture, &QPushButton::clicked, this, [this] { ExportPictureClick(); });
  connect(BtnCsv, &QPushButton::clicked, this, [this] { ExportCsvClick(); });
}

void TResultView::SetView(QWidget* view) {
  view_ = view;
  // Index 1 puts the view between the controls and the note, and its stretch of 1 gives it the
  // spare height. The cast relies on the constructor's QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, view, 1);
}

QCustomPlot* TResultView::MakePlot() {
  plot_ = new QCustomPlot;
  plot_->setMinimumSize(400, 300);
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  SetView(plot_);
  return plot_;
}

QComboBox* TResultView::AddChooser(const char* label) {
  auto* row = static_cast<QHBoxLayout*>(controls_->layout());
  // Choosers keep the order of the calls: the first finds 3 items and goes in at 0, the second
  // finds 5 (label and box added) and goes in at 2.
  const int at = row->count() - 3;  // before the stretch and the two buttons
  auto* l = new QLabel(label);
  auto* box = new QComboBox;
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  l->setBuddy(box);
  row->insertWidget(at, l);
  row->insertWidget(at + 1, box);
  return box;
}

// The size asked for applies to plots only. A view without a plot is exported at its size on the
// screen, through a grabbed image or by rendering into the painter.
void TResultView::ExportPicture(const std::string& file, int w, int h) {
  const std::string title = S(windowTitle());
  if (plot_) {
    WriteChartPicture(*plot_, file, w, h, title);
    return;
  }
  // A table as it stands on the screen.
  w = view_->width();
  h = view_->height();
  WritePicture(
      file, w, h, title, [&] { return view_->grab(); }, [&](QCPPainter& p) { view_->render(&p); });
}

void TResultView::ExportCsv(const std::string& file) const {
  const std::string text = Csv();
  WriteWhole(file, [&](QSaveFile& out) {
    // A short write counts as a failure, so WriteWhole throws and does not commit a truncated
    // file.
    return out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  });
}

void TResultView::ExportPictureClick() {
  std::string name = (fs::path(folder_) / (stem_ + ".png")).string();
  const FileDialogSetup setup{"Export Picture",
                              "PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg|PDF document (*.pdf)|*.pdf", "png",
                              false, false, true};
  if (!d_.SaveFile(setup, name)) return;
  // A small plot is enlarged for export: 600 by 400 on the screen becomes 900 by 560, while 1200
  // by 800 stays. A table passes 0, as ExportPicture measures it itself.
  const int w = plot_ ? std::max(plot_->width(), 900) : 0, h = plot_ ? std::max(plot_->height(), 560) : 0;
  Guarded(d_, [&] { ExportPicture(name, w, h); });
}

void TResultView::ExportCsvClick() {
  std::string name = (fs::path(folder_) / (stem_ + ".csv")).string();
  const FileDialogSetup setup{"Export CSV", "Comma-separated values (*.csv)|*.csv|All files (*.*)|*.*", "csv", false,
                              false, true};
  if (!d_.SaveFile(setup, name)) return;
  Guarded(d_, [&] { ExportCsv(name); });
}

// ---- The summary table. ----

TSummaryView::TSummaryView(UiDialogs& d, QWidget* parent) : TResultView(d, "summary-table", parent) {
  Table = new QTableWidget;
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->setVisible(false);
  SetView(Table);
}

void TSummaryView::Show(const ExperimentResults& r) {
  folder_ = r.folder;
  t_ = r.summary;
  Table->clear();
  // Without a summary the table is emptied in both directions, so nothing of a folder shown
  // earlier remains.
  if (!t_) {
    Table->setRowCount(0);
    Table->setColumnCount(0);
    Note->setText("No run is recorded yet.");
    return;
  }
  const SummaryTable& t = *t_;
  Table->setColumnCount(static_cast<int>(t.header.size()));
  QStringList labels;
  for (const std::string& h : t.header) labels << Q(h);
  Table->setHorizontalHeaderLabels(labels);
  Table->setRowCount(static_cast<int>(t.rows.size()));
  // Holding back repaints keeps a long summary from redrawing the table as its cells are set;
  // updates must be switched on again after the loop.
  Table->setUpdatesEnabled(false);
  // This r is the row number and hides the results parameter of the same name. Each row needs at
  // least as many cells as the header.
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const bool ok = t.RowOk(r);
    for (size_t c = 0; c < t.header.size(); ++c) {
      auto* item = new QTableWidgetItem(Q(t.rows[r][c]));
      if (!ok) {
        item->setBackground(kFailed);
        // The cell right after the status holds the run's message, which becomes the tip on every
        // cell of a failed row.
        item->setToolTip(Q(t.rows[r][t.statusAt + 1]));
      }
      Table->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  Table->setUpdatesEnabled(true);
  Table->resizeColumnsToContents();
  Note->setText(Q(std::to_string(t.rows.size()) + " runs recorded, " + std::to_string(t.failed) + " failed" +
                  (t.failed ? " (marked; the message is in the row's tip)" : "") + "."));
}

std::string TSummaryView::Csv() const {
  if (!t_) return "";
  std::string text = exp::JoinCsv(t_->header) + "\n";
  for (const auto& row : t_->rows) text += exp::JoinCsv(row) + "\n";
  return text;
}

// ---- Morris: mu* against sigma, each point labelled with its parameter. ----

TMorrisView::TMorrisView(UiDialogs& d, QWidget* parent) : TResultView(d, "morris", parent) {
  Output = AddChooser("&Output:");
  MakePlot();
  connect(Output, &QComboBox::currentIndexChanged, this, [this] { Draw(); });
}

void TMorrisView::Show(const ExperimentResults& r) {
  folder_ = r.folder;
  v_ = r.morris;
  const QString was = Output->currentText();
  QSignalBlocker block(Output);
  Output->clear();
  // The list has an entry per output and parameter, so an output is added only when not there yet:
  // (A, k1), (A, k2), (B, k1) give A and B.
  for (const exp::MorrisIndex& x : v_)
    if (Output->findText(Q(x.output)) < 0) Output->addItem(Q(x.output));
  // The output looked at before stays chosen across a reload if it still exists; otherwise the
  // first one is current. The blocker keeps this from drawing, so Draw is called once below.
  if (Output->findText(was) >= 0) Output->setCurrentText(was);
  Note->setText(v_.empty() ? Q(r.indicesError)
                           : "Each point is a parameter: mean absolute elementary effect \u03bc* against their standard "
                             "deviation \u03c3 (effects per unit of the range's scale).");
  Draw();
}

void TMorrisView::Draw() {
  plot_->clearPlottables();
  // The parameter names are items, not plottables, so clearPlottables alone would leave the old
  // labels on the plot.
  plot_->clearItems();
  const std::string out = S(Output->currentText());
  QVector<double> x, y;
  auto* graph = plot_->addGraph();
  graph->setLineStyle(QCPGraph::lsNone);
  graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, kFirst, kFirst, 8));
  graph->setName("parameters");
  double top = 0, right = 0;
  for (const exp::MorrisIndex& m : v_) {
    // Points that are not finite are left out before they can reach the axis limits.
    if (m.output != out || !std::isfinite(m.muStar) || !std::isfinite(m.sigma)) continue;
    x << m.muStar;
    y << m.sigma;
    top = std::max(top, m.sigma);
    right = std::max(right, m.muStar);
    auto* label = new QCPItemText(plot_);
    label->position->setCoords(m.muStar, m.sigma);
    label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label->setPadding(QMargins(6, 0, 0, 2));
    label->setText(Q(m.parameter));
  }
  graph->setData(x, y);
  plot_->xAxis->setLabel(Greek("mu*") + " of " + Q(out));
  plot_->yAxis->setLabel(Greek("sigma") + " of " + Q(out));
  // Both axes from 0, with room for the labels.
  plot_->xAxis->setRange(0, right > 0 ? right * 1.2 : 1);
  // The headroom leaves space for the names beside the points: a largest sigma of 2 gives 0 to
  // 2.3. With no point above 0 the axis falls back to 0 to 1, since a range of no width cannot be
  // drawn.
  plot_->yAxis->setRange(0, top > 0 ? top * 1.15 : 1);
  plot_->replot();
}

std::string TMorrisView::Csv() const { return exp::IndicesText(v_); }

// ---- Sobol': first-order and total indices as bars with their intervals. ----

TSobolView::TSobolView(UiDialogs& d, QWidget* parent) : TResultView(d, "sobol", parent) {
  Output = AddChooser("&Output:");
  MakePlot();
  connect(Output, &QComboBox::currentIndexChanged, this, [this] { Draw(); });
}

void TSobolView::Show(const ExperimentResults& r) {
  folder_ = r.folder;
  v_ = r.sobol;
  // The design's parameter order fixes the order of the bars, whatever the order of the indices.
  parameters_ = r.design.parameters;
  const QString was = Output->currentText();
  QSignalBlocker block(Output);
  Output->clear();
  for (const exp::SobolIndex& x : v_)
    if (Output->findText(Q(x.output)) < 0) Output->addItem(Q(x.output));
  if (Output->findText(was) >= 0) Output->setCurrentText(was);
  Note->setText(v_.empty() ? Q(r.indicesError)
                           : "First-order and total indices with bootstrap 95 % intervals (1000 resamples).");
  Draw();
}

void TSobolView::Draw() {
  plot_->clearPlottables();
  const std::string out = S(Output->currentText());
  // Draws one set of bars with its intervals. The sign of shift also picks the values: negative
  // takes the first-order index, positive the total.
  auto bars = [&](const char* name, const QColor& colour, double shift) {
    auto* b = new QCPBars(plot_->xAxis, plot_->yAxis);
    b->setName(name);
    b->setWidth(0.34);
    b->setPen(QPen(colour.darker(130)));
    b->setBrush(colour);
    auto* e = new QCPErrorBars(plot_->xAxis, plot_->yAxis);
    e->setDataPlottable(b);
    e->removeFromLegend();
    QVector<double> x, y, minus, plus;
    for (size_t i = 0; i < parameters_.size(); ++i)
      for (const exp::SobolIndex& s : v_) {
        if (s.output != out || s.parameter != parameters_[i]) continue;
        const bool first = shift < 0;
        const double v = first ? s.first : s.total, lo = first ? s.firstLow : s.totalLow,
                     hi = first ? s.firstHigh : s.totalHigh;
        // Parameter i is centred at i + 1. The first one has bars at 0.81 and 1.19, each 0.34
        // wide, so they cover 0.64 to 0.98 and 1.02 to 1.36 without touching.
        x << static_cast<double>(i + 1) + shift;
        y << v;
        // Error bars take distances, not ends: an index of 0.4 with interval 0.3 to 0.55 gives 0.1
        // down and 0.15 up. The max keeps a distance from going negative when the index lies
        // outside its own interval.
        minus << std::max(0.0, v - lo);
        plus << std::max(0.0, hi - v);
      }
    b->setData(x, y);
    // Error bars are matched to the bars by position, so both lists must be built in the same loop
    // and in rising x.
    e->setData(minus, plus);
  };
  bars("first-order", kFirst, -0.19);
  bars("total", kTotal, 0.19);
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  for (size_t i = 0; i < parameters_.size(); ++i) ticker->addTick(static_cast<double>(i + 1), Q(parameters_[i]));
  plot_->xAxis->setTicker(ticker);
  plot_->xAxis->setRange(0.4, static_cast<double>(parameters_.size()) + 0.6);
  plot_->xAxis->setLabel("parameter");
  plot_->yAxis->setLabel("Sobol' index of " + Q(out));
  // The indices lie near 0 to 1; their intervals may reach beyond.
  double low = 0, high = 1;
  for (const exp::SobolIndex& s : v_)
    if (s.output == out)
      for (double v : {s.firstLow, s.totalLow, s.firstHigh, s.totalHigh})
        if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
  // A margin of 3 % of the span goes on both ends: limits of 0 and 1 become -0.03 and 1.03, and an
  // interval reaching down to -0.2 gives -0.236 to 1.036.
  plot_->yAxis->setRange(low - 0.03 * (high - low), high + 0.03 * (high - low));
  plot_->legend->setVisible(true);
  plot_->replot();
}

std::string TSobolView::Csv() const { return exp::IndicesText(v_); }

// ---- Scatter of an output against a parameter. ----

TScatterView::TScatterView(UiDialogs& d, QWidget* parent) : TResultView(d, "scatter", parent) {
  Output = AddChooser("&Output:");
  Parameter = AddChooser("P&arameter:");
  MakePlot();
  connect(Output, &QComboBox::currentIndexChanged, this, [this] { Draw(); });
  connect(Parameter, &QComboBox::currentIndexChanged, this, [this] { Draw(); });
}

void TScatterView::Show(const ExperimentResults& r) {
  folder_ = r.folder;
  t_ = r.summary;
  // The outputs come from the summary and the parameters from the design. Both boxes are refilled
  // before the one Draw, which would otherwise pair a new list with an old one.
  for (auto [box, names] : {std::pair{Output, t_ ? t_->outputs() : std::vector<std::string>{}},
                            std::pair{Parameter, r.design.parameters}}) {
    const QString was = box->currentText();
    QSignalBlocker block(box);
    box->clear();
    for (const std::string& n : names) box->addItem(Q(n));
    if (box->findText(was) >= 0) box->setCurrentText(was);
  }
  Note->setText(t_ ? "One point per run that ended ok." : "No run is recorded yet.");
  Draw();
}

void TScatterView::Draw() {
  plot_->clearPlottables();
  x_.clear();
  y_.clear();
  runs_.clear();
  if (t_ && Output->currentIndex() >= 0 && Parameter->currentIndex() >= 0) {
    // Column 0 holds the run and the parameters follow in the design's order, so the second
    // parameter (index 1) is column 2. The outputs are counted from firstOutput in the same way.
    const size_t xi = 1 + static_cast<size_t>(Parameter->currentIndex());
    const size_t yi = t_->firstOutput + static_cast<size_t>(Output->currentIndex());
    for (size_t r = 0; r < t_->rows.size(); ++r) {
      double x, y;
      // A run is skipped if it failed or either cell is not a number. Skipping comes before the
      // pushes, so x_, y_ and runs_ stay equally long and the CSV holds just the points drawn.
      if (!t_->RowOk(r) || xi >= t_->statusAt || !exp::ParseNumber(t_->rows[r][xi], x) ||
          !exp::ParseNumber(t_->rows[r][yi], y))
        continue;
      x_.push_back(x);
      y_.push_back(y);
      runs_.push_back(t_->rows[r][0]);
    }
  }
  auto* g = plot_->addGraph();
  g->setLineStyle(QCPGraph::lsNone);
  g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, kFirst, 6));
  g->setData(QVector<double>(x_.begin(), x_.end()), QVector<double>(y_.begin(), y_.end()));
  plot_->xAxis->setLabel(Parameter->currentText());
  plot_->yAxis->setLabel(Output->currentText());
  plot_->rescaleAxes();
  // Widening by 8 % about the centre keeps points off the frame: 0 to 100 becomes -4 to 104.
  for (QCPAxis* a : {plot_->xAxis, plot_->yAxis}) a->scaleRange(1.08, a->range().center());
  plot_->replot();
}

std::string TScatterView::Csv() const {
  std::string text = exp::JoinCsv({"run", S(Parameter->currentText()), S(Output->currentText())}) + "\n";
  for (size_t i = 0; i < x_.size(); ++i)
    text += exp::JoinCsv({runs_[i], exp::NumberText(x_[i]), exp::NumberText(y_[i])}) + "\n";
  return text;
}

// ---- Prediction bands of a column over time. ----

TBandsView::TBandsView(UiDialogs& d, QWidget* parent) : TResultView(d, "bands", parent) {
  Column = AddChooser("Co&lumn:");
  auto* row = static_cast<QHBoxLayout*>(controls_->layout());
  // With the column chooser in place the row has 5 items, so the quantiles go in at 2, right after
  // it and before the stretch.
  const int at = row->count() - 3;
  auto* l = new QLabel("&Quantiles (%):");
  Quantiles = new QLineEdit;
  Quantiles->setToolTip("Percents between 0 and 100, separated by commas; the median is always drawn.");
  std::string text;
  for (double q : exp::DefaultBandPercents()) text += (text.empty() ? "" : ", ") + exp::NumberText(q);
  Quantiles->setText(Q(text));
  l->setBuddy(Quantiles);
  row->insertWidget(at, l);
  row->insertWidget(at + 1, Quantiles);
  MakePlot();
  connect(Column, &QComboBox::currentIndexChanged, this, [this] { Draw(); });
  // New quantiles mean computing from the summary file again; choosing another column only redraws
  // the bands at hand.
  connect(Quantiles, &QLineEdit::editingFinished, this, [this] { Compute(); });
}

void TBandsView::Show(const ExperimentResults& r) {
  folder_ = r.folder;
  // An empty name stands for "no summary" and keeps Compute from reading a file.
  summaryFile_ = r.summary ? r.SummaryFile() : "";
  Compute();
}

// Reads the quantiles, computes the bands and refills the columns. The text in why doubles as the
// state: while it is empty the next step may go on, and once set it ends up in the note. The old
// bands go first, so a failure leaves none on show.
void TBandsView::Compute() {
  b_.reset();
  std::string why;
  if (summaryFile_.empty()) {
    why = "No run is recorded yet.";
  } else {
    std::vector<double> percents;
    std::stringstream list(S(Quantiles->text()));
    for (std::string q; std::getline(list, q, ',');) {
      // Blanks around an item are cut, and an empty item is passed over, so "5, ,95," gives 5 and
      // 95. An item of blanks alone is emptied by the first erase, and the second then has nothing
      // to cut.
      q.erase(0, q.find_first_not_of(" \t"));
      q.erase(q.find_last_not_of(" \t") + 1);
      if (q.empty()) continue;
      double v;
      // Both ends are excluded, so 0 and 100 are refused. Written as a negated test, it refuses
      // NaN as well.
      if (!exp::ParseNumber(q, v) || !(v > 0 && v < 100)) {
        why = "The quantiles are percents between 0 and 100: '" + q + "' is not.";
        break;
      }
      percents.push_back(v);
    }
    if (why.empty() && percents.empty()) why = "Give at least one quantile.";
    if (why.empty()) {
      try {
        b_ = exp::PredictionBands(summaryFile_, percents);
      } catch (const std::exception& e) {
        why = e.what();
        // The hint hangs on the wording of the exception; if that text changes, the message still
        // appears but without the advice.
        if (why.find("has a time") != std::string::npos)
          why += " (bands need outputs at several times: the set-up's \"at times\").";
      }
    }
  }
  const QString was = Column->currentText();
  QSignalBlocker block(Column);
  Column->clear();
  if (b_)
    for (const exp::Band& band : b_->bands) Column->addItem(Q(band.column));
  if (Column->findText(was) >= 0) Column->setCurrentText(was);
  if (b_)
    Note->setText(Q("Median and quantiles over " + std::to_string(b_->runs) + " runs that ended ok" +
                    (b_->failed ? " (" + std::to_string(b_->failed) + " failed runs left out)" : "") +
                    "; the CSV holds every column's bands."));
  else
    Note->setText(Q(why));
  Draw();
}

void TBandsView::Draw() {
  PlotFigure f;
  // The index fits b_->bands because Compute filled the box in that order. Without bands an empty
  // figure is drawn.
  if (b_ && Column->currentIndex() >= 0) f = exp::BandsFigure(*b_, {static_cast<size_t>(Column->currentIndex())});
  DrawFigure(*plot_, f);
  plot_->replot();
}

std::string TBandsView::Csv() const { return b_ ? exp::BandsText(*b_) : std::string(); }

}  // namespace nuv
