/*
 * Builds the window that shows model output as a grid or a chart, and handles its menu commands,
 * its layout and the bookkeeping around a run. Construction makes the widgets first, then the
 * scale and series dialogs, then calls Create to fill the title, grid layout and series list from
 * the model's tables. Each showing passes through PrepareShow, which loads the output file if
 * ReloadPending is set, redraws the chart after a successful load and arranges the window for
 * TableMode. The selection in the series list is the source of what is plotted. RunStarting and
 * RunEnded bracket a run so that the next showing reads its output.
 */
#include "display.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <qcustomplot.h>

#include "calibration.h"
#include "displaytable.h"
#include "paramlist.h"
#include "scaledlg.h"
#include "seriesform.h"
#include "windowsession.h"
#include "viewutil.h"

namespace nuv {

namespace {
// Sorted list boxes order their items alphabetically without regard to case.
class SortedItem : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  bool operator<(const QListWidgetItem& o) const override {
    const int c = text().compare(o.text(), Qt::CaseInsensitive);
    // Names that differ only in case fall back to an exact comparison, so "ab" and "AB" still have
    // a fixed order and only identical texts count as equal.
    return c != 0 ? c < 0 : text() < o.text();
  }
};

}  // namespace

// ---------------------------------------------------------------------------

TDataForm::TDataForm(WindowSession& session, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), s_(session), dlg_(dialogs) {
  setWindowTitle("Model Output Display");
  // RecomputeAutoRange leaves an axis that is not automatic alone, so the left axis keeps its
  // stored range until a chart update decides otherwise.
  yAxis_.automatic = false;
  // This has to run before Create, which writes to the chart title, grid model, series list and
  // panel made here.
  BuildWidgets();
  scaleDlg_ = new TDlgScale(*this);
  seriesForm_ = new TFmSeries(*this);
  Create();
}

TDataForm::~TDataForm() = default;

// The grid and the chart panel get equal stretch in one column. ApplyModeLayout shows one of them
// at a time, and the visible one takes the whole space above the bottom panel.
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
  miMarkers_ = miChart_->addAction("Always Show &Markers");
  miMarkers_->setCheckable(true);
  // SetMarkersAlways sets the action back only when its state differs, which stops the signal and
  // the setter from calling each other without end.
  connect(miMarkers_, &QAction::toggled, this, [this](bool on) { SetMarkersAlways(on); });
  connect(miChart_->addAction("&Export Chart..."), &QAction::triggered, this,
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
  // Events for the grid reach this window's eventFilter before the grid handles them.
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
  // Without the panel panel_ stays null, so code that uses it has to test it first.
  if (s_.variant.calibrationPanel) {
    auto* side = new QVBoxLayout;
    side->addStretch(1);
    panel_ = new TCalibrationPanel(*this);
    side->addWidget(panel_);
    chartRow->addLayout(side);
  }
  root->addWidget(pnChart_, 1);
  BuildChart();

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
  // The list box itself accepts any number of selected rows. The limit is applied when a chart
  // update rebuilds the plot list, with an error for each name that PlotList refuses.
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
  // The position in this array is the number PlotAs returns and the chart computation receives, so
  // reordering the texts would change what each button does.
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
    // In a QDialog a focused auto-default button takes over the Enter key. Turning that off keeps
    // Enter on the default button, Update Chart.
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
  // The grid is attached to a model built on table_, so the change of layout is enclosed in the
  // model's Begin and End.
  gridModel_->Begin();
  table_.Define(s_.md, s_.outputForm);
  gridModel_->End();
  FillListBox(lbxSeries_);
  if (panel_) panel_->Picker()->Fill(s_.md);
  // Running Create again puts the step back to the integrator's, replacing one set through
  // SetDisplayStep.
  if (s_.variant.displayThinning) DisplayStep = s_.TimeStep();
  xName_ = "Time";
  ReloadPending = true;
  ChartAfterRun = false;
}

void TDataForm::FillListBox(QListWidget* lb) const {
  // Clearing also drops the selection, so after Create has run again the next chart update finds
  // no series selected.
  lb->clear();
  lb->setSortingEnabled(true);
  // An item constructed with a list as its parent inserts itself there, and the list owns and
  // deletes it.
  for (const std::string& n : table_.seriesNames()) new SortedItem(QString::fromStdString(n), lb);
  lb->sortItems();
  // Fresh items start out visible, so the filter text must be applied again. It belongs to the
  // main series list; other list boxes show all names.
  if (lb == lbxSeries_) ApplySeriesFilter();
}

void TDataForm::ApplySeriesFilter() const {
  // Hidden items keep their selection, so a filter never changes the plot.
  const QString text = edFilter_->text();
  // Every name contains the empty text, so clearing the filter brings all rows back.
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
  // For a width of 800, a frame of 1, a scroll bar of 16 and 4 columns, usable is 782 and each
  // column gets 195 pixels. If the longest name needs 200, the width becomes 216 and fewer than 4
  // columns fit, though seriesColumns_ still says 4. The division needs n to be at least 1.
  const int w = std::max({40, widest + 16, usable / n});
  const int h = lb->fontMetrics().height() + 4;
  lb->setGridSize(QSize(w, h));
}

int TDataForm::PlotAs() const {
  for (int i = 0; i < 3; ++i)
    if (rbPlotAs_[i]->isChecked()) return i;
  return 0;
}

// Out-of-range numbers go to the nearest choice: -1 selects 0 and 5 selects 2. Radio buttons with
// the same parent exclude each other, so the others switch off by themselves.
void TDataForm::SetPlotAs(int m) { rbPlotAs_[std::clamp(m, 0, 2)]->setChecked(true); }

// ---------------------------------------------------------------------------
// Showing and layout

int TDataForm::ShowModal(bool tableMode) {
  TableMode = tableMode;
  setWindowState(windowState() | Qt::WindowMaximized);
  // The preparation comes before exec, which does not return until the window is closed.
  PrepareShow();
  return exec();
}

// RedrawChart runs only if a reload was due and succeeded; after a failed load the chart stays as
// it was.
void TDataForm::PrepareShow() {
  // The chart follows the file just loaded: a chart drawn from the previous
  // file would show the earlier run under the new file's title.
  if (ReloadPending && LoadOutputFileShowingErrors()) RedrawChart();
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
  // The filter acts on the series list, which the table does not show.
  edFilter_->setVisible(!table);
  rgPlotAs_->setVisible(!table);
  btnUpdate_->setEnabled(!table);
  // The table's bottom strip is only tall enough for the close button.
  btnUpdate_->setVisible(!table);
  btnClear_->setVisible(!table);
  const int h = height();
  // At a height of 900 the panel gets 45 pixels for the table and 300 for the chart; at 300 the
  // minimums of 30 and 120 apply.
  pnBottom_->setFixedHeight(table ? std::max(30, h / 20) : std::max(120, h / 3));
}

// The bottom panel's height and the list's columns depend on the window size, so what PrepareShow
// worked out before the window was maximised is worked out again here.
void TDataForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  ApplyModeLayout();
  SetListColumns(lbxSeries_, width() - pnRight_->width());
}

void TDataForm::keyPressEvent(QKeyEvent* e) {
  // The cancel key is "Close &Display".
  if (e->key() == Qt::Key_Escape) {
    // QDialog would reject on Escape; this way the key also clears ReloadPending and ends with
    // Accepted, like the button.
    CloseDisplay();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TDataForm::CloseDisplay() {
  // Showing the window again then keeps the loaded table until something, such as a run or a new
  // display step, sets the flag again.
  ReloadPending = false;
  if (isVisible()) done(QDialog::Accepted);
}

// ---------------------------------------------------------------------------
// Commands

void TDataForm::DefineAxis(AxisMark a) {
  if (s_.variant.olderDisplay) {
    // The chooser first; the chart then shows its choice.
    mark_ = a;
    seriesForm_->Prepare();
    if (seriesForm_->exec() == QDialog::Accepted) seriesForm_->OkClick();
    // This is outside the test, so the chart is updated even when the chooser was cancelled.
    UpdateChart();
    return;
  }
  UpdateChart();
  // mark_ tells the dialogs which axis they work on, so it is set before Prepare.
  mark_ = a;
  seriesForm_->Prepare();
  if (seriesForm_->exec() == QDialog::Accepted) seriesForm_->OkClick();
}

void TDataForm::ScaleAxis(AxisMark a) {
  mark_ = a;
  scaleDlg_->Prepare();
  if (scaleDlg_->exec() == QDialog::Accepted) scaleDlg_->OkClick();
}

void TDataForm::NewFile() {
  if (chooseFile) {
    try {
      chooseFile();
    } catch (const std::exception& e) {
      dlg_.Error(e.what());
    }
  }
  // If a reload was due, this draws the chart without comment; the UpdateChart that follows draws
  // it again and reports series that could not be plotted.
  PrepareShow();
  UpdateChart();
}

// ---------------------------------------------------------------------------
// Run bracket and the reload choice

void TDataForm::RunStarting(bool autoChart) {
  setEnabled(false);
  ReloadPending = true;
  // A false autoChart leaves ChartAfterRun as it was instead of clearing it.
  if (autoChart) ChartAfterRun = true;
}

void TDataForm::RunEnded(const std::string& outFile) {
  DisplayFile = outFile;
  setEnabled(true);
}

// A display already on screen needs no opening. The question leaves ChartAfterRun unchanged.
bool TDataForm::ChartAfterRunDue() const { return ChartAfterRun && !isVisible(); }

void TDataForm::SetReloadChoice(bool params, bool states) {
  if (!panel_) return;
  // setChecked emits no clicked signal, so a handler tied to clicks does not echo the change back.
  panel_->ParamsBox()->setChecked(params);
  panel_->StatesBox()->setChecked(states);
}

// Without a panel there are no boxes to consult, and both parameters and states count as checked.
bool TDataForm::ReloadParamsChecked() const { return !panel_ || panel_->ParamsBox()->isChecked(); }
bool TDataForm::ReloadStatesChecked() const { return !panel_ || panel_->StatesBox()->isChecked(); }

void TDataForm::SetDisplayStep(double proposed) {
  // The result of the check is stored, which may differ from the proposed value.
  DisplayStep = CheckDisplayStep(proposed, s_.TimeStep(), dlg_);
  ReloadPending = true;
}

}  // namespace nuv
