// The axis scale dialog and the series chooser.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <qcustomplot.h>

#include "displayfixture.h"
#include "numfmt.h"
#include "scaledlg.h"
#include "seriesform.h"

namespace nuv::testing {
namespace {

// Ten and forty are the outer times and -3 to 300 the values of Growth and Plant, so both axes
// have an extent the tests can work out by hand. UpdateChart comes last because the dialog shows
// the ranges that the chart left in the axis states. In each test SetMark picks the axis before
// Prepare fills the dialog from it.
struct ScaleDialogTest : DisplayFixture {
  void SetUp() override {
    Make();
    Load(WriteOutput({{10, 1, 100, 5, -3}, {20, 2, 200, 6, 4}, {40, 3, 300, 7, 8}}));
    Select({"Plant", "Growth"});
    form->UpdateChart();
    dlg = form->ScaleDialog();
  }
  // Taken from the form and not deleted here; it is used no longer than the form, which TearDown
  // resets.
  TDlgScale* dlg = nullptr;
};

TEST_F(ScaleDialogTest, IndependentAxisShowsTheRangeInUse) {
  form->SetMark(AxisMark::X);
  dlg->Prepare();
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Independent Axis");
  EXPECT_TRUE(dlg->AutoBox()->isChecked());
  EXPECT_TRUE(dlg->LinearRadio()->isChecked());
  EXPECT_EQ(dlg->MinEdit()->text().toStdString(), "10");
  EXPECT_EQ(dlg->MaxEdit()->text().toStdString(), "40");
  EXPECT_EQ(dlg->IncrementEdit()->text().toStdString(), "0");
  // isVisibleTo asks whether the edit would show if the dialog did; isVisible would be false for
  // every child of a dialog that was never opened.
  EXPECT_FALSE(dlg->IncrementEdit()->isVisibleTo(dlg));
}

TEST_F(ScaleDialogTest, DependentAxisShowsTheScaledManualRange) {
  form->SetMark(AxisMark::Y);
  dlg->Prepare();
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Dependent Axis");
  EXPECT_FALSE(dlg->AutoBox()->isChecked());
  // Extent -3 .. 300 in hundreds: -0.03 .. 3 padded by a tenth of the range.
  EXPECT_EQ(dlg->MinEdit()->text().toStdString(), FloatToStr(-0.03 - 0.303));
  // The scaled range is 3 - (-0.03) = 3.03, a tenth of it 0.303, so the edits hold -0.333 and
  // 3.303.
  EXPECT_EQ(dlg->MaxEdit()->text().toStdString(), FloatToStr(3 + 0.303));
}

TEST_F(ScaleDialogTest, AxisTypeActsAtOnceEvenWhenCancelled) {
  form->SetMark(AxisMark::Y);
  dlg->Prepare();
  // click() goes through the button as a user would, so the handler acts before OK or Cancel is
  // reached.
  dlg->LogRadio()->click();
  EXPECT_TRUE(form->Axis(AxisMark::Y).log);
  EXPECT_EQ(form->Chart()->yAxis->scaleType(), QCPAxis::stLogarithmic);
  dlg->reject();
  EXPECT_TRUE(form->Axis(AxisMark::Y).log);
  // Opening again shows the logarithmic axis.
  dlg->Prepare();
  EXPECT_TRUE(dlg->LogRadio()->isChecked());
}

TEST_F(ScaleDialogTest, ManualAndAutomaticRanges) {
  form->SetMark(AxisMark::X);
  dlg->Prepare();
  dlg->MinEdit()->setText("0");
  // setText clears the modified mark of a QLineEdit, so it is set by hand to look like typing;
  // editingFinished is then emitted because no focus change takes place.
  dlg->MinEdit()->setModified(true);
  emit dlg->MinEdit()->editingFinished();
  EXPECT_FALSE(dlg->AutoBox()->isChecked());  // leaving a changed edit
  // No editingFinished follows this text: OkClick has to read the edit itself.
  dlg->MaxEdit()->setText("100");
  dlg->OkClick();
  const AxisState& x = form->Axis(AxisMark::X);
  EXPECT_FALSE(x.automatic);
  EXPECT_EQ(x.min, 0);
  EXPECT_EQ(x.max, 100);
  EXPECT_DOUBLE_EQ(form->Chart()->xAxis->range().upper, 100);

  // Automatic left axis: from min(0, smallest Y) to the largest Y shown.
  form->SetMark(AxisMark::Y);
  dlg->Prepare();
  dlg->AutoBox()->setChecked(true);
  dlg->OkClick();
  EXPECT_TRUE(form->Axis(AxisMark::Y).automatic);
  // The smallest scaled value is -3 / 100 = -0.03, below zero, so it becomes the lower end. The
  // margin of 0.303 that the manual range had is gone.
  EXPECT_DOUBLE_EQ(form->Chart()->yAxis->range().lower, -0.03);
  EXPECT_DOUBLE_EQ(form->Chart()->yAxis->range().upper, 3);
}

TEST_F(ScaleDialogTest, ATextThatIsNotANumberLeavesTheAxis) {
  form->SetMark(AxisMark::Y);
  dlg->Prepare();
  // A copy, not a reference, or the comparisons below would hold the axis against itself.
  const AxisState before = form->Axis(AxisMark::Y);
  dlg->AutoBox()->setChecked(false);
  dlg->MaxEdit()->setText("lots");
  dlg->OkClick();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, MsgType::Error);
  EXPECT_NE(dialogs.shown[0].text.find("lots"), std::string::npos);
  // The minimum's text was a valid number, yet it is not applied either: one bad edit leaves the
  // whole axis state as it was.
  EXPECT_EQ(form->Axis(AxisMark::Y).min, before.min);
  EXPECT_EQ(form->Axis(AxisMark::Y).max, before.max);
  EXPECT_EQ(form->Axis(AxisMark::Y).automatic, before.automatic);
}

// No series is selected and no chart drawn at the start, so each test sets up the selection it
// needs. The chooser works on the axis given to SetMark: for X it sets the one series of the axis,
// for Y it edits a copy of the form's list that OK writes back.
struct SeriesChooserTest : DisplayFixture {
  void SetUp() override {
    Make();
    Load(WriteOutput({{1, 1, 2, 3, 4}, {2, 2, 3, 4, 5}}));
    chooser = form->SeriesChooser();
  }
  TFmSeries* chooser = nullptr;
};

TEST_F(SeriesChooserTest, IndependentAxisChoosesOneSeries) {
  form->SetMark(AxisMark::X);
  chooser->Prepare();
  EXPECT_EQ(chooser->windowTitle().toStdString(), "Independent Axis - Choose one series.");
  EXPECT_FALSE(chooser->ClearButton()->isVisibleTo(chooser));
  EXPECT_FALSE(chooser->ClearButton()->isEnabled());
  EXPECT_EQ(Selected(chooser->List()), (std::vector<std::string>{"Time"}));
  chooser->List()->setCurrentRow(0);  // "Growth": single selection
  EXPECT_EQ(Selected(chooser->List()), (std::vector<std::string>{"Growth"}));
  chooser->OkClick();
  EXPECT_EQ(form->XSeriesName(), "Growth");
  Select({"Plant"});
  form->UpdateChart();
  EXPECT_EQ(form->Chart()->xAxis->label().toStdString(), "Growth (g m-2 d-1)");  // the axis names its units
  // Growth is now the key of the points: its values are 4 and 5, and the graph keeps its data
  // sorted by key, so the first key is 4.
  EXPECT_DOUBLE_EQ(form->Chart()->graph(0)->data()->at(0)->key, 4);
}

TEST_F(SeriesChooserTest, DependentAxisMirrorsTheSeriesList) {
  Select({"Plant", "Soil"});
  form->UpdateChart();
  form->SetMark(AxisMark::Y);
  chooser->Prepare();
  EXPECT_EQ(chooser->windowTitle().toStdString(), "Dependent Axis - Choose series.");
  EXPECT_TRUE(chooser->ClearButton()->isVisibleTo(chooser));
  EXPECT_EQ(Selected(chooser->List()), (std::vector<std::string>{"Plant", "Soil"}));

  // Cancel: the series list stays as it was.
  chooser->List()->item(0)->setSelected(true);
  chooser->reject();
  EXPECT_EQ(Selected(form->SeriesList()), (std::vector<std::string>{"Plant", "Soil"}));

  // OK: the series list takes the chooser's selection.
  chooser->Prepare();
  chooser->List()->item(0)->setSelected(true);   // Growth
  chooser->List()->item(1)->setSelected(false);  // Plant
  chooser->OkClick();
  EXPECT_EQ(Selected(form->SeriesList()), (std::vector<std::string>{"Growth", "Soil"}));

  // Clear Selection drops the names from the plot list.
  chooser->Prepare();
  ASSERT_EQ(form->Plot().count(), 2);  // Plant, Soil from the last update
  // The chooser has Growth and Soil selected, while the plot list still holds Plant and Soil
  // because no update followed OK. Clearing removes just the names that were selected, so Soil
  // goes and Plant stays.
  chooser->ClearButton()->click();
  EXPECT_TRUE(Selected(chooser->List()).empty());
  EXPECT_EQ(form->Plot().count(), 1);
  EXPECT_EQ(form->Plot()[0], "Plant");
}

}  // namespace
}  // namespace nuv::testing
