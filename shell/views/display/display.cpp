#include "display.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QToolTip>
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
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <qcustomplot.h>

#include "calibration.h"
#include "paramlist.h"
#include "numfmt.h"
#include "outputfile.h"
#include "scaledlg.h"
#include "seriesform.h"
#include "session.h"
#include "uidialogs.h"
#include "viewutil.h"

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
    return CellText(i.column(), t_.at(i.column(), i.row() - 1));
  }
  // Significant digits of a column's cells.
  int Digits(int col) const { return fourDigits_ ? 4 : (col == 0 ? 15 : 6); }
  QString CellText(int col, double v) const { return QString::fromStdString(FloatToStr(v, Digits(col))); }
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

// A point series whose points at the edge of the plotting area are drawn
// whole: the clipping reaches half a point beyond the axes.
class PointGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  QRect clipRect() const override {
    const int m = static_cast<int>(std::ceil(kPointSize / 2)) + 1;
    return QCPGraph::clipRect().adjusted(-m, -m, m, m);
  }
};

// The faint lines of the previous run, drawn behind the points.
constexpr int kOverlayAlpha = 70;

// How far (in pixels) the pointer may be from a point for its tooltip.
constexpr double kTipDistance = 8;

// A comma-separated field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& t) {
  if (t.find_first_of(",\"\n") == std::string::npos) return t;
  std::string q = "\"";
  for (char c : t) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Writes a file through `write`, replacing an existing file only when the
// whole new one was written.
template <class F>
void WriteWhole(const std::string& file, F&& write) {
  QSaveFile out(QString::fromStdString(file));
  if (!out.open(QIODevice::WriteOnly))
    throw std::runtime_error("Cannot write " + file + ": " + out.errorString().toStdString());
  if (!write(out) || !out.commit())
    throw std::runtime_error("Cannot write " + file + ": " + out.errorString().toStdString());
}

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
  miChart_->addSeparator();
  connect(miChart_->addAction("&Full View"), &QAction::triggered, this, [this] { ResetView(); });
  connect(miChart_->addAction("Clear &Overlay"), &QAction::triggered, this, [this] { ClearOverlay(); });
  connect(miChart_->addAction("E&xport Chart..."), &QAction::triggered, this,
          [this] { ExportChartClick(); });
  connect(miChart_->addAction("Export Series as &CSV..."), &QAction::triggered, this,
          [this] { ExportSeriesClick(); });

  // Grid.
  grid_ = new QTableView(this);
  gridModel_ = new OutputTableModel(table_, s_.variant.olderDisplay, this);
  grid_->setModel(gridModel_);
  grid_->horizontalHeader()->setDefaultSectionSize(65);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->verticalHeader()->setVisible(false);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setWordWrap(false);
  grid_->installEventFilter(this);
  root->addWidget(grid_, 1);

  // Chart panel: the chart with the calibration panel in its right-hand bottom corner.
  pnChart_ = new QWidget(this);
  auto* chartRow = new QHBoxLayout(pnChart_);
  chartRow->setContentsMargins(0, 0, 0, 0);
  chart_ = new QCustomPlot(pnChart_);
  chart_->setNotAntialiasedElements(QCP::aeAll);
  chart_->setNoAntialiasingOnDrag(true);
  chartRow->addWidget(chart_, 1);
  if (s_.variant.calibrationPanel) {
    auto* side = new QVBoxLayout;
    side->addStretch(1);
    panel_ = new TCalibrationPanel(*this);
    side->addWidget(panel_);
    chartRow->addLayout(side);
  }
  root->addWidget(pnChart_, 1);

  chart_->plotLayout()->insertRow(0);
  chart_->plotLayout()->addElement(0, 0, new QCPTextElement(chart_, "", QFont(font().family(), 11, QFont::Bold)));
  // The legend sits beside the plotting area, not over the data.
  // Its column holds the legend at the top over an empty stretch.
  chart_->axisRect()->insetLayout()->take(chart_->legend);
  auto* legendColumn = new QCPLayoutGrid;
  chart_->plotLayout()->addElement(1, 1, legendColumn);
  legendColumn->addElement(0, 0, chart_->legend);
  legendColumn->addElement(1, 0, new QCPLayoutElement(chart_));
  legendColumn->setRowStretchFactor(0, 0.001);
  legendColumn->setMargins(QMargins(4, 0, 8, 0));
  chart_->plotLayout()->setColumnStretchFactor(1, 0.001);
  // The title's row (its second cell empty) stays as tall as the title.
  chart_->plotLayout()->setRowStretchFactor(0, 0.001);
  chart_->legend->setVisible(false);
  chart_->xAxis->setLabel("Time");
  chart_->addLayer("previous", chart_->layer("main"), QCustomPlot::limBelow);
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* g = new PointGraph(chart_->xAxis, chart_->yAxis);
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(kLooks[i].shape, kLooks[i].outline, kLooks[i].fill, kPointSize));
    g->setPen(QPen(kLooks[i].outline));
    g->setVisible(false);
    g->removeFromLegend();
  }
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* g = chart_->addGraph();
    QColor c = kLooks[i].outline;
    c.setAlpha(kOverlayAlpha);
    g->setPen(QPen(c, 1.5));
    g->setLineStyle(QCPGraph::lsLine);
    g->setLayer("previous");
    g->setVisible(false);
    g->removeFromLegend();
  }
  emptyHint_ = new QCPItemText(chart_);
  emptyHint_->position->setType(QCPItemPosition::ptAxisRectRatio);
  emptyHint_->position->setCoords(0.5, 0.5);
  emptyHint_->setText("Choose up to 10 series to plot");
  emptyHint_->setColor(QColor(90, 90, 90));

  // Navigation: the wheel zooms and a drag pans both axes; a double click
  // returns to the whole chart; the pointer's point shows in a tooltip.
  chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  chart_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
  chart_->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  connect(chart_, &QCustomPlot::mouseDoubleClick, this, [this] { ResetView(); });
  connect(chart_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    const std::string tip = PointTip(e->pos());
    if (tip.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(e->globalPosition().toPoint(), QString::fromStdString(tip), chart_);
  });
  connect(chart_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this] { AxisDragged(AxisMark::X); });
  connect(chart_->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this] { AxisDragged(AxisMark::Y); });

  // Bottom panel: series list on the left, "Plot as" and buttons on the right.
  pnBottom_ = new QWidget(this);
  auto* bottom = new QHBoxLayout(pnBottom_);
  bottom->setContentsMargins(4, 2, 4, 2);
  auto* left = new QVBoxLayout;
  lblSeries_ = new QLabel(" Select a maximum of 10 series to plot.", pnBottom_);
  auto* head = new QHBoxLayout;
  head->addWidget(lblSeries_);
  head->addStretch(1);
  edFilter_ = new QLineEdit(pnBottom_);
  edFilter_->setPlaceholderText("Filter series");
  edFilter_->setClearButtonEnabled(true);
  edFilter_->setMaximumWidth(260);
  head->addWidget(edFilter_);
  left->addLayout(head);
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

  connect(edFilter_, &QLineEdit::textChanged, this, [this] { ApplySeriesFilter(); });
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
  if (s_.variant.displayThinning) DisplayStep = s_.TimeStep();
  xName_ = "Time";
  ReloadPending = true;
  ChartAfterRun = false;
}

void TDataForm::FillListBox(QListWidget* lb) const {
  lb->clear();
  lb->setSortingEnabled(true);
  for (const std::string& n : table_.seriesNames()) new SortedItem(QString::fromStdString(n), lb);
  lb->sortItems();
  if (lb == lbxSeries_) ApplySeriesFilter();
}

void TDataForm::ApplySeriesFilter() const {
  // Hidden items keep their selection, so a filter never changes the plot.
  const QString text = edFilter_->text();
  for (int i = 0; i < lbxSeries_->count(); ++i)
    lbxSeries_->item(i)->setHidden(!lbxSeries_->item(i)->text().contains(text, Qt::CaseInsensitive));
}

void TDataForm::SetListColumns(QListWidget* lb, int width) {
  const int n = !s_.variant.olderDisplay ? ListColumnsFor(width)
                                      : SpeciesListColumns(width, lb == lbxSeries_ ? 0.2 : 0.1);
  if (lb == lbxSeries_) seriesColumns_ = n;
  lb->setProperty("columns", n);
  // The columns share the width the list is given (its viewport may not have
  // its final size yet), and never get narrower than the longest name.
  const int usable = width - 2 * lb->frameWidth() - lb->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int widest = 0;
  for (int i = 0; i < lb->count(); ++i)
    widest = std::max(widest, lb->fontMetrics().horizontalAdvance(lb->item(i)->text()));
  const int w = std::max({40, widest + 16, usable / n});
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
  const int n = table_.cols();
  std::vector<int> digits(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c) digits[static_cast<size_t>(c)] = gridModel_->Digits(c);
  WidestTexts widest(digits);
  try {
    std::error_code ec;
    const auto size = std::filesystem::file_size(DisplayFile, ec);
    if (!ec && n > 0) table_.Reserve(static_cast<size_t>(size / (26u * static_cast<unsigned>(n)) + 1));
    // The file is parsed in blocks on the worker threads and rounded as the
    // table keeps its values while read; the workers also find each block's
    // widest cell texts. Rows and texts come back here in file order. A
    // block's values stay where they are until it is taken, so their address
    // names the block.
    const bool thinned = s_.variant.displayThinning;
    const double start = s_.times.StartTime;
    const double step = DisplayStep;
    const size_t width = static_cast<size_t>(n);
    auto shown = [&](const double* row) { return !thinned || ShownAtDisplayStep(row[0], start, step); };
    std::mutex blocksLock;
    std::unordered_map<const double*, WidestTexts> blockWidest;
    ReadOutputRows(
        DisplayFile, n,
        [&](double* values, size_t rows) {
          WidestTexts w(digits);
          for (size_t r = 0; r < rows; ++r)
            if (shown(values + r * width)) w.Note(values + r * width);
          const std::lock_guard<std::mutex> lock(blocksLock);
          blockWidest.emplace(values, std::move(w));
        },
        [&](double* values, size_t rows) {
          {
            const std::lock_guard<std::mutex> lock(blocksLock);
            const auto found = blockWidest.find(values);
            if (found != blockWidest.end()) {
              widest.Merge(found->second);
              blockWidest.erase(found);
            }
          }
          if (!thinned) {
            table_.AppendRoundedRows(values, rows);
            return;
          }
          // Only the rows on multiples of the display step, from the start time on.
          for (size_t r = 0; r < rows; ++r)
            if (shown(values + r * width)) table_.AppendRoundedRows(values + r * width, 1);
        },
        OutputReadOptions{0, OutputTable::kDigits});
  } catch (...) {
    gridModel_->End();
    SizeGridColumns(widest);
    throw;
  }
  gridModel_->End();
  SizeGridColumns(widest);
}

void TDataForm::SizeGridColumns(const WidestTexts& widest) {
  // Each column as wide as its widest text: the header's two lines, the units
  // and the values (the longest by characters stands for its column).
  const QFontMetrics body = grid_->fontMetrics();
  const QFontMetrics head = grid_->horizontalHeader()->fontMetrics();
  const int pad = 2 * grid_->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
  for (int c = 0; c < gridModel_->columnCount(); ++c) {
    int w = 0;
    for (const QString& line : gridModel_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split('\n'))
      w = std::max(w, head.horizontalAdvance(line));
    QString longest = QString::fromStdString(table_.units(c));
    if (c < widest.cols() && widest.length(c) > longest.size()) longest = gridModel_->CellText(c, widest.value(c));
    w = std::max(w, body.horizontalAdvance(longest));
    grid_->setColumnWidth(c, w + pad);
  }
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
  if (s_.variant.olderDisplay) return SpeciesCellText(table_.at(col, row - 3));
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
  const ChartScaling scaling = s_.variant.chartScaling;
  const ChartResult r =
      scaling == ChartScaling::None
          ? ComputeSpeciesChart(table_, plot_, xName_, PlotAs())
          : ComputeChart(table_, plot_, xName_, PlotAs(), scaling == ChartScaling::DecimalExceptRelative);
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
  UpdateEmptyHint();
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
  RememberFullView();
}

void TDataForm::UpdateEmptyHint() {
  // With nothing plotted the chart says what to do instead of showing an
  // empty legend.
  bool any = false;
  for (int i = 0; i < PlotList::kMax; ++i) any = any || chart_->graph(i)->visible();
  chart_->legend->setVisible(any);
  emptyHint_->setVisible(!any);
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataForm::RememberFullView() {
  fullX_ = xAxis_;
  fullY_ = yAxis_;
}

void TDataForm::ResetView() {
  xAxis_ = fullX_;
  yAxis_ = fullY_;
  ApplyAxes();
}

void TDataForm::AxisDragged(AxisMark a) {
  // A zoom or a pan makes the range the user looks at the axis's manual range,
  // so the scale dialog shows it; the full view stays as it was.
  if (applyingAxes_) return;
  AxisState& st = a == AxisMark::X ? xAxis_ : yAxis_;
  const QCPRange r = (a == AxisMark::X ? chart_->xAxis : chart_->yAxis)->range();
  st.automatic = false;
  st.min = r.lower;
  st.max = r.upper;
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
    applyingAxes_ = true;
    axis->setRange(st.min, st.max);
    applyingAxes_ = false;
    axis->setLabel(QString::fromStdString(st.title));
  }
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataForm::SetAxisLog(AxisMark a, bool log) {
  (a == AxisMark::X ? xAxis_ : yAxis_).log = log;
  (a == AxisMark::X ? fullX_ : fullY_).log = log;
  ApplyAxes();
}

void TDataForm::SetAxisAuto(AxisMark a) {
  (a == AxisMark::X ? xAxis_ : yAxis_).automatic = true;
  ApplyAxes();
  (a == AxisMark::X ? fullX_ : fullY_) = a == AxisMark::X ? xAxis_ : yAxis_;
}

void TDataForm::SetAxisManual(AxisMark a, double min, double max, double increment) {
  AxisState& st = a == AxisMark::X ? xAxis_ : yAxis_;
  st.automatic = false;
  st.min = min;
  st.max = max;
  st.increment = increment;
  ApplyAxes();
  (a == AxisMark::X ? fullX_ : fullY_) = st;
}

// ---------------------------------------------------------------------------
// Commands

void TDataForm::DefineAxis(AxisMark a) {
  if (s_.variant.olderDisplay) {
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

void TDataForm::PaintChart(QCPPainter& painter, const QRectF& target) {
  // The chart is laid out at its size on screen and scaled as a whole, so its
  // text keeps its size relative to the chart and its proportions stay.
  const int w = std::max(chart_->width(), 800), h = std::max(chart_->height(), 500);
  const double scale = std::min(target.width() / w, target.height() / h);
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  painter.save();
  painter.translate(target.left() + (target.width() - w * scale) / 2, target.top());
  painter.scale(scale, scale);
  chart_->toPainter(&painter, w, h);
  painter.restore();
}

void TDataForm::PrintChart() {
  // The print dialog names the printer (the default one chosen) and is the
  // one question asked.
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  const bool go = setupPrinter ? setupPrinter(printer) : QPrintDialog(&printer, this).exec() == QDialog::Accepted;
  if (go) {
    QCPPainter painter;
    if (!painter.begin(&printer)) {
      dlg_.Error("The printer could not be started.");
    } else {
      const QRectF page = printer.pageRect(QPrinter::DevicePixel);
      // The multi-species program prints into the page less 100 pixels each
      // way, 5 pixels from the top left.
      const QRectF target = s_.variant.printLayout == PrintLayout::Landscape
                                ? QRectF(5, 5, std::max(1.0, page.width() - 100), std::max(1.0, page.height() - 100))
                                : QRectF(0, 0, page.width(), page.height());
      PaintChart(painter, target);
      painter.end();
    }
  }
  // The multi-species program leaves its printer in portrait after printing.
  if (s_.variant.printLayout == PrintLayout::Landscape) printer.setPageOrientation(QPageLayout::Portrait);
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

void TDataForm::ExportChart(const std::string& file, int w, int h) {
  if (w < 1 || h < 1 || w > 20000 || h > 20000)
    throw std::runtime_error("A chart picture must be 1 to 20000 pixels each way.");
  const QString suffix = QFileInfo(QString::fromStdString(file)).suffix().toLower();
  if (suffix != "png" && suffix != "svg" && suffix != "pdf")
    throw std::runtime_error("Cannot export the chart to " + file + ": name a .png, .svg or .pdf file.");
  chart_->replot(QCustomPlot::rpImmediateRefresh);
  WriteWhole(file, [&](QSaveFile& out) {
    if (suffix == "png") return chart_->toPixmap(w, h).save(&out, "PNG");
    QCPPainter painter;
    if (suffix == "svg") {
      QSvgGenerator svg;
      svg.setOutputDevice(&out);
      svg.setSize(QSize(w, h));
      svg.setViewBox(QRect(0, 0, w, h));
      svg.setTitle(windowTitle());
      if (!painter.begin(&svg)) return false;
      chart_->toPainter(&painter, w, h);
      return painter.end();
    }
    QPdfWriter pdf(&out);
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF(w * 72.0 / 96, h * 72.0 / 96), QPageSize::Point));
    pdf.setTitle(windowTitle());
    if (!painter.begin(&pdf)) return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    chart_->toPainter(&painter, w, h);
    return painter.end();
  });
}

void TDataForm::ExportSeriesCsv(const std::string& file) const {
  std::vector<int> cols{table_.Lookup(xName_)};
  for (int i = 0; i < plot_.count(); ++i) cols.push_back(table_.Lookup(plot_[i]));
  for (size_t k = 0; k < cols.size(); ++k)
    if (cols[k] < 0)
      throw std::runtime_error("Cannot export series " + (k == 0 ? xName_ : plot_[static_cast<int>(k) - 1]) +
                               ": no such column in " + DisplayFile);
  std::string text;
  for (size_t k = 0; k < cols.size(); ++k) text += (k ? "," : "") + CsvField(table_.name(cols[k]));
  text += '\n';
  // The cells' texts are written with a point whatever the locale.
  for (int r = 0; r < table_.rows(); ++r) {
    for (size_t k = 0; k < cols.size(); ++k) text += (k ? "," : "") + table_.text(cols[k], r);
    text += '\n';
  }
  WriteWhole(file, [&](QSaveFile& out) {
    return out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  });
}

void TDataForm::ExportChartClick() {
  auto* ui = dynamic_cast<UiDialogs*>(&dlg_);
  if (!ui) return;
  std::string name = std::filesystem::path(DisplayFile).replace_extension(".png").string();
  FileDialogSetup setup{"Export Chart",
                        "PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg|PDF document (*.pdf)|*.pdf",
                        "png", false, false, true};
  if (!ui->SaveFile(setup, name)) return;
  std::string size = std::to_string(std::max(chart_->width(), 800)) + " x " +
                     std::to_string(std::max(chart_->height(), 500));
  if (!ui->InputQuery("Export Chart", "Size in pixels (width x height):", size)) return;
  int w = 0, h = 0;
  char x = 0;
  std::istringstream in(size);
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X')) {
    dlg_.Error("'" + size + "' is not a size such as 1200 x 800.");
    return;
  }
  Guarded(dlg_, [&] { ExportChart(name, w, h); });
}

void TDataForm::ExportSeriesClick() {
  auto* ui = dynamic_cast<UiDialogs*>(&dlg_);
  if (!ui) return;
  RebuildPlotListFromSelection();
  if (plot_.count() == 0) {
    dlg_.Message("Choose up to 10 series to plot", MsgType::Information, MsgButtons::Ok);
    return;
  }
  std::string name = std::filesystem::path(DisplayFile).replace_extension(".csv").string();
  FileDialogSetup setup{"Export Series", "Comma-separated values (*.csv)|*.csv|All files (*.*)|*.*",
                        "csv", false, false, true};
  if (!ui->SaveFile(setup, name)) return;
  Guarded(dlg_, [&] { ExportSeriesCsv(name); });
}

std::string TDataForm::PointTip(const QPoint& pos) const {
  // The nearest shown point within a few pixels; its row gives the exact
  // values as the output file holds them.
  double best = kTipDistance * kTipDistance;
  int bestSeries = -1, bestRow = -1;
  for (int i = 0; i < PlotList::kMax; ++i) {
    const ChartSeries& s = last_.series[static_cast<size_t>(i)];
    if (!s.active || !chart_->graph(i)->visible()) continue;
    for (size_t r = 0; r < s.x.size() && r < s.y.size(); ++r) {
      const double px = chart_->xAxis->coordToPixel(s.x[r]) - pos.x();
      const double py = chart_->yAxis->coordToPixel(s.y[r]) - pos.y();
      if (px * px + py * py <= best) {
        best = px * px + py * py;
        bestSeries = i;
        bestRow = static_cast<int>(r);
      }
    }
  }
  if (bestSeries < 0) return {};
  const int xc = table_.Lookup(xName_);
  const int yc = table_.Lookup(last_.series[static_cast<size_t>(bestSeries)].title);
  if (xc < 0 || yc < 0 || bestRow >= table_.rows()) return {};
  return table_.name(xc) + " = " + table_.text(xc, bestRow) + "\n" + table_.name(yc) + " = " +
         table_.text(yc, bestRow);
}

void TDataForm::KeepOverlay() {
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* shown = chart_->graph(i);
    QCPGraph* faint = chart_->graph(PlotList::kMax + i);
    faint->data()->set(*shown->data());
    faint->setVisible(shown->visible());
  }
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataForm::ClearOverlay() {
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* faint = chart_->graph(PlotList::kMax + i);
    faint->data()->clear();
    faint->setVisible(false);
  }
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

int TDataForm::OverlayCount() const {
  int n = 0;
  for (int i = 0; i < PlotList::kMax; ++i)
    if (chart_->graph(PlotList::kMax + i)->visible()) ++n;
  return n;
}

std::string TDataForm::SelectedBlockText() const {
  const QModelIndexList sel = grid_->selectionModel() ? grid_->selectionModel()->selectedIndexes()
                                                      : QModelIndexList();
  if (sel.isEmpty()) return {};
  int r0 = sel[0].row(), r1 = r0, c0 = sel[0].column(), c1 = c0;
  for (const QModelIndex& i : sel) {
    r0 = std::min(r0, i.row());
    r1 = std::max(r1, i.row());
    c0 = std::min(c0, i.column());
    c1 = std::max(c1, i.column());
  }
  std::string text;
  for (int c = c0; c <= c1; ++c) text += (c > c0 ? "\t" : "") + table_.name(c);
  text += '\n';
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c)
      text += (c > c0 ? "\t" : "") + gridModel_->data(gridModel_->index(r, c), Qt::DisplayRole).toString().toStdString();
    text += '\n';
  }
  return text;
}

bool TDataForm::eventFilter(QObject* o, QEvent* e) {
  if (o == grid_ && e->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(QString::fromStdString(SelectedBlockText()));
    return true;
  }
  return QDialog::eventFilter(o, e);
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
