#include "display.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <qcustomplot.h>

#include "calibration.h"
#include "paramlist.h"
#include "numfmt.h"
#include "outputfile.h"
#include "scaledlg.h"
#include "seriesform.h"
#include "session.h"

namespace nuv {

// ---------------------------------------------------------------------------
// The grid's model: the header rows (column numbers and names) are the fixed
// header, the units the first row, then one row per output row. Cell texts are
// made only for the cells on screen.
class OutputTableModel : public QAbstractTableModel {
 public:
  // `fourDigits`: every cell in general format with 4 significant digits.
  OutputTableModel(const OutputTable& t, bool fourDigits, QObject* parent)
      : QAbstractTableModel(parent), t_(t), fourDigits_(fourDigits) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : (t_.cols() > 0 ? t_.rows() + 1 : 0);
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : t_.cols();
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole || !i.isValid()) return {};
    if (i.row() == 0) return QString::fromStdString(t_.units(i.column()));
    return QString::fromStdString(
        fourDigits_ ? SpeciesCellText(t_.at(i.column(), i.row() - 1)) : t_.text(i.column(), i.row() - 1));
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section;
    return QString("%1\n%2").arg(section).arg(QString::fromStdString(t_.name(section)));
  }
  Qt::ItemFlags flags(const QModelIndex&) const override {
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }
  void Begin() { beginResetModel(); }
  void End() { endResetModel(); }

 private:
  const OutputTable& t_;
  bool fourDigits_;
};

namespace {

// Sorted list boxes order their items alphabetically without regard to case.
class SortedItem : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  bool operator<(const QListWidgetItem& o) const override {
    const int c = text().compare(o.text(), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : text() < o.text();
  }
};

// Axis value labels in the chart's formats, with a desired increment.
class FormatTicker : public QCPAxisTicker {
 public:
  std::string pattern;
  double increment = 0;

 protected:
  double getTickStep(const QCPRange& range) override {
    // A desired increment that would crowd the axis with ticks is left to the chart.
    if (increment > 0 && range.size() / increment <= 200) return increment;
    return QCPAxisTicker::getTickStep(range);
  }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(FormatAxisValue(tick, pattern));
  }
};

class FormatLogTicker : public QCPAxisTickerLog {
 public:
  std::string pattern;

 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(FormatAxisValue(tick, pattern));
  }
};

struct SeriesLook {
  QCPScatterStyle::ScatterShape shape;
  QColor fill, outline;
};

// The ten point series, in order.
const SeriesLook kLooks[PlotList::kMax] = {
    {QCPScatterStyle::ssSquare, QColor(255, 0, 0), QColor(255, 0, 0)},
    {QCPScatterStyle::ssCircle, QColor(0, 255, 255), QColor(0, 255, 255)},
    {QCPScatterStyle::ssTriangle, QColor(0, 128, 192), QColor(0, 128, 192)},
    {QCPScatterStyle::ssCross, QColor(0, 0, 255), QColor(0, 0, 255)},
    {QCPScatterStyle::ssTriangleInverted, QColor(128, 0, 64), QColor(128, 0, 64)},
    {QCPScatterStyle::ssTriangle, QColor(128, 255, 128), QColor(128, 255, 128)},
    {QCPScatterStyle::ssCircle, QColor(0, 128, 0), QColor(0, 128, 0)},
    {QCPScatterStyle::ssDiamond, QColor(128, 128, 0), QColor(128, 0, 64)},
    {QCPScatterStyle::ssSquare, QColor(255, 128, 0), QColor(255, 128, 0)},
    {QCPScatterStyle::ssTriangleInverted, QColor(128, 0, 64), QColor(64, 128, 128)},
};

// A point of 2 x 2 pixels either side of its centre.
constexpr double kPointSize = 5;

const char* const kBottomFormat = "#,##0.0";
const char* const kLeftFormat = "####0.#####";

}  // namespace

// ---------------------------------------------------------------------------

TDataForm::TDataForm(Session& session, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), s_(session), dlg_(dialogs) {
  setWindowTitle("Model Output Display");
  yAxis_.automatic = false;
  BuildWidgets();
  scaleDlg_ = new TDlgScale(*this);
  seriesForm_ = new TFmSeries(*this);
  Create();
}

TDataForm::~TDataForm() = default;

void TDataForm::BuildWidgets() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Menu.
  menu_ = new QMenuBar(this);
  root->setMenuBar(menu_);
  QMenu* miWindow = menu_->addMenu("&Window");
  connect(miWindow->addAction("&New File"), &QAction::triggered, this, [this] { NewFile(); });
  connect(miWindow->addAction("&Close"), &QAction::triggered, this, [this] { CloseDisplay(); });
  miChart_ = menu_->addMenu("&Chart");
  QMenu* miX = miChart_->addMenu("&X-axis");
  connect(miX->addAction("&Define"), &QAction::triggered, this, [this] { DefineAxis(AxisMark::X); });
  connect(miX->addAction("&Scale"), &QAction::triggered, this, [this] { ScaleAxis(AxisMark::X); });
  QMenu* miY = miChart_->addMenu("&Y-axis");
  connect(miY->addAction("&Define"), &QAction::triggered, this, [this] { DefineAxis(AxisMark::Y); });
  connect(miY->addAction("&Scale"), &QAction::triggered, this, [this] { ScaleAxis(AxisMark::Y); });
  connect(miChart_->addAction("&Update"), &QAction::triggered, this, [this] { UpdateChart(); });
  connect(miChart_->addAction("&Print"), &QAction::triggered, this, [this] { PrintChart(); });

  // Grid.
  grid_ = new QTableView(this);
  gridModel_ = new OutputTableModel(table_, s_.variant.species(), this);
  grid_->setModel(gridModel_);
  grid_->horizontalHeader()->setDefaultSectionSize(65);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->verticalHeader()->setVisible(false);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setWordWrap(false);
  root->addWidget(grid_, 1);

  // Chart panel: the chart with the calibration panel in its right-hand bottom corner.
  pnChart_ = new QWidget(this);
  auto* chartRow = new QHBoxLayout(pnChart_);
  chartRow->setContentsMargins(0, 0, 0, 0);
  chart_ = new QCustomPlot(pnChart_);
  chart_->setNotAntialiasedElements(QCP::aeAll);
  chart_->setNoAntialiasingOnDrag(true);
  chartRow->addWidget(chart_, 1);
  if (!s_.variant.species()) {
    auto* side = new QVBoxLayout;
    side->addStretch(1);
    panel_ = new TCalibrationPanel(*this);
    side->addWidget(panel_);
    chartRow->addLayout(side);
  }
  root->addWidget(pnChart_, 1);

  chart_->plotLayout()->insertRow(0);
  chart_->plotLayout()->addElement(0, 0, new QCPTextElement(chart_, "", QFont(font().family(), 11, QFont::Bold)));
  chart_->legend->setVisible(true);
  chart_->xAxis->setLabel("Time");
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* g = chart_->addGraph();
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(kLooks[i].shape, kLooks[i].outline, kLooks[i].fill, kPointSize));
    g->setPen(QPen(kLooks[i].outline));
    g->setVisible(false);
    g->removeFromLegend();
  }

  // Bottom panel: series list on the left, "Plot as" and buttons on the right.
  pnBottom_ = new QWidget(this);
  auto* bottom = new QHBoxLayout(pnBottom_);
  bottom->setContentsMargins(4, 2, 4, 2);
  auto* left = new QVBoxLayout;
  lblSeries_ = new QLabel(" Select a maximum of 10 series to plot.", pnBottom_);
  left->addWidget(lblSeries_);
  lbxSeries_ = new QListWidget(pnBottom_);
  lbxSeries_->setSortingEnabled(true);
  lbxSeries_->setSelectionMode(QAbstractItemView::MultiSelection);
  lbxSeries_->setFlow(QListView::TopToBottom);
  lbxSeries_->setWrapping(true);
  lbxSeries_->setResizeMode(QListView::Adjust);
  lbxSeries_->setUniformItemSizes(true);
  left->addWidget(lbxSeries_, 1);
  bottom->addLayout(left, 1);

  pnRight_ = new QWidget(pnBottom_);
  pnRight_->setFixedWidth(260);
  auto* right = new QVBoxLayout(pnRight_);
  right->setContentsMargins(0, 0, 0, 0);
  rgPlotAs_ = new QGroupBox("Plot as", pnRight_);
  auto* plotAs = new QVBoxLayout(rgPlotAs_);
  const char* choices[3] = {"&Actual Values (y)", "&Relative Change (y/y0)",
                            "Cu&mmulative Change (y-y0)"};
  for (int i = 0; i < 3; ++i) {
    rbPlotAs_[i] = new QRadioButton(choices[i], rgPlotAs_);
    plotAs->addWidget(rbPlotAs_[i]);
  }
  rbPlotAs_[0]->setChecked(true);
  right->addWidget(rgPlotAs_, 1);
  auto* buttons = new QVBoxLayout;
  btnUpdate_ = new QPushButton("&Update Chart", pnRight_);
  btnClear_ = new QPushButton("Clear &Selection", pnRight_);
  btnClose_ = new QPushButton("Close &Display", pnRight_);
  for (QPushButton* b : {btnUpdate_, btnClear_, btnClose_}) {
    b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(b, 0, Qt::AlignHCenter);
    buttons->addStretch(1);
  }
  btnUpdate_->setDefault(true);
  right->addLayout(buttons, 1);
  bottom->addWidget(pnRight_);
  root->addWidget(pnBottom_);

  connect(btnUpdate_, &QPushButton::clicked, this, [this] { UpdateChart(); });
  connect(btnClear_, &QPushButton::clicked, this, [this] { ClearSelection(); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { CloseDisplay(); });
}

void TDataForm::Create() {
  const TModelDef& d = s_.md.ModelDef;
  if (auto* title = qobject_cast<QCPTextElement*>(chart_->plotLayout()->element(0, 0)))
    title->setText(QString::fromStdString(d.modelname));
  gridModel_->Begin();
  table_.Define(s_.md, s_.outputForm);
  gridModel_->End();
  FillListBox(lbxSeries_);
  if (panel_) panel_->Picker()->Fill(s_.md);
  if (s_.variant.species()) DisplayStep = s_.TimeStep();
  xName_ = "Time";
  ReloadPending = true;
  ChartAfterRun = false;
}

void TDataForm::FillListBox(QListWidget* lb) const {
  lb->clear();
  lb->setSortingEnabled(true);
  for (const std::string& n : table_.seriesNames()) new SortedItem(QString::fromStdString(n), lb);
  lb->sortItems();
}

void TDataForm::SetListColumns(QListWidget* lb, int width) {
  const int n = !s_.variant.species() ? ListColumnsFor(width)
                                      : SpeciesListColumns(width, lb == lbxSeries_ ? 0.2 : 0.1);
  if (lb == lbxSeries_) seriesColumns_ = n;
  lb->setProperty("columns", n);
  const int w = std::max(40, lb->viewport()->width() / n);
  const int h = lb->fontMetrics().height() + 4;
  lb->setGridSize(QSize(w, h));
}

int TDataForm::PlotAs() const {
  for (int i = 0; i < 3; ++i)
    if (rbPlotAs_[i]->isChecked()) return i;
  return 0;
}

void TDataForm::SetPlotAs(int m) { rbPlotAs_[std::clamp(m, 0, 2)]->setChecked(true); }

// ---------------------------------------------------------------------------
// Showing and layout

int TDataForm::ShowModal(bool tableMode) {
  TableMode = tableMode;
  setWindowState(windowState() | Qt::WindowMaximized);
  PrepareShow();
  return exec();
}

void TDataForm::PrepareShow() {
  if (ReloadPending) LoadOutputFileShowingErrors();
  SetListColumns(lbxSeries_, width() - pnRight_->width());
  ApplyModeLayout();
  if (raiseErrorWindow) raiseErrorWindow();
}

void TDataForm::ApplyModeLayout() {
  const bool table = TableMode;
  grid_->setVisible(table);
  grid_->setEnabled(table);
  pnChart_->setVisible(!table);
  chart_->setEnabled(!table);
  miChart_->menuAction()->setVisible(!table);
  miChart_->setEnabled(!table);
  lbxSeries_->setVisible(!table);
  lblSeries_->setVisible(!table);
  rgPlotAs_->setVisible(!table);
  btnUpdate_->setEnabled(!table);
  // The table's bottom strip is only tall enough for the close button.
  btnUpdate_->setVisible(!table);
  btnClear_->setVisible(!table);
  const int h = height();
  pnBottom_->setFixedHeight(table ? std::max(30, h / 20) : std::max(120, h / 3));
}

void TDataForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  ApplyModeLayout();
  SetListColumns(lbxSeries_, width() - pnRight_->width());
}

void TDataForm::keyPressEvent(QKeyEvent* e) {
  // The cancel key is "Close &Display".
  if (e->key() == Qt::Key_Escape) {
    CloseDisplay();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TDataForm::CloseDisplay() {
  ReloadPending = false;
  if (isVisible()) done(QDialog::Accepted);
}

// ---------------------------------------------------------------------------
// Loading

void TDataForm::LoadOutputFile() {
  gridModel_->Begin();
  table_.ClearRows();
  ReloadPending = true;
  setWindowTitle(QString::fromStdString("Model Output - File: " + DisplayFile));
  try {
    const int n = table_.cols();
    std::error_code ec;
    const auto size = std::filesystem::file_size(DisplayFile, ec);
    if (!ec && n > 0) table_.Reserve(static_cast<size_t>(size / (26u * static_cast<unsigned>(n)) + 1));
    // The file is parsed and rounded in blocks on the worker threads; the rows
    // come back here in file order.
    const bool species = s_.variant.species();
    const double start = s_.times.StartTime;
    const size_t width = static_cast<size_t>(n);
    ReadOutputRows(
        DisplayFile, n,
        [n, width](double* values, size_t rows) {
          for (size_t r = 0; r < rows; ++r) OutputTable::RoundRow(values + r * width, n);
        },
        [&](double* values, size_t rows) {
          if (!species) {
            table_.AppendRoundedRows(values, rows);
            return;
          }
          // Only the rows on multiples of the display step, from the start time on.
          for (size_t r = 0; r < rows; ++r)
            if (ShownAtDisplayStep(values[r * width], start, DisplayStep))
              table_.AppendRoundedRows(values + r * width, 1);
        });
  } catch (...) {
    gridModel_->End();
    throw;
  }
  gridModel_->End();
}

bool TDataForm::LoadOutputFileShowingErrors() {
  try {
    LoadOutputFile();
    return true;
  } catch (const std::exception& e) {
    dlg_.Error(e.what());
    return false;
  }
}

std::string TDataForm::Cell(int col, int row) const {
  if (col < 0 || col >= table_.cols()) return {};
  if (row == 0) return std::to_string(col);
  if (row == 1) return table_.name(col);
  if (row == 2) return table_.units(col);
  if (row - 3 >= table_.rows()) return {};
  if (s_.variant.species()) return SpeciesCellText(table_.at(col, row - 3));
  return table_.text(col, row - 3);
}

// ---------------------------------------------------------------------------
// Chart

void TDataForm::RebuildPlotListFromSelection() {
  plot_.Clear();
  for (int i = 0; i < lbxSeries_->count(); ++i) {
    QListWidgetItem* it = lbxSeries_->item(i);
    if (!it->isSelected()) continue;
    if (!plot_.Add(it->text().toStdString())) dlg_.Error(kTooManySeries);
  }
}

void TDataForm::ClearSelection() {
  for (int i = 0; i < lbxSeries_->count(); ++i) {
    QListWidgetItem* it = lbxSeries_->item(i);
    if (!it->isSelected()) continue;
    it->setSelected(false);
    plot_.Remove(it->text().toStdString());
  }
}

void TDataForm::UpdateChart() {
  RebuildPlotListFromSelection();
  const ChartResult r = s_.variant.species()
                            ? ComputeSpeciesChart(table_, plot_, xName_, PlotAs())
                            : ComputeChart(table_, plot_, xName_, PlotAs(), s_.variant.nuv2005d());
  ApplyChart(r);
  if (r.failed) dlg_.Message(kInvalidSeries, MsgType::Information, MsgButtons::Ok);
  if (panel_) panel_->RefreshMeParCalibrate();
}

void TDataForm::ApplyChart(const ChartResult& r) {
  last_ = r;
  xAxis_.title = r.bottomTitle;
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* g = chart_->graph(i);
    const ChartSeries& s = r.series[static_cast<size_t>(i)];
    const QVector<double> x(s.x.begin(), s.x.end()), y(s.y.begin(), s.y.end());
    g->setData(x, y, std::is_sorted(s.x.begin(), s.x.end()));
    g->setName(QString::fromStdString(s.title));
    g->setVisible(s.active);
    if (s.active)
      g->addToLegend();
    else
      g->removeFromLegend();
  }
  yAxis_.title = r.leftTitle;
  if (r.leftManual) {
    yAxis_.automatic = false;
    yAxis_.min = r.ymin;
    yAxis_.max = r.ymax;
    yAxis_.increment = 0;
  } else {
    yAxis_.automatic = true;
  }
  xAxis_.automatic = true;
  ApplyAxes();
}

void TDataForm::RecomputeAutoRange(AxisMark a) {
  AxisState& ax = a == AxisMark::X ? xAxis_ : yAxis_;
  if (!ax.automatic) return;
  bool any = false;
  double lo = 0, hi = 0;
  for (const ChartSeries& s : last_.series) {
    if (!s.active) continue;
    const std::vector<double>& v = a == AxisMark::X ? s.x : s.y;
    for (double d : v) {
      if (!std::isfinite(d)) continue;
      if (!any || d < lo) lo = d;
      if (!any || d > hi) hi = d;
      any = true;
    }
  }
  if (!any) return;
  if (a == AxisMark::Y) lo = std::min(0.0, lo);
  if (hi == lo) {
    // A flat series still gets an axis of some height around its value.
    const double pad = hi == 0 ? 1 : std::fabs(hi) / 10;
    lo -= pad;
    hi += pad;
  }
  ax.min = lo;
  ax.max = hi;
}

void TDataForm::ApplyAxes() {
  for (AxisMark a : {AxisMark::X, AxisMark::Y}) {
    AxisState& st = a == AxisMark::X ? xAxis_ : yAxis_;
    QCPAxis* axis = a == AxisMark::X ? chart_->xAxis : chart_->yAxis;
    const std::string pattern = a == AxisMark::X ? kBottomFormat : kLeftFormat;
    RecomputeAutoRange(a);
    if (st.log) {
      auto t = QSharedPointer<FormatLogTicker>::create();
      t->pattern = pattern;
      axis->setTicker(t);
      axis->setScaleType(QCPAxis::stLogarithmic);
    } else {
      auto t = QSharedPointer<FormatTicker>::create();
      t->pattern = pattern;
      t->increment = st.increment;
      axis->setTicker(t);
      axis->setScaleType(QCPAxis::stLinear);
    }
    axis->setRange(st.min, st.max);
    axis->setLabel(QString::fromStdString(st.title));
  }
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataForm::SetAxisLog(AxisMark a, bool log) {
  (a == AxisMark::X ? xAxis_ : yAxis_).log = log;
  ApplyAxes();
}

void TDataForm::SetAxisAuto(AxisMark a) {
  (a == AxisMark::X ? xAxis_ : yAxis_).automatic = true;
  ApplyAxes();
}

void TDataForm::SetAxisManual(AxisMark a, double min, double max, double increment) {
  AxisState& st = a == AxisMark::X ? xAxis_ : yAxis_;
  st.automatic = false;
  st.min = min;
  st.max = max;
  st.increment = increment;
  ApplyAxes();
}

// ---------------------------------------------------------------------------
// Commands

void TDataForm::DefineAxis(AxisMark a) {
  if (s_.variant.species()) {
    // The chooser first; the chart then shows its choice.
    mark_ = a;
    seriesForm_->Prepare();
    if (seriesForm_->exec() == QDialog::Accepted) seriesForm_->OkClick();
    UpdateChart();
    return;
  }
  UpdateChart();
  mark_ = a;
  seriesForm_->Prepare();
  if (seriesForm_->exec() == QDialog::Accepted) seriesForm_->OkClick();
}

void TDataForm::ScaleAxis(AxisMark a) {
  mark_ = a;
  scaleDlg_->Prepare();
  if (scaleDlg_->exec() == QDialog::Accepted) scaleDlg_->OkClick();
}

void TDataForm::PrintChart() {
  if (s_.variant.species()) {
    PrintChartLandscape();
    return;
  }
  if (dlg_.Message("Print chart to the default printer?", MsgType::Information,
                   MsgButtons::OkCancel) != Answer::Ok)
    return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  bool go;
  if (setupPrinter) {
    go = setupPrinter(printer);
  } else {
    QPrintDialog pd(&printer, this);
    go = pd.exec() == QDialog::Accepted;
  }
  if (!go) return;
  QCPPainter painter;
  if (!painter.begin(&printer)) {
    dlg_.Error("The printer could not be started.");
    return;
  }
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  const int w = std::max(chart_->width(), 800), h = std::max(chart_->height(), 500);
  const double scale = std::min(page.width() / w, page.height() / h);
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  painter.scale(scale, scale);
  chart_->toPainter(&painter, w, h);
  painter.end();
}

void TDataForm::PrintChartLandscape() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  bool go;
  if (setupPrinter) {
    go = setupPrinter(printer);
  } else {
    QPrintDialog pd(&printer, this);
    go = pd.exec() == QDialog::Accepted;
  }
  if (go) {
    // The chart fills the page less 100 pixels each way, 5 pixels from the top left.
    QCPPainter painter;
    if (!painter.begin(&printer)) {
      printer.abort();
      dlg_.Error("The printer could not be started.");
    } else {
      const QRectF page = printer.pageRect(QPrinter::DevicePixel);
      const int w = std::max(chart_->width(), 800), h = std::max(chart_->height(), 500);
      painter.setMode(QCPPainter::pmVectorized);
      painter.setMode(QCPPainter::pmNoCaching);
      painter.translate(5, 5);
      painter.scale(std::max(1.0, page.width() - 100) / w, std::max(1.0, page.height() - 100) / h);
      chart_->toPainter(&painter, w, h);
      painter.end();
    }
  }
  printer.setPageOrientation(QPageLayout::Portrait);
}

void TDataForm::NewFile() {
  if (chooseFile) {
    try {
      chooseFile();
    } catch (const std::exception& e) {
      dlg_.Error(e.what());
    }
  }
  PrepareShow();
  UpdateChart();
}

// ---------------------------------------------------------------------------
// Run bracket and the reload choice

void TDataForm::RunStarting(bool autoChart) {
  setEnabled(false);
  ReloadPending = true;
  if (autoChart) ChartAfterRun = true;
}

void TDataForm::RunEnded(const std::string& outFile) {
  DisplayFile = outFile;
  setEnabled(true);
}

bool TDataForm::ChartAfterRunDue() const { return ChartAfterRun && !isVisible(); }

void TDataForm::SetReloadChoice(bool params, bool states) {
  if (!panel_) return;
  panel_->ParamsBox()->setChecked(params);
  panel_->StatesBox()->setChecked(states);
}

bool TDataForm::ReloadParamsChecked() const { return !panel_ || panel_->ParamsBox()->isChecked(); }
bool TDataForm::ReloadStatesChecked() const { return !panel_ || panel_->StatesBox()->isChecked(); }

void TDataForm::SetDisplayStep(double proposed) {
  DisplayStep = CheckDisplayStep(proposed, s_.TimeStep(), dlg_);
  ReloadPending = true;
}

}  // namespace nuv
