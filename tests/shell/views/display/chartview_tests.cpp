// Working with the chart and the table: what the chart draws, navigating it
// with the mouse, its tooltip, the previous run's overlay, export, the series
// filter, the table's column widths and copying a block of it.
#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <sstream>

#include "calibration.h"
#include "numfmt.h"
#include "displayfixture.h"
#include "paramlist.h"
#include "seriesform.h"

namespace nuv::testing {
namespace {

// These tests load a small output file, choose series, update the chart and then check what is
// drawn, exported, filtered or copied. The file's columns are Time, Temperature, Plant, Soil and
// Growth, and Plant is small enough to be plotted scaled, 0.005 as 5. Tests that look at pixels or
// send mouse events call LayOut() after UpdateChart(), because positions are settled only when the
// chart has been drawn at a known size.
struct ChartView : DisplayFixture {
  // Output with Plant from 0.002 to 0.009: plotted as 2 to 9 on an axis from
  // 0 to 9, so the last point lies on the axis maximum.
  void SetUp() override {
    Make();
    Load(WriteOutput({{1, 10, 0.002, 5, 1}, {2, 11, 0.005, 6, 2}, {3, 12, 0.009, 7, 3}}));
  }
  // Lays the chart out at a fixed size, as it would be on screen.
  void LayOut() {
    form->Chart()->resize(800, 500);
    // A window not shown gets its resize event only when shown.
    form->Chart()->setViewport(QRect(0, 0, 800, 500));
    // Drawn at once rather than queued, so that the axes' pixel positions are right when the next
    // statement asks for them.
    form->Chart()->replot(QCustomPlot::rpImmediateRefresh);
  }
  // The text has to match exactly, with the & that marks the shortcut letter. Without a match the
  // result is null, so callers assert on it before they trigger the action.
  QAction* ChartAction(const QString& text) {
    for (QAction* a : form->findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  }
  // Takes plotted coordinates, not the file's: Plant's 0.005 at time 2 is (2, 5). The result is
  // cut to whole pixels and is right only after LayOut().
  QPoint PixelOf(double x, double y) {
    QCustomPlot* c = form->Chart();
    return QPoint(static_cast<int>(c->xAxis->coordToPixel(x)), static_cast<int>(c->yAxis->coordToPixel(y)));
  }
  // Relies on the hint being the chart's first item; if another kind of item stood there the cast
  // would give null.
  QCPItemText* EmptyHint() { return qobject_cast<QCPItemText*>(form->Chart()->item(0)); }
};

TEST_F(ChartView, APointOnTheAxisMaximumIsDrawnWhole) {
  Select({"Plant"});
  form->UpdateChart();
  LayOut();
  // The test depends on this: if the axis ended above 9, the point would lie inside the plotting
  // area and would be whole without any care.
  ASSERT_DOUBLE_EQ(form->Chart()->yAxis->range().upper, 9);
  const QImage image = form->Chart()->toPixmap().toImage();
  const QPoint p = PixelOf(3, 9);
  // Above the plotting area's top edge the point's upper half is red too.
  const QColor above = image.pixelColor(p.x(), p.y() - 2);
  EXPECT_GT(above.red(), 200);
  // A white background has a high red value too; the low green value is what tells the point from
  // it.
  EXPECT_LT(above.green(), 80);
}

TEST_F(ChartView, TheLegendSitsBesideTheDataAndAnEmptyChartSaysWhatToDo) {
  form->UpdateChart();
  LayOut();
  QCustomPlot* c = form->Chart();
  EXPECT_FALSE(c->legend->visible());
  ASSERT_NE(EmptyHint(), nullptr);
  EXPECT_TRUE(EmptyHint()->visible());
  EXPECT_EQ(EmptyHint()->text(), "Choose up to 10 series to plot");

  Select({"Plant", "Soil"});
  form->UpdateChart();
  LayOut();
  EXPECT_TRUE(c->legend->visible());
  EXPECT_FALSE(EmptyHint()->visible());
  // The legend may not cover the plotting area at all, so no data can be hidden behind it,
  // wherever the points lie.
  EXPECT_FALSE(c->legend->outerRect().intersects(c->axisRect()->rect()));
  // The data take most of the chart; the legend and the title only what they need.
  EXPECT_GT(c->axisRect()->outerRect().height(), 400);
  EXPECT_GT(c->axisRect()->outerRect().width(), 600);
  EXPECT_LT(c->legend->outerRect().height(), 150);
  EXPECT_EQ(c->legend->itemCount(), 2);
}

TEST_F(ChartView, WheelZoomsDragPansAndDoubleClickOrFullViewGoesBack) {
  Select({"Plant"});
  form->UpdateChart();
  LayOut();
  QCustomPlot* c = form->Chart();
  const QCPRange x0 = c->xAxis->range(), y0 = c->yAxis->range();
  const QPointF centre = c->axisRect()->rect().center();

  // An angle of 120 is one notch of a wheel turned away from the user. Placed at the centre, it
  // must narrow both axes.
  QWheelEvent wheel(centre, c->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(c, &wheel);
  EXPECT_LT(c->xAxis->range().size(), x0.size());
  EXPECT_LT(c->yAxis->range().size(), y0.size());
  // The scale dialog sees the range in use.
  EXPECT_FALSE(form->Axis(AxisMark::Y).automatic);
  EXPECT_DOUBLE_EQ(form->Axis(AxisMark::Y).max, c->yAxis->range().upper);

  const QCPRange x1 = c->xAxis->range(), y1 = c->yAxis->range();
  // Sends the event straight to the chart, so no real pointer or visible window is needed. `held`
  // is the set of buttons down after the event, hence none for a release.
  auto mouse = [&](QEvent::Type t, QPointF at, Qt::MouseButtons held) {
    QMouseEvent e(t, at, c->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
  };
  mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
  mouse(QEvent::MouseMove, centre + QPointF(60, 40), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, centre + QPointF(60, 40), Qt::NoButton);
  EXPECT_LT(c->xAxis->range().lower, x1.lower);  // dragged right: earlier times come in
  EXPECT_GT(c->yAxis->range().lower, y1.lower);  // dragged down: higher values come in
  // Panning moves the range without zooming, so its size stays the same but for rounding.
  EXPECT_NEAR(c->xAxis->range().size(), x1.size(), 1e-9);

  mouse(QEvent::MouseButtonDblClick, centre, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(c->xAxis->range().lower, x0.lower);
  EXPECT_DOUBLE_EQ(c->xAxis->range().upper, x0.upper);
  EXPECT_DOUBLE_EQ(c->yAxis->range().lower, y0.lower);
  EXPECT_DOUBLE_EQ(c->yAxis->range().upper, y0.upper);

  // Zooms in again, as the double click has just restored the full range and Full View would
  // otherwise have nothing to undo.
  QApplication::sendEvent(c, &wheel);
  ASSERT_NE(ChartAction("&Full View"), nullptr);
  ChartAction("&Full View")->trigger();
  EXPECT_DOUBLE_EQ(c->yAxis->range().upper, y0.upper);
  EXPECT_DOUBLE_EQ(c->xAxis->range().lower, x0.lower);
}

TEST_F(ChartView, TooltipNamesTheTimeAndTheValueAsTheFileHoldsThem) {
  Select({"Plant"});
  form->UpdateChart();
  LayOut();
  // Plant is plotted as 5 (x 10^ -3) at time 2.
  EXPECT_EQ(form->PointTip(PixelOf(2, 5) + QPoint(2, -1)), "Time = 2\nPlant = 0.005");
  // This spot is halfway along the line from (1, 2) to (2, 5), so it lies on the line but away
  // from both points: the tip belongs to points, not to lines.
  EXPECT_EQ(form->PointTip(PixelOf(1.5, 3.5)), "");
}

TEST_F(ChartView, ARerunRedrawsTheChartOverTheFaintLinesOfThePreviousRun) {
  Select({"Plant", "Soil"});
  form->UpdateChart();
  // The run writes over the loaded file with other Plant values; Soil stays the same but still
  // gets its line in the overlay.
  form->rerun = [&] {
    WriteOutput({{1, 10, 0.004, 5, 1}, {2, 11, 0.006, 6, 2}, {3, 12, 0.008, 7, 3}});
  };
  EXPECT_EQ(form->OverlayCount(), 0);
  form->Panel()->RunClick();
  // The new values are on the chart without pressing Update Chart ...
  const ChartSeries& plant = form->LastChart().series[0];
  ASSERT_EQ(plant.y.size(), 3u);
  // LastChart() holds the values as in the file, so 0.004 and not the 4 that is plotted.
  EXPECT_DOUBLE_EQ(plant.y[0], 0.004);
  // ... and the two series of the run before stay behind them.
  EXPECT_EQ(form->OverlayCount(), 2);
  ASSERT_NE(ChartAction("Clear &Overlay"), nullptr);
  ChartAction("Clear &Overlay")->trigger();
  EXPECT_EQ(form->OverlayCount(), 0);
}

// The file name's ending picks the format. The size is in pixels for the PNG and appears as the
// view box of the SVG.
TEST_F(ChartView, ExportsTheChartAsPngSvgAndPdfAtTheChosenSize) {
  Select({"Plant"});
  form->UpdateChart();
  const std::string png = File("c.png"), svg = File("c.svg"), pdf = File("c.pdf");
  form->ExportChart(png, 640, 480);
  form->ExportChart(svg, 640, 480);
  form->ExportChart(pdf, 640, 480);
  const QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.size(), QSize(640, 480));
  const std::string svgText = ReadAllText(svg);
  EXPECT_NE(svgText.find("<svg"), std::string::npos);
  EXPECT_NE(svgText.find("viewBox=\"0 0 640 480\""), std::string::npos);
  EXPECT_EQ(ReadAllText(pdf).substr(0, 5), "%PDF-");

  // A name the export cannot write leaves an existing file as it was.
  std::ofstream(File("keep.txt")) << "kept";
  EXPECT_THROW(form->ExportChart(File("keep.txt"), 640, 480), std::runtime_error);
  // A width of 0 is refused before the file is touched: the PNG written above must still load at
  // 640 by 480.
  EXPECT_THROW(form->ExportChart(png, 0, 480), std::runtime_error);
  EXPECT_EQ(ReadAllText(File("keep.txt")), "kept");
  EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(640, 480));
}

TEST_F(ChartView, ExportsTheChosenSeriesAsCsvWithAPoint) {
  const QLocale before;
  // German writes decimals with a comma, which would split a number into two cells of the CSV. The
  // values must keep the point and come unscaled, 0.002 and not 2.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Select({"Soil", "Plant"});
  form->UpdateChart();
  const std::string csv = File("s.csv");
  form->ExportSeriesCsv(csv);
  // The default locale holds for the whole process, so it is put back before the check, and later
  // tests do not run with German numbers.
  QLocale::setDefault(before);
  EXPECT_EQ(ReadAllText(csv), "Time,Plant,Soil\n1,0.002,5\n2,0.005,6\n3,0.009,7\n");
}

TEST_F(ChartView, DailySeriesAreLinesMarkedOnlyWhereSparseOrAskedWithALegendOfEverySeries) {
  QCustomPlot* c = form->Chart();
  auto marked = [&](int i) { return c->graph(i)->scatterStyle().shape() != QCPScatterStyle::ssNone; };
  Select({"Plant"});
  form->UpdateChart();
  EXPECT_EQ(c->graph(0)->lineStyle(), QCPGraph::lsLine);
  EXPECT_TRUE(marked(0));  // three points
  std::vector<std::vector<double>> year;
  // Soil repeats every seven days, 6 to 11 and then 5, so it rises and falls. That makes it a fit
  // series to put on the x axis further down.
  for (int day = 1; day <= 365; ++day) year.push_back({double(day), 10, 0.001 * day, 5.0 + day % 7, 1});
  Load(WriteOutput(year, "year.out"));
  Select({"Plant", "Soil", "Growth"});
  form->UpdateChart();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c->graph(i)->lineStyle(), QCPGraph::lsLine) << i;
    EXPECT_FALSE(marked(i)) << i;
  }
  ASSERT_NE(ChartAction("Always Show &Markers"), nullptr);
  // The action alone must redraw the chart: UpdateChart() is not called before the markers are
  // looked for.
  ChartAction("Always Show &Markers")->trigger();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(marked(i)) << i;
  // Against a series not in order the points stand alone.
  form->XSeriesName() = "Soil";
  form->UpdateChart();
  EXPECT_EQ(c->graph(0)->lineStyle(), QCPGraph::lsNone);
  EXPECT_TRUE(marked(0));
  // The legend names every plotted series.
  ASSERT_EQ(c->legend->itemCount(), 3);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i)
    names.push_back(static_cast<QCPPlottableLegendItem*>(c->legend->item(i))->plottable()->name().toStdString());
  // The names come in alphabetical order, neither as they were selected nor as the file's columns
  // stand, where Growth is last.
  EXPECT_EQ(names, (std::vector<std::string>{"Growth", "Plant", "Soil"}));
  EXPECT_TRUE(c->legend->visible());
}

TEST_F(ChartView, ExportedSeriesReadBackAsTheFilesValues) {
  // The table rounds to six digits for the screen; the export does not.
  Load(WriteOutput({{1, 10, 0.0022313118253913, 123456.789012345, 1}, {2, 11, -1.0000004e-7, 6, 2}}, "long.out"));
  Select({"Plant", "Soil"});
  form->UpdateChart();
  const std::string csv = File("long.csv");
  form->ExportSeriesCsv(csv);
  std::vector<double> file;
  // The rows arrive in blocks, row after row, and are joined into one array. Value col of a row is
  // then at row * cols + col.
  ReadOutputRows(File("long.out"), form->Table().cols(), nullptr,
                 [&](double* v, size_t rows) { file.insert(file.end(), v, v + rows * form->Table().cols()); });
  std::istringstream in(ReadAllText(csv));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "Time,Plant,Soil");
  for (int row = 0; row < 2; ++row) {
    ASSERT_TRUE(std::getline(in, line));
    std::istringstream cells(line);
    std::string cell;
    for (int col : {0, 2, 3}) {
      ASSERT_TRUE(std::getline(cells, cell, ','));
      // Compared exactly, and with what the file reads back as rather than with the numbers typed
      // above. Six digits would turn 0.0022313118253913 into 0.00223131 and fail here.
      EXPECT_EQ(StrToFloat(cell), file[static_cast<size_t>(row * form->Table().cols() + col)]) << line;
    }
  }
}

TEST_F(ChartView, TheFilterHidesSeriesButKeepsTheirSelection) {
  Select({"Soil"});
  // Only Plant contains these letters, and only if upper and lower case are treated alike.
  form->SeriesFilter()->setText("PL");
  QListWidget* lb = form->SeriesList();
  for (int i = 0; i < lb->count(); ++i)
    EXPECT_EQ(lb->item(i)->isHidden(), lb->item(i)->text() != "Plant") << lb->item(i)->text().toStdString();
  // Selected on top of Soil, whose selection must outlast being hidden; were it dropped, the plot
  // would hold one series and not two.
  lb->findItems("Plant", Qt::MatchExactly)[0]->setSelected(true);
  form->UpdateChart();
  EXPECT_EQ(form->Plot().count(), 2);  // the hidden Soil is still plotted
  form->SeriesFilter()->clear();
  for (int i = 0; i < lb->count(); ++i) EXPECT_FALSE(lb->item(i)->isHidden());
}

TEST_F(ChartView, TableColumnsFitTheirTextAndCtrlCCopiesTheBlockWithNames) {
  Load(WriteOutput({{1, -0.000123456789, 1234.56789, -0.00612345, 1e-7}, {2, 1, 2, 3, 4}}));
  QTableView* grid = form->Grid();
  QAbstractItemModel* m = grid->model();
  for (int c = 0; c < m->columnCount(); ++c)
    for (int r = 0; r < m->rowCount(); ++r) {
      // Row 0 of the model holds the column names, so the widths are checked against those as well
      // as against the numbers.
      const QString t = m->index(r, c).data().toString();
      EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(t)) << t.toStdString();
    }

  // Rows 1 and 2 (the data rows) of columns 1 and 2.
  grid->selectionModel()->select(QItemSelection(m->index(1, 1), m->index(2, 2)), QItemSelectionModel::Select);
  // Emptied first, so that text left from an earlier copy cannot pass for this one. The names come
  // along although row 0 is not selected, and numbers are copied as displayed: 1234.56789 gives
  // 1234.57.
  QApplication::clipboard()->clear();
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "Temperature\tPlant\n-0.000123457\t1234.57\n1\t2\n");
}

using SeriesChooserWidth = DisplayFixture;

// The width is measured right after Prepare(), with no resize in between, so the cells must
// already be wide enough for the longest name.
TEST_F(SeriesChooserWidth, ShowsWholeNamesBeforeItIsResized) {
  Make({{"Average canopy temperature"}, {"Active leaf nitrogen", "Soil"}, {"Growth"}});
  TFmSeries* chooser = form->SeriesChooser();
  form->SetMark(AxisMark::Y);
  chooser->Prepare();
  QListWidget* lb = chooser->findChild<QListWidget*>();
  ASSERT_NE(lb, nullptr);
  for (int i = 0; i < lb->count(); ++i)
    EXPECT_GE(lb->gridSize().width(), lb->fontMetrics().horizontalAdvance(lb->item(i)->text()));
}

TEST_F(ChartView, ThePickerKeepsItsSizeForNamesAndFiltersBySymbolOrName) {
  TFmParamList* picker = form->Panel()->Picker();
  // Really shown here, unlike in most picker tests, because the lists get their sizes only when
  // the window is laid out; processEvents() lets that happen.
  picker->show();
  QApplication::processEvents();
  const int rowHeight = picker->SymbolList()->fontMetrics().height();
  picker->NamesRadio()->click();
  QApplication::processEvents();
  EXPECT_TRUE(picker->NameList()->isVisible());
  EXPECT_GE(picker->NameList()->height(), 5 * rowHeight);
  EXPECT_GE(picker->NameList()->width(), picker->SymbolList()->width());

  // The word is found in a parameter's name and not in its symbol, kd. Both lists keep the same
  // order, so the symbol is read at the row of the name left visible.
  picker->Filter()->setText("decay");
  std::vector<std::string> shown;
  for (int i = 0; i < picker->NameList()->count(); ++i)
    if (!picker->NameList()->item(i)->isHidden()) shown.push_back(picker->SymbolList()->item(i)->text().toStdString());
  EXPECT_EQ(shown, std::vector<std::string>{"kd"});
  picker->TargetSlot = 1;
  // No row is chosen by hand: the filter must have moved the selection to its match, or the
  // parameter selected before, now hidden, would be pinned.
  picker->SelectClick();
  EXPECT_EQ(form->Panel()->SlotCaption(1), "kd");
  picker->hide();
}

}  // namespace
}  // namespace nuv::testing
