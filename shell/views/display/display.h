// The output display: an output file shown as a table, or as a chart of up to
// ten series against a chosen independent series, with the calibration panel
// beside the chart. Created once by the main window and shown modally. The
// multi-species program's display has no calibration panel, thins its table
// to a display step and plots its chart without decimal scaling.
//
// How the main window drives it:
//   - "C&hart" / "Ta&ble": ShowModal(false) / ShowModal(true).
//   - "From &File...": DisplayFile := the chosen name, ReloadPending := true.
//   - "&AutoChart": toggles ChartAfterRun.
//   - a run: RunStarting(autoChartChecked) before it, RunEnded(outFile) after it;
//     when ChartAfterRunDue() is then true, the main window shows the chart.
//   - the progress window's abort: ChartAfterRun := false.
//   - hooks below: rerun (calibration panel's Run), reload-choice mirroring,
//     chooseFile ("&New File"), raiseErrorWindow.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "dialogs.h"
#include "displaycalc.h"

class QCustomPlot;
class QCPItemText;
class QCPPainter;
class QTableView;
class QListWidget;
class QLabel;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QGroupBox;
class QCheckBox;
class QLineEdit;
class QMenuBar;
class QMenu;
class QAction;
class QPrinter;
class QPainter;
class QPoint;
class QRectF;
class QWidget;

namespace nuv {

struct WindowSession;
class OutputTableModel;
class TDlgScale;
class TFmSeries;
class TFmParamList;
class TCalibrationPanel;

class TDataForm : public QDialog {
  Q_OBJECT

 public:
  TDataForm(WindowSession& session, Dialogs& dialogs, QWidget* parent = nullptr);
  ~TDataForm() override;

  // ---- The four fields the main window and the run read and write. ----
  std::string DisplayFile;      // the output file to show
  bool TableMode = false;       // table (true) or chart (false)
  bool ReloadPending = true;    // reload DisplayFile at the next showing
  bool ChartAfterRun = false;   // automatic charting for the run under way
  // The multi-species program thins the table to the rows on multiples of this
  // step; it starts as the integrator time step.
  double DisplayStep = 1;

  // ---- Hooks the main window sets. ----
  // The calibration panel's Run after its question: the reload dialog's OK
  // action without showing it (using ReloadParamsChecked()/ReloadStatesChecked())
  // followed by the main window's Run action. The display reloads its grid itself
  // afterwards.
  std::function<void()> rerun;
  // Set while `rerun` runs when the user chose to keep the unsaved parameter
  // edits: the parameters are then not read again from the file.
  bool RerunKeepsEdits = false;
  // The panel's "Parameters" / "States" box was clicked: set the reload dialog's
  // "Parameters" / "State Variables" box to the same state.
  std::function<void(bool)> reloadParamsClicked;
  std::function<void(bool)> reloadStatesClicked;
  // "&New File": the main window's choice of an output file to show (sets
  // DisplayFile and ReloadPending). Unset: the display asks with its own open
  // dialog when its Dialogs is a UiDialogs.
  std::function<void()> chooseFile;
  // Brings the error window to the front when it is visible.
  std::function<void()> raiseErrorWindow;
  // Sets up the printer for "&Print" (the print dialog by default); false cancels.
  std::function<bool(QPrinter&)> setupPrinter;

  // Shows the window modally, maximised, in table (true) or chart (false) mode.
  int ShowModal(bool tableMode);
  // The showing steps without entering the modal loop (ShowModal calls it).
  void PrepareShow();

  // The reload dialog's boxes changed: mirror them here (no call-back).
  void SetReloadChoice(bool params, bool states);
  bool ReloadParamsChecked() const;
  bool ReloadStatesChecked() const;

  // Run bracket: disables the window, sets ReloadPending and, with autoChart,
  // ChartAfterRun; RunEnded names the output file and enables the window.
  void RunStarting(bool autoChart);
  void RunEnded(const std::string& outFile);
  // After RunEnded: the chart should open by itself (ChartAfterRun set, not shown).
  bool ChartAfterRunDue() const;

  // The multi-species program's View -> "&Time Step": the proposed step is
  // checked against the integrator time step (warnings, falling back to it),
  // becomes the display step, and the table reloads at its next showing.
  void SetDisplayStep(double proposed);

  // The creation step: title, grid header rows, series list, X series "Time".
  // Re-run it after the model's tables changed layout.
  void Create();

  // Loads DisplayFile into the grid. Throws the reader's error; the rows read
  // before it stay. LoadOutputFileShowingErrors reports it in an error box.
  void LoadOutputFile();
  bool LoadOutputFileShowingErrors();

  // ---- Commands (the menu items and buttons call these). ----
  void UpdateChart();            // the chart update, then the panel's refresh
  // The chart update after a new file was loaded, without the message about
  // series the file lacks.
  void RedrawChart();
  void ClearSelection();         // "Clear &Selection"
  void DefineAxis(AxisMark a);   // "&Define": chart update, then the series chooser
  void ScaleAxis(AxisMark a);    // "&Scale": the axis scale dialog
  void PrintChart();             // "&Print"
  void NewFile();                // "&New File"
  void CloseDisplay();           // "Close &Display" and "&Close"
  void ResetView();              // "&Full View" and a double click: back to the whole chart
  void ExportChartClick();       // "&Export Chart...": asks for a file and a size
  void ExportSeriesClick();      // "Export Series as &CSV...": asks for a file
  void ClearOverlay();           // "Clear &Overlay": drops the previous run's lines
  // "Always Show &Markers": every point marked on its line, not only on
  // series of few points.
  void SetMarkersAlways(bool on);
  bool MarkersAlways() const { return markersAlways_; }

  // ---- Export (the menu items ask for the names; these write). ----
  // The chart as a picture of w x h pixels; the file's extension chooses
  // PNG, SVG or PDF. Throws with a message when the file cannot be written;
  // an existing file is replaced only by a complete new one.
  void ExportChart(const std::string& file, int w, int h);
  // The X series and the plotted series as comma-separated values: a header
  // of names, then one line per data row, numbers with a point.
  void ExportSeriesCsv(const std::string& file) const;

  // ---- Looking at the chart. ----
  // The tooltip for a pointer position in the chart: the X series and the
  // nearest plotted point's value within a few pixels, or empty.
  std::string PointTip(const QPoint& pos) const;
  // Keeps the shown series as faint lines of the previous run (the calibration
  // panel's rerun calls it before the new output is loaded).
  void KeepOverlay();
  int OverlayCount() const;
  // The grid's selected block as tab-separated text with the column names on
  // the first line (Ctrl+C copies it).
  std::string SelectedBlockText() const;
  // The filter above the series list: only names containing the text show.
  QLineEdit* SeriesFilter() const { return edFilter_; }

  // ---- Axis operations (used by the scale dialog and the chart update). ----
  void SetAxisLog(AxisMark a, bool log);
  void SetAxisAuto(AxisMark a);
  void SetAxisManual(AxisMark a, double min, double max, double increment);
  // The bottom axis's automatic range recomputed from the shown series.
  void RecomputeAutoRange(AxisMark a);
  const AxisState& Axis(AxisMark a) const { return a == AxisMark::X ? xAxis_ : yAxis_; }

  // ---- State for the dialogs and for tests. ----
  const OutputTable& Table() const { return table_; }
  // A grid cell's text, rows counted as in the grid: 0 numbers, 1 names,
  // 2 units, 3 and on the data rows.
  std::string Cell(int col, int row) const;
  PlotList& Plot() { return plot_; }
  std::string& XSeriesName() { return xName_; }
  AxisMark Mark() const { return mark_; }
  void SetMark(AxisMark a) { mark_ = a; }
  int PlotAs() const;
  void SetPlotAs(int m);
  QListWidget* SeriesList() const { return lbxSeries_; }
  QCustomPlot* Chart() const { return chart_; }
  QTableView* Grid() const { return grid_; }
  // The calibration panel; the multi-species program's display has none.
  TCalibrationPanel* Panel() const { return panel_; }
  TDlgScale* ScaleDialog() const { return scaleDlg_; }
  TFmSeries* SeriesChooser() const { return seriesForm_; }
  int SeriesListColumns() const { return seriesColumns_; }
  const ChartResult& LastChart() const { return last_; }
  WindowSession& session() { return s_; }
  Dialogs& dialogs() { return dlg_; }

  // Fills a list box with "Time", the driver, state and model-process names.
  void FillListBox(QListWidget* lb) const;
  // Sets a list box's column count from its width (the series list: the window's
  // client width less the right-hand panel's).
  void SetListColumns(QListWidget* lb, int width);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void BuildWidgets();
  void BuildChart();  // the chart inside pnChart_: title, legend column, series, navigation
  void ApplyModeLayout();
  void ApplyAxes();
  void RebuildPlotListFromSelection();
  void ApplyChart(const ChartResult& r);
  // Paints the chart at its on-screen proportions, as large as fits `target`.
  void PaintChart(QCPPainter& painter, const QRectF& target);
  void SizeGridColumns(const WidestTexts& widest);
  void ApplySeriesFilter() const;
  void UpdateEmptyHint();
  void RememberFullView();
  void AxisDragged(AxisMark a);
  bool eventFilter(QObject* o, QEvent* e) override;

  WindowSession& s_;
  Dialogs& dlg_;
  OutputTable table_;
  PlotList plot_;
  std::string xName_ = "Time";
  AxisMark mark_ = AxisMark::X;
  AxisState xAxis_, yAxis_;
  ChartResult last_;
  int seriesColumns_ = 1;
  // The axes as the last update or scale setting left them: the full view.
  AxisState fullX_, fullY_;
  bool applyingAxes_ = false;
  bool markersAlways_ = false;
  QAction* miMarkers_ = nullptr;

  QMenuBar* menu_ = nullptr;
  QMenu* miChart_ = nullptr;
  QWidget* pnChart_ = nullptr;
  QWidget* pnBottom_ = nullptr;
  QWidget* pnRight_ = nullptr;
  QCustomPlot* chart_ = nullptr;
  QTableView* grid_ = nullptr;
  OutputTableModel* gridModel_ = nullptr;
  QListWidget* lbxSeries_ = nullptr;
  QLineEdit* edFilter_ = nullptr;
  QCPItemText* emptyHint_ = nullptr;
  QLabel* lblSeries_ = nullptr;
  QGroupBox* rgPlotAs_ = nullptr;
  QRadioButton* rbPlotAs_[3] = {};
  QPushButton* btnUpdate_ = nullptr;
  QPushButton* btnClear_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  TCalibrationPanel* panel_ = nullptr;
  TDlgScale* scaleDlg_ = nullptr;
  TFmSeries* seriesForm_ = nullptr;
};

}  // namespace nuv
