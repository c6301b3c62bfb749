// The display window: its grid, loading, the chart update through the series
// list, the reload rules, the two modes and printing.
#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPrinter>
#include <QTableView>
#include <qcustomplot.h>

#include "calibration.h"
#include "displayfixture.h"
#include "numfmt.h"

namespace nuv::testing {
namespace {

using DisplayTest = DisplayFixture;

// Cell takes the column first, then the row: row 0 holds the column number, row 1 the name, row 2
// the unit, and data starts at row 3. The columns run time, drivers, states, processes, while the
// series list is sorted by name, so a list row is not a column number.
TEST_F(DisplayTest, CreationWritesTheHeaderRowsAndFillsTheSortedSeriesList) {
  Make();
  EXPECT_EQ(form->Table().cols(), 5);
  const std::vector<std::pair<int, std::string>> names = {
      {0, "Time"}, {1, "Temperature"}, {2, "Plant"}, {3, "Soil"}, {4, "Growth"}};
  for (const auto& [c, n] : names) {
    EXPECT_EQ(form->Cell(c, 0), std::to_string(c));
    EXPECT_EQ(form->Cell(c, 1), n);
  }
  EXPECT_EQ(form->Cell(0, 2), "day");
  EXPECT_EQ(form->Cell(2, 2), "g m-2");
  EXPECT_EQ(form->XSeriesName(), "Time");
  // The mark starts set, so the first PrepareShow reads the file.
  EXPECT_TRUE(form->ReloadPending);
  EXPECT_FALSE(form->ChartAfterRun);
  QListWidget* lb = form->SeriesList();
  std::vector<std::string> items;
  for (int i = 0; i < lb->count(); ++i) items.push_back(lb->item(i)->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Growth", "Plant", "Soil", "Temperature", "Time"}));
}

TEST_F(DisplayTest, LoadingShowsTimeAt15DigitsAndValuesAt6) {
  Make();
  const std::string f = WriteOutput({{1, 12.345678, 1234.56789, 0.000123456789, -7},
                                     {1.5, 13, 1e-7, 2e20, 0}});
  // Cleared first so that the check after Load shows the loading itself setting the mark.
  form->ReloadPending = false;
  Load(f);
  EXPECT_TRUE(form->ReloadPending);
  EXPECT_EQ(form->windowTitle().toStdString(), "Model Output - File: " + f);
  // rows() counts data rows without the three header rows, so the last one here is at Cell row 4.
  ASSERT_EQ(form->Table().rows(), 2);
  EXPECT_EQ(form->Cell(0, 3), "1");
  EXPECT_EQ(form->Cell(1, 3), "12.3457");
  EXPECT_EQ(form->Cell(2, 3), "1234.57");
  EXPECT_EQ(form->Cell(3, 3), "0.000123457");
  EXPECT_EQ(form->Cell(4, 3), "-7");
  EXPECT_EQ(form->Cell(0, 4), "1.5");
  EXPECT_EQ(form->Cell(2, 4), FloatToStr(1e-7, 6));
  EXPECT_EQ(form->Cell(3, 4), "2E20");
  // The grid's model shows the same texts: units first, then the rows.
  QAbstractItemModel* m = form->Grid()->model();
  // One row of units and two of data. The number and name rows went into the horizontal header, so
  // model row 1 is table row 3.
  EXPECT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->index(0, 2).data().toString().toStdString(), "g m-2");
  EXPECT_EQ(m->index(1, 2).data().toString().toStdString(), "1234.57");
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString().toStdString(), "2\nPlant");
}

// Two kinds of failure are told apart by what stays in the table: a file that goes wrong part way
// keeps its good rows, a file that cannot be opened leaves none.
TEST_F(DisplayTest, AReadErrorKeepsTheRowsReadBeforeIt) {
  Make();
  const std::string f = WriteOutput({{1, 1, 2, 3, 4}, {2, 1, 2, 3, 4}, {3, 1, 2, 3, 4}});
  // Spoil a field of the third row.
  std::ifstream in(f);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The text ends with a newline; starting the search at size - 2 skips it and finds the one
  // before the last row.
  const size_t lastRow = text.rfind('\n', text.size() - 2);
  // Three characters replace three, so the row keeps its length and just the field's content is
  // wrong.
  text.replace(lastRow + 40, 3, "x.y");
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is loaded.
  std::ofstream(f) << text;
  form->DisplayFile = f;
  EXPECT_FALSE(form->LoadOutputFileShowingErrors());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
  EXPECT_EQ(form->Table().rows(), 2);
  EXPECT_EQ(form->Cell(0, 4), "2");

  dialogs.shown.clear();
  form->DisplayFile = File("missing.out");
  EXPECT_FALSE(form->LoadOutputFileShowingErrors());
  EXPECT_EQ(dialogs.shown.size(), 1u);
  // The two rows of the earlier load are gone too, so the table does not show old data under the
  // name of a missing file.
  EXPECT_EQ(form->Table().rows(), 0);
}

TEST_F(DisplayTest, ChartUpdateScalesTheLeftAxis) {
  Make();
  Load(WriteOutput({{1, 0, 1200, 0.002, 5}, {2, 0, 3400, 0.009, 5}}));
  Select({"Plant"});
  form->UpdateChart();
  EXPECT_TRUE(dialogs.shown.empty());
  QCustomPlot* c = form->Chart();
  // The axes name their units, the left one its decimal scale too.
  EXPECT_EQ(c->yAxis->label().toStdString(), "g m-2 (x 10^3)");
  EXPECT_EQ(c->xAxis->label().toStdString(), "Time (day)");
  // Scaled by a thousand, Plant runs from 1.2 to 3.4. A tenth of that range is 0.22, which gives
  // 1.2 - 0.22 = 0.98 and 3.4 + 0.22 = 3.62. The axis keeps these as a manual range, hence
  // automatic is false below.
  EXPECT_NEAR(c->yAxis->range().lower, 0.98, 1e-12);
  EXPECT_NEAR(c->yAxis->range().upper, 3.62, 1e-12);
  EXPECT_FALSE(form->Axis(AxisMark::Y).automatic);
  EXPECT_TRUE(form->Axis(AxisMark::X).automatic);
  ASSERT_TRUE(c->graph(0)->visible());
  // Graphs beyond the plotted series exist but are hidden, so visibility tells how many series are
  // drawn.
  EXPECT_FALSE(c->graph(1)->visible());
  EXPECT_EQ(c->graph(0)->name().toStdString(), "Plant");
  ASSERT_EQ(c->graph(0)->dataCount(), 2);
  EXPECT_DOUBLE_EQ(c->graph(0)->data()->at(0)->value, 1.2);
  EXPECT_DOUBLE_EQ(c->graph(0)->data()->at(1)->value, 3.4);

  Select({"Soil"});
  form->UpdateChart();
  EXPECT_EQ(c->yAxis->label().toStdString(), "g m-2 (x 10^-3)");
  // Soil's 0.002 and 0.009 become 2 and 9 at this scale. The axis runs from 0 to the largest
  // value, without the margin Plant had.
  EXPECT_NEAR(c->yAxis->range().lower, 0, 1e-12);
  EXPECT_NEAR(c->yAxis->range().upper, 9, 1e-12);

  // Cumulative change: every series starts at 0, automatic left axis.
  Select({"Plant", "Soil"});
  form->SetPlotAs(kCumulative);
  form->UpdateChart();
  EXPECT_EQ(c->yAxis->label().toStdString(), "y-y0 (g m-2)");
  EXPECT_TRUE(form->Axis(AxisMark::Y).automatic);
  EXPECT_DOUBLE_EQ(c->graph(0)->data()->at(0)->value, 0);
  EXPECT_DOUBLE_EQ(c->graph(1)->data()->at(0)->value, 0);
  EXPECT_DOUBLE_EQ(c->yAxis->range().lower, 0);
  // Plant changes by 3400 - 1200 = 2200 and Soil by 0.007. The values are not scaled in this mode,
  // which is why the label carries no power of ten.
  EXPECT_DOUBLE_EQ(c->yAxis->range().upper, 2200);
}

// Eleven states and the driver make twelve selected series, two over the limit of ten, and the
// message comes once for each one over. With s01 first and s10 last in the plot list, s11 and
// Temperature are the ones left out.
TEST_F(DisplayTest, TwelveSelectedSeriesWarnTwiceAndPlotTheFirstTen) {
  Layout l;
  l.states = {"s01", "s02", "s03", "s04", "s05", "s06", "s07", "s08", "s09", "s10", "s11"};
  Make(l);
  // The header gives the table its columns before any file is loaded: time, one driver, eleven
  // states and one process make 14, which is the row length WriteOutput needs.
  std::vector<double> row(static_cast<size_t>(form->Table().cols()), 1.0);
  Load(WriteOutput({row}));
  Select({"Temperature", "s01", "s02", "s03", "s04", "s05", "s06", "s07", "s08", "s09", "s10", "s11"});
  form->UpdateChart();
  EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Cannot display series. Maximum is 10 series.",
                                                       "Cannot display series. Maximum is 10 series."}));
  EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
  ASSERT_EQ(form->Plot().count(), 10);
  EXPECT_EQ(form->Plot()[0], "s01");
  EXPECT_EQ(form->Plot()[9], "s10");
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(form->Chart()->graph(i)->visible());
}

TEST_F(DisplayTest, AnInvalidSeriesIsReportedOnce) {
  Make();
  Load(WriteOutput({{1, 0, 1, 2, 3}, {2, 1, 1, 2, 3}}));
  Select({"Temperature"});
  form->SetPlotAs(kRelative);  // first value 0
  form->UpdateChart();
  // The ASSERT also keeps the lines below from indexing an empty list.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Cannot update chart. Invalid series.");
  EXPECT_EQ(dialogs.shown[0].type, MsgType::Information);
  EXPECT_EQ(dialogs.shown[0].buttons, MsgButtons::Ok);
}

TEST_F(DisplayTest, ClearSelectionRemovesTheClearedNamesFromThePlotList) {
  Make();
  Load(WriteOutput({{1, 1, 2, 3, 4}}));
  Select({"Plant", "Soil", "Growth"});
  form->UpdateChart();
  ASSERT_EQ(form->Plot().count(), 3);
  form->ClearSelection();
  // All plotted names were selected, so nothing is left. A name that is plotted but no longer
  // selected would stay, as the series chooser's test shows.
  EXPECT_EQ(form->Plot().count(), 0);
  EXPECT_TRUE(Selected(form->SeriesList()).empty());
}

// ReloadPending decides whether PrepareShow reads DisplayFile again. The first file has one row
// and the second two, so the row count tells which of them is in the table.
TEST_F(DisplayTest, ReloadRules) {
  Make();
  const std::string first = WriteOutput({{1, 1, 2, 3, 4}}, "a.out");
  const std::string second = WriteOutput({{1, 1, 2, 3, 4}, {2, 1, 2, 3, 4}}, "b.out");
  form->DisplayFile = first;
  form->TableMode = true;
  form->PrepareShow();
  EXPECT_EQ(form->Table().rows(), 1);
  // Closed with its own command: the table stays at the next showing.
  form->CloseDisplay();
  EXPECT_FALSE(form->ReloadPending);
  form->DisplayFile = second;
  form->PrepareShow();
  // DisplayFile already names the second file, but without the mark the name alone does not cause
  // a reload.
  EXPECT_EQ(form->Table().rows(), 1);
  // A run sets the mark; its end names the file.
  form->RunStarting(false);
  // The window is locked from RunStarting until RunEnded, so the user cannot work on it while a
  // run is going.
  EXPECT_FALSE(form->isEnabled());
  EXPECT_TRUE(form->ReloadPending);
  EXPECT_FALSE(form->ChartAfterRun);
  form->RunEnded(second);
  EXPECT_TRUE(form->isEnabled());
  EXPECT_FALSE(form->ChartAfterRunDue());
  form->PrepareShow();
  EXPECT_EQ(form->Table().rows(), 2);
  // With "&AutoChart" the chart opens by itself after the run, unless aborted.
  form->RunStarting(true);
  form->RunEnded(second);
  EXPECT_TRUE(form->ChartAfterRunDue());
  // Clearing the flag by hand plays the aborted run: the chart is then not due although RunEnded
  // was called.
  form->ChartAfterRun = false;
  EXPECT_FALSE(form->ChartAfterRunDue());
}

TEST_F(DisplayTest, NewFileAndTheCloseCommands) {
  Make();
  const std::string other = WriteOutput({{1, 1, 2, 3, 4}, {2, 1, 2, 3, 4}}, "other.out");
  form->DisplayFile = WriteOutput({{1, 1, 2, 3, 4}});
  form->PrepareShow();
  Select({"Plant"});
  // Takes the place of the file dialog. It has to do both steps, naming the file and setting the
  // mark, for NewFile to read the new file.
  form->chooseFile = [&] {
    form->DisplayFile = other;
    form->ReloadPending = true;
  };
  form->NewFile();
  EXPECT_EQ(form->Table().rows(), 2);
  // The test never calls UpdateChart, so two points on the graph mean that NewFile drew the series
  // selected before it.
  EXPECT_EQ(form->Chart()->graph(0)->dataCount(), 2);  // charted at once

  // The cancel key is "Close &Display": the table is kept for the next showing.
  form->show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers the key at once and without needing the focus, so the result can be checked
  // on the next line.
  QApplication::sendEvent(form.get(), &esc);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->ReloadPending);
  // Closed any other way, it reloads at its next showing.
  form->ReloadPending = true;
  form->show();
  // close() does not go through the window's own close command, so the mark set above is left
  // alone.
  form->close();
  EXPECT_TRUE(form->ReloadPending);
}

// The selection made for the first chart must survive the reloads. A longer run shows that new
// points arrive, a shorter one that no old points are left behind.
TEST_F(DisplayTest, ShowingAfterARunDrawsTheChartOfTheNewFile) {
  // A chart of three days, then the file of a longer and of a shorter run.
  Make();
  form->DisplayFile = WriteOutput({{1, 0, 1, 5, 0}, {2, 0, 2, 5, 0}, {3, 0, 3, 5, 0}});
  form->PrepareShow();
  Select({"Plant"});
  form->UpdateChart();
  const std::vector<std::vector<double>> runs[] = {
      {{1, 0, 1, 5, 0}, {2, 0, 2, 5, 0}, {3, 0, 3, 5, 0}, {4, 0, 4, 5, 0}, {5, 0, 5, 5, 0}},
      {{1, 0, 7, 5, 0}, {2, 0, 8, 5, 0}},
  };
  for (const auto& rows : runs) {
    // The default name makes this overwrite the file that DisplayFile already names.
    WriteOutput(rows);
    // The order matters: RunStarting sets the reload mark, RunEnded names the file and unlocks the
    // window, and PrepareShow then reads the file and redraws the chart.
    form->RunStarting(false);
    form->RunEnded(form->DisplayFile);
    form->PrepareShow();
    const ChartSeries& plant = form->LastChart().series[0];
    // Stops here on a wrong size, as back() on an empty series would be undefined.
    ASSERT_EQ(plant.x.size(), rows.size());
    EXPECT_EQ(plant.x.back(), rows.back()[0]);
    EXPECT_EQ(form->Chart()->graph(0)->dataCount(), static_cast<int>(rows.size()));
    // The X axis follows the last time of the new file: 5 after the first run, then 2.
    EXPECT_DOUBLE_EQ(form->Chart()->xAxis->range().upper, rows.back()[0]);
  }
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DisplayTest, TableAndChartModes) {
  Make();
  form->DisplayFile = WriteOutput({{1, 1, 2, 3, 4}});
  // The menu is found by its text, with the ampersand that marks its shortcut key; a changed
  // caption makes the ASSERT below fail.
  QAction* chartMenu = nullptr;
  for (QAction* a : form->findChild<QMenuBar*>()->actions())
    if (a->text() == "&Chart") chartMenu = a;
  ASSERT_NE(chartMenu, nullptr);

  // TableMode is read by PrepareShow, so it has to be set before each showing. The same form goes
  // through both modes, which also shows that the second one undoes what the first one hid.
  form->TableMode = true;
  form->PrepareShow();
  EXPECT_TRUE(form->Grid()->isVisibleTo(form.get()));
  EXPECT_FALSE(form->Chart()->isVisibleTo(form.get()));
  EXPECT_FALSE(form->SeriesList()->isVisibleTo(form.get()));
  EXPECT_FALSE(form->SeriesFilter()->isVisibleTo(form.get()));  // it filters the list only
  EXPECT_FALSE(chartMenu->isVisible());

  form->TableMode = false;
  form->PrepareShow();
  EXPECT_FALSE(form->Grid()->isVisibleTo(form.get()));
  EXPECT_TRUE(form->Chart()->isVisibleTo(form.get()));
  EXPECT_TRUE(form->SeriesList()->isVisibleTo(form.get()));
  EXPECT_TRUE(form->SeriesFilter()->isVisibleTo(form.get()));
  EXPECT_TRUE(form->Panel()->isVisibleTo(form.get()));
  EXPECT_TRUE(chartMenu->isVisible());
  // 1200 pixels less the right-hand panel: five list columns.
  EXPECT_EQ(form->SeriesListColumns(), ListColumnsFor(form->width() - 260));
}

TEST_F(DisplayTest, PrintAsksOnceThroughThePrintDialogAndPrints) {
  Make();
  Load(WriteOutput({{1, 1, 2, 3, 4}, {2, 2, 3, 4, 5}}));
  Select({"Plant", "Soil"});
  form->UpdateChart();
  const std::string pdf = File("chart.pdf");
  int setups = 0;
  // Stands in for the print dialog and returns true as if it had been accepted. Output goes to a
  // PDF file, so no printer is needed, and the counter shows how often the question was asked.
  form->setupPrinter = [&](QPrinter& p) {
    ++setups;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  };
  form->PrintChart();
  // The print dialog is the only question: no message box before it.
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(setups, 1);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // A size check tells a drawn page from an empty file, but says nothing about the layout.
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

}  // namespace
}  // namespace nuv::testing
