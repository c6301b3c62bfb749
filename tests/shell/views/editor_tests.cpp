// The state grid, the parameter editor on its coloured tabs, the driver
// editor and the reload dialog.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QMessageBox>
#include <fstream>
#include <sstream>

#include "data.h"
#include "guitest.h"
#include "note.h"
#include "numfmt.h"
#include "paramfile.h"
#include "params.h"
#include "presets.h"
#include "pagecontrol.h"
#include "reloaddlg.h"
#include "trouble.h"

namespace nuv::testing {
namespace {

// ---------------------------------------------------------------------------
// State grid.

class StateGridTest : public SessionTest {
 protected:
  // The grid works on the fixture's own session and dialogs, so each test reads the outcome of an
  // edit from session.md and any message from dialogs.
  StateGridTest() : grid(session, dialogs) {}
  // Rows count from 0 but session.md.stat counts from 1, so row r is stat[r + 1]. Columns 0 and 1
  // hold the hold-constant and reset boxes, and column 4 the value.
  QTableWidgetItem* Cell(int row, int col) { return grid.grid->item(row, col); }
  TFmStates grid;
};

TEST_F(StateGridTest, CancelPutsBackMarksThatCheckBoxClicksChanged) {
  // ShowStates returns only when the window closes, so the user's actions are registered before
  // the call and must end by closing the window.
  WhenModal([this](QWidget*) {
    EXPECT_EQ(grid.windowTitle(), "State Variables");
    EXPECT_EQ(grid.grid->horizontalHeaderItem(0)->text(), "HoldConstant?");
    Cell(0, 0)->setCheckState(Qt::Checked);  // takes effect at once
    Cell(1, 1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(session.md.stat[1].holdconstant);
    EXPECT_TRUE(session.md.stat[2].reset);
    // Unlike the two boxes, a typed value waits for OK: stat[1] must still be 100 after Cancel.
    Cell(0, 4)->setText("42");
    grid.BtnCancelClick();
  });
  EXPECT_EQ(grid.ShowStates(), QDialog::Rejected);
  EXPECT_FALSE(session.md.stat[1].holdconstant);
  EXPECT_FALSE(session.md.stat[2].reset);
  EXPECT_EQ(session.md.stat[1].value, 100);
  EXPECT_FALSE(session.ParamsChanged);
}

TEST_F(StateGridTest, OkStoresValuesAndMarks) {
  // Set beforehand so that the last check proves OK withdraws the output made with the old values.
  session.OutputAvailable = true;
  WhenModal([this](QWidget*) {
    Cell(2, 4)->setText("7.5");
    Cell(2, 0)->setCheckState(Qt::Checked);
    grid.BtnOKClick();
  });
  EXPECT_EQ(grid.ShowStates(), QDialog::Accepted);
  EXPECT_EQ(session.md.stat[3].value, 7.5);
  EXPECT_TRUE(session.md.stat[3].holdconstant);
  EXPECT_TRUE(session.ParamsChanged);
  EXPECT_FALSE(session.OutputAvailable);
}

// Rows are stored from the top until one fails: "1" reaches stat[1], "x" raises the message, and
// stat[2] and stat[3] keep 5000 and 0 because the "3" below is not reached.
TEST_F(StateGridTest, ABadValueStopsAtItsRow) {
  WhenModal([this](QWidget*) {
    Cell(0, 4)->setText("1");
    Cell(1, 4)->setText("x");
    Cell(2, 4)->setText("3");
    grid.BtnOKClick();
  });
  grid.ShowStates();
  EXPECT_EQ(session.md.stat[1].value, 1);
  EXPECT_EQ(session.md.stat[2].value, 5000);
  EXPECT_EQ(session.md.stat[3].value, 0);
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"'x' is not a valid floating point value"});
  EXPECT_FALSE(session.ParamsChanged);
}

TEST_F(StateGridTest, EnterMovesToTheNextValueAndKeepsTheWindowOpen) {
  WhenModal([this](QWidget*) {
    // Widgets get keyboard focus only in the active window, so the window is activated before
    // setFocus.
    QApplication::setActiveWindow(&grid);
    grid.grid->setFocus();
    grid.grid->setCurrentCell(0, 4);
    QTest::keyClick(grid.grid, Qt::Key_Return);
    // Return in a dialog can press its default button. Here it has to stay with the grid, moving
    // from row 0 to row 1 with the window still open.
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(grid.grid->currentRow(), 1);
    grid.BtnCancelClick();
  });
  EXPECT_EQ(grid.ShowStates(), QDialog::Rejected);
}

TEST_F(StateGridTest, ProcessModeListsEveryProcessReadOnly) {
  // Process rows are shifted by one as well: proc[5] is looked for in row 4 below.
  session.md.proc[5].value = 2.5;
  // This mode is not modal: the call returns with the window open, so the checks follow directly
  // without WhenModal.
  grid.ShowProcess();
  EXPECT_EQ(grid.windowTitle(), "Process Variables");
  EXPECT_TRUE(grid.processMode());
  EXPECT_FALSE(grid.BtnOK->isVisible());
  EXPECT_EQ(grid.BtnCancel->text(), "&Close");
  ASSERT_EQ(grid.grid->rowCount(), 7);
  // The derived processes come first.
  EXPECT_EQ(Cell(0, 2)->text().toStdString(), session.md.proc[1].symbol);
  EXPECT_EQ(Cell(3, 3)->text(), "Growth");
  EXPECT_EQ(Cell(4, 4)->text(), "2.5");
  for (int c = 2; c <= 5; ++c) EXPECT_FALSE(Cell(0, c)->flags() & Qt::ItemIsSelectable);
  EXPECT_TRUE(grid.grid->isColumnHidden(0));
  grid.BtnCancelClick();
  EXPECT_FALSE(grid.isVisible());
}

TEST_F(StateGridTest, ACheckBoxToggledByAClickInTheMiddleOfItsCell) {
  WhenModal([this](QWidget*) {
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the table around it.
    const QRect r = grid.grid->visualItemRect(Cell(1, 0));
    QTest::mouseClick(grid.grid->viewport(), Qt::LeftButton, {}, r.center());
    // The centre of the cell lies away from the box's own indicator, yet the click must toggle it
    // and reach the session before OK.
    EXPECT_EQ(Cell(1, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(session.md.stat[2].holdconstant);
    grid.BtnOKClick();
  });
  grid.ShowStates();
  EXPECT_TRUE(session.md.stat[2].holdconstant);
}

class SpeciesStateGridTest : public SessionTest {
 protected:
  // The simple shell words the first heading without the question mark that the grid has in
  // StateGridTest.
  SpeciesStateGridTest() : SessionTest(SimpleShell()), grid(session, dialogs) {}
  TFmStates grid;
};

TEST_F(SpeciesStateGridTest, TheHoldConstantHeaderIsNotClipped) {
  WhenModal([this](QWidget*) {
    const QString h = grid.grid->horizontalHeaderItem(0)->text();
    EXPECT_EQ(h, "HoldConstant");
    QFont bold = grid.grid->horizontalHeader()->font();
    // The heading is measured in the header's own font. The comparison is strict because a column
    // exactly as wide as its text would leave no room for margins.
    EXPECT_GT(grid.grid->columnWidth(0), QFontMetrics(bold).horizontalAdvance(h));
    grid.BtnCancelClick();
  });
  grid.ShowStates();
}

// ---------------------------------------------------------------------------
// Parameter editor.

class ParamEditorTest : public SessionTest {
 protected:
  // The editor is given the state grid as the window in which it lists all processes. The grid is
  // declared first, so it is built before the editor and outlives it.
  ParamEditorTest() : grid(session, dialogs), ed(session, dialogs, &grid) {}
  // Parameter numbers run on across the tabs: tab 0 rows 0 and 1 are par[1] and par[2], and tab 1
  // row 0 is par[3]. Column 2 holds the value.
  QTableWidgetItem* Value(int tab, int row) { return ed.sheets[tab]->grid->item(row, 2); }
  void WriteDrivers() {
    session.drvFileName = Path("d.drr");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // editor reads it. It holds two heading lines and one row, for day 1.
    std::ofstream(session.drvFileName) << "Time, Temperature, Carbon input, \n"
                                          "day, C, g C m-2 d-1, \n"
                                          "1, 20, 1\n";
  }
  TFmStates grid;
  TFmParameter ed;
};

TEST_F(ParamEditorTest, OneColouredTabPerProcessWithParameters) {
  ASSERT_EQ(ed.sheets.size(), 3u);  // "Day of year" has no parameters
  EXPECT_EQ(ed.sheets[0]->Caption(), "Growth");
  // The object names count the tabs from 1, so sheets[0] is Ts1 and sheets[2] is Ts3.
  EXPECT_EQ(ed.sheets[0]->objectName(), "Ts1");
  EXPECT_EQ(ed.sheets[2]->objectName(), "Ts3");
  EXPECT_EQ(ed.sheets[0]->TabColor(), QColor(0, 128, 128));  // class 1: teal
  EXPECT_EQ(ed.sheets[1]->TabColor(), QColor(128, 0, 0));    // class 2: maroon
  EXPECT_EQ(ed.sheets[2]->TabColor(), QColor(0, 0, 128));    // class 3: navy
  EXPECT_EQ(ed.sheets[2]->TabFontColor(), QColor(Qt::white));
  EXPECT_EQ(ed.sheets[2]->grid->item(1, 0)->text(), "q10");
  EXPECT_EQ(Value(2, 1)->text(), "2");
}

TEST_F(ParamEditorTest, WithoutDriverFileWarnsAtOpeningAndAtEveryUpdate) {
  WhenModal([this](QWidget*) {
    Value(0, 0)->setText("0.07");
    ed.BtnUpdateClick();  // confirmed by the scripted OK
    ed.BtnCancelClick();
  });
  ed.Execute();
  // The order matters: the missing file is reported at opening, the confirmation comes before the
  // values are stored, and the missing file is reported again after the update.
  EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{kNoDriverFile, kParamsWillBeLost,
                                                       kNoDriverFile}));
  EXPECT_EQ(dialogs.messages[1].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(session.md.par[1].value, 0.07);  // kept after "&Close"
  EXPECT_TRUE(session.ParamsChanged);
}

TEST_F(ParamEditorTest, CancelDropsTypingAndACancelledConfirmationChangesNothing) {
  WriteDrivers();
  WhenModal([this](QWidget*) {
    EXPECT_EQ(ed.windowTitle(), "Parameters - File: ");
    Value(1, 0)->setText("0.5");
    // Scripted for the confirmation that BtnUpdateClick asks. With it refused, the typed 0.5 is
    // not stored and the button keeps its "&Cancel" caption.
    dialogs.answers = {Answer::Cancel};
    ed.BtnUpdateClick();
    EXPECT_EQ(ed.BtnCancel->text(), "&Cancel");
    ed.BtnCancelClick();
  });
  ed.Execute();
  EXPECT_EQ(session.md.par[3].value, 0.01);
  EXPECT_FALSE(session.ParamsChanged);
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kParamsWillBeLost});
}

TEST_F(ParamEditorTest, UpdateRecomputesProcessesAtThePresentTime) {
  WriteDrivers();
  // Time 1 matches the only driver row, whose carbon input of 1 is the last term of the growth sum
  // below.
  session.times.PresentTime = 1;
  WhenModal([this](QWidget*) {
    // Growth = r P (1 - P/K) + input = 0.05 * 100 * 0.9 + 1
    EXPECT_EQ(ed.sheets[0]->label2->text(), "5.5");
    // Doubling r from 0.05 to 0.1 gives 0.1 * 100 * 0.9 + 1 = 10, the value expected on the tab
    // and in the list.
    Value(0, 0)->setText("0.1");
    // Showing the list first applies what was typed, which is why the caption turns to "&Close"
    // without a separate update.
    ed.BtnShowAllClick();
    EXPECT_EQ(ed.BtnCancel->text(), "&Close");
    EXPECT_EQ(ed.sheets[0]->label2->text(), "10");
    EXPECT_TRUE(grid.isVisible());
    // Row 3 is Growth in the process list and column 4 its value, so the list must show the same
    // recomputed number as the tab.
    EXPECT_EQ(grid.grid->item(3, 4)->text(), "10");
    ed.BtnOKClick();
  });
  EXPECT_EQ(ed.Execute(), QDialog::Accepted);
  // Closing the editor has to take the process list with it.
  EXPECT_FALSE(grid.isVisible());
  EXPECT_EQ(session.md.par[1].value, 0.1);
}

TEST_F(ParamEditorTest, OkKeepsTheValueStillBeingTyped) {
  WriteDrivers();
  WhenModal([this](QWidget*) {
    QApplication::setActiveWindow(&ed);
    QTableWidget* g = ed.sheets[0]->grid;
    g->setFocus();
    g->setCurrentCell(1, 2);
    // The cell stays in editing, so its item still holds the old text when OK is clicked. OK must
    // commit the open editor before it reads the cells.
    g->editItem(g->item(1, 2));
    QWidget* editor = QApplication::focusWidget();
    // If focus had stayed on the grid, the keys below would not go to a cell editor. A failed
    // ASSERT here leaves only the lambda, not the test.
    ASSERT_NE(editor, g);
    // Selects the old text so that 750 replaces it instead of being added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "750");
    ed.BtnOKClick();
  });
  EXPECT_EQ(ed.Execute(), QDialog::Accepted);
  EXPECT_EQ(session.md.par[2].value, 750);
}

TEST_F(ParamEditorTest, AltLetterNeverEditsAValueCell) {
  // In the parameter editor's grid and in the state grid, both with a cell
  // selected and with a cell being typed into.
  WriteDrivers();
  // Runs the same key presses on either grid. The cell's text is noted first and compared after
  // each commit, so a letter that slipped in would show.
  auto check = [](QTableWidget* g, int row, int col) {
    QApplication::setActiveWindow(g->window());
    g->setFocus();
    const QString before = g->item(row, col)->text();
    // Moving to a cell may open its editor: a typed key goes there.
    g->setCurrentCell(row, col);
    // Selecting the cell may already have opened its editor; it is opened here only if focus is
    // still on the grid.
    if (QApplication::focusWidget() == g) g->editItem(g->item(row, col));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, g);
    QTest::keyClick(editor, Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(editor, Qt::Key_M, Qt::ControlModifier);
    g->setFocus();  // commits the editor
    EXPECT_EQ(g->item(row, col)->text(), before);
    // The grid itself, no cell being typed into, opens no editor for it.
    ASSERT_EQ(QApplication::focusWidget(), g);
    // The same for a grid without an open editor: focus must stay on the grid, since an editor
    // opened by the key would take it.
    QTest::keyClick(g, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), g);
    g->setFocus();
    EXPECT_EQ(g->item(row, col)->text(), before);
  };
  WhenModal([&](QWidget*) {
    check(ed.sheets[0]->grid, 1, 2);
    ed.BtnOKClick();
  });
  EXPECT_EQ(ed.Execute(), QDialog::Accepted);
  WhenModal([&](QWidget*) {
    check(grid.grid, 0, 4);
    grid.BtnOKClick();
  });
  EXPECT_EQ(grid.ShowStates(), QDialog::Accepted);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ParamEditorTest, ShowAllProcessesOpensAListThatCanBeScrolledWhileTheEditorIsModal) {
  WriteDrivers();
  // The values are recorded in the callback and checked after Execute. If the callback stops
  // early, both stay -1, so "after > before" fails instead of passing unnoticed.
  int before = -1, after = -1;
  bool inFront = false;
  WhenModal([&](QWidget*) {
    ed.BtnShowAllClick();
    ASSERT_TRUE(grid.isVisible());
    // The list belongs to the editor, so it stays in front of it.
    inFront = grid.parentWidget() == &ed && grid.isWindow();
    // Made too low for its seven rows, so that the scroll bar has a range to move through. The
    // events processed next let the layout settle before the maximum is read.
    grid.resize(420, 140);
    QApplication::processEvents();
    QScrollBar* sb = grid.grid->verticalScrollBar();
    ASSERT_GT(sb->maximum(), 0);
    before = sb->value();
    // A click on the scroll bar's lower end, delivered as the window system
    // delivers it: windows blocked by a modal one never receive it.
    const QPoint at = sb->mapTo(&grid, QPoint(sb->width() / 2, sb->height() - sb->width() / 2));
    // The point lies half a bar's width above the lower end: a bar 16 wide and 100 high is clicked
    // at (8, 92), mapped into the grid window because that window receives the event.
    QTest::mouseClick(grid.windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    after = sb->value();
    ed.BtnOKClick();
  });
  EXPECT_EQ(ed.Execute(), QDialog::Accepted);
  EXPECT_TRUE(inFront);
  EXPECT_GT(after, before);
  EXPECT_FALSE(grid.isVisible());
  EXPECT_EQ(grid.parentWidget(), nullptr);  // back where it was created
}

TEST_F(ParamEditorTest, JustCreatedFilesSkipTheCalculation) {
  WriteDrivers();
  session.NewDriverFile = true;
  // Cleared after the set-up, so that only calculations made by Execute are counted.
  model->calls = 0;
  CloseModal();
  ed.Execute();
  EXPECT_EQ(model->calls, 0);
  EXPECT_TRUE(dialogs.messages.empty());
}

// ---------------------------------------------------------------------------
// Driver editor.

class DriverEditorTest : public SessionTest {
 protected:
  // The shell variant is a parameter so that a derived fixture can run the same editor under
  // another shell.
  explicit DriverEditorTest(ShellVariant v = FullShell()) : SessionTest(v), note(session, dialogs) {}
  TFmNote note;
};

TEST_F(DriverEditorTest, ListsTheFileInItsOwnLayout) {
  session.drvFileName = Path("d.drr");
  std::ofstream(session.drvFileName) << "Time, a, b, \nday, x, y, \n1, 1.50, 2\n2, 3, 4e1\n";
  // The file is parsed and written anew, not copied: the headings a, b and x, y give way to the
  // model's names and units, 1.50 becomes 1.5 and 4e1 becomes 40.
  note.FillMemo();
  EXPECT_EQ(note.windowTitle().toStdString(), "Driver Variables - " + session.drvFileName);
  EXPECT_EQ(note.memo->toPlainText().toStdString(),
            "Time, Temperature, Carbon input, \n"
            "day, C, g C m-2 d-1, \n"
            "1, 1.5, 2\n"
            "2, 3, 40");
  session.drvFileName.clear();
  note.FillMemo();
  EXPECT_EQ(note.windowTitle(), "Driver Variables - No driver file selected");
  // One line break means two lines: without a file only the headings are left.
  EXPECT_EQ(note.memo->toPlainText().count('\n'), 1);
}

TEST_F(DriverEditorTest, CloseAsksOnlyAfterChangesSavesOnYesAndGoesBackOnCancel) {
  session.drvFileName = Path("d.drr");
  // Set so that the check after saving can show that the flag is cleared.
  session.NewDriverFile = true;
  std::ofstream(session.drvFileName) << "Time, a, b, \nday, x, y, \n1, 1, 2\n";
  // The editor is opened twice without a change, closed once from outside and once by its own
  // button. Neither may raise a question.
  CloseModal();
  note.Execute();
  WhenModal([this](QWidget*) { note.BtnCloseClick(); });
  EXPECT_EQ(note.Execute(), QDialog::Accepted);
  EXPECT_TRUE(dialogs.messages.empty());

  const std::string saved = Path("new.drr");
  dialogs.answers = {Answer::Yes};
  dialogs.fileAnswers = {saved};
  WhenModal([this](QWidget*) {
    // The added row makes the text differ from what was loaded, and that is what makes Close ask.
    note.memo->appendPlainText("2, 5, 6");
    note.BtnCloseClick();
  });
  EXPECT_EQ(note.Execute(), QDialog::Accepted);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kDriversAboutToBeLost);
  EXPECT_EQ(dialogs.messages[0].type, MsgType::Warning);
  EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNoCancel);
  ASSERT_EQ(dialogs.files.size(), 1u);
  EXPECT_EQ(dialogs.files[0].setup.title, "Save Driver File as");
  // The save dialog starts from the present file, while the answer names another one, which then
  // becomes the session's driver file.
  EXPECT_EQ(dialogs.files[0].startName, Path("d.drr"));
  EXPECT_EQ(session.drvFileName, saved);
  EXPECT_FALSE(session.NewDriverFile);
  // The memo's text has no line break at its end, but the saved file ends its last row with one.
  EXPECT_EQ(ReadAll(saved),
            "Time, Temperature, Carbon input, \nday, C, g C m-2 d-1, \n1, 1, 2\n2, 5, 6\n");

  // Cancel leaves the editor open with the typed text; nothing is saved.
  dialogs.clear();
  dialogs.answers = {Answer::Cancel};
  bool stillOpen = false;
  QString text;
  WhenModal([&](QWidget*) {
    note.memo->appendPlainText("3, 7, 8");
    note.BtnCloseClick();
    // Noted inside the callback, because the window is closed by the time Execute returns.
    stillOpen = note.isVisible();
    text = note.memo->toPlainText();
    // The cancelled Close leaves the modal window running, so it is ended directly; otherwise
    // Execute would not return.
    note.done(QDialog::Rejected);
  });
  note.Execute();
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(text.endsWith("3, 7, 8"));
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.files.empty());
}

class Nuv2005dDriverEditorTest : public DriverEditorTest {
 protected:
  Nuv2005dDriverEditorTest() : DriverEditorTest(CompactShell()) {}
};

TEST_F(Nuv2005dDriverEditorTest, WritesFixedWidthColumnsWithoutCommas) {
  note.FillMemo();
  const QStringList lines = note.memo->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2);
  // Each heading goes through PadRight with a width of 26 and the results are joined with nothing
  // between them, so a comma would fail the comparison.
  EXPECT_EQ(lines[0].toStdString(), PadRight("Time", 26, true) + PadRight("Temperature", 26, true) +
                                        PadRight("Carbon input", 26, true));
}

// ---------------------------------------------------------------------------
// Reload dialog.

class ReloadTest : public SessionTest {
 protected:
  // The order matters: the file is written while the model still has its defaults, and only then
  // are the values in memory changed to 9. A reloaded value (0.05 or 100) can thus be told from
  // one left alone.
  ReloadTest() : dlg(session, dialogs) {
    session.parFileName = Path("p.par");
    session.WriteParams(session.parFileName);
    session.md.par[1].value = 9;
    session.md.stat[1].value = 9;
    session.ParamsChanged = true;
  }
  TDlgReload dlg;
};

TEST(ReloadTextTest, EachLineOfTheTextStaysOneLine) {
  for (ShellVariant v : {FullShell(), SimpleShell()}) {
    ScriptedDialogs dialogs;
    WindowSession session(TestProgram(v, nullptr));
    session.Define();
    TDlgReload dlg(session, dialogs);
    // Line counts and the viewport's height are settled only once the window is shown and its
    // events are processed.
    dlg.show();
    QApplication::processEvents();
    auto* memo = dlg.findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    // A text block is one line of the text as written; a count of 2 would mean that it was
    // wrapped.
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
      EXPECT_LE(b.layout()->lineCount(), 1) << b.text().toStdString();
    // All lines must fit without scrolling: 10 lines with a spacing of 15 need a viewport at least
    // 150 high.
    EXPECT_GE(memo->viewport()->height(),
              memo->document()->blockCount() * memo->fontMetrics().lineSpacing());
    dlg.hide();
  }
}

TEST_F(ReloadTest, EachChoiceReplacesItsTable) {
  struct {
    bool params, states;
    // The values expected after the reload: 9 where the table was left alone, 0.05 or 100 where
    // the file replaced it.
    double par1, stat1;
  } cases[] = {{false, false, 9, 9}, {true, false, 0.05, 9}, {false, true, 9, 100},
               {true, true, 0.05, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.params) + std::to_string(c.states));
    // The edits are made again for each case, since the case before may have replaced them from
    // the file.
    session.md.par[1].value = 9;
    session.md.stat[1].value = 9;
    session.ParamsChanged = true;
    dlg.CbParameters->setChecked(c.params);
    dlg.CbStates->setChecked(c.states);
    dlg.Reload();
    EXPECT_EQ(session.md.par[1].value, c.par1);
    EXPECT_EQ(session.md.stat[1].value, c.stat1);
    // Edited parameters left in place stay marked as changed.
    EXPECT_EQ(session.ParamsChanged, !c.params);
  }
}

TEST_F(ReloadTest, AnIncompatibleFileReplacesNothing) {
  // Overwrites the good file of the fixture. Both tables must keep their 9, so a file that is
  // refused may not be loaded in part.
  std::ofstream(session.parFileName) << "Other model\n";
  dlg.show();
  dlg.OKBtnClick();
  EXPECT_EQ(session.md.par[1].value, 9);
  EXPECT_EQ(session.md.stat[1].value, 9);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].type, MsgType::Error);
}

}  // namespace
}  // namespace nuv::testing

namespace nuv::testing {
namespace {

// ---------------------------------------------------------------------------
// Error window and about box.

TEST(SmallDialogsTest, ErrorWindowShowsOnlyTheLastFailureAndItsPictureAnswers) {
  ScriptedDialogs dialogs;
  TFmTrouble trouble(dialogs, true);
  // The same window is used for both failures, so text left from the first would show up in the
  // second comparison.
  for (const char* message : {"first failure", "Floating point overflow"}) {
    QString shown;
    WhenModal([&](QWidget*) {
      // Read while the window is open, then compared after ShowError has returned.
      shown = trouble.errorMemo->toPlainText();
      trouble.ImageClick();
      trouble.accept();
    });
    trouble.ShowError(message);
    EXPECT_EQ(shown, message);
  }
  EXPECT_EQ(trouble.windowTitle(), "Error");
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, "Take a break, go get a snack.");
  EXPECT_EQ(dialogs.messages[0].type, MsgType::Confirmation);
  EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::Ok);
}

TEST(SmallDialogsTest, TheErrorWindowsPictureAnswersInABoxInFrontOfIt) {
  // Real dialogs take the place of the scripted ones here, because the test needs an actual
  // message box to examine.
  UiDialogs dialogs;
  TFmTrouble trouble(dialogs, true);
  QWidget* owner = nullptr;
  bool onTop = false;
  WhenModal([&](QWidget*) {
    // ImageClick blocks until its box closes, so the handler for the box is registered before the
    // click. The error window itself is accepted only afterwards.
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      // Copied while the box exists; the checks run after both windows have closed.
      owner = box->parentWidget();
      onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      box->accept();
    });
    trouble.ImageClick();
    trouble.accept();
  });
  trouble.ShowError("Floating point overflow");
  EXPECT_EQ(owner, &trouble);
  EXPECT_TRUE(onTop);
}

TEST(SmallDialogsTest, AboutBoxListsTheContactLinesOnce) {
  ModelData md(testing::kTestCapacities);
  md.ModelDef.modelname = "NUVIV";
  md.ModelDef.versionnumber = "2.0";
  md.ModelDef.contactperson = "A. Modeller";
  TFmAbout about;
  about.Fill(md);
  // Filling a second time must replace the memo's text. If it were appended, the count of the
  // contact's name below would be 2.
  about.Fill(md);
  EXPECT_EQ(about.windowTitle(), "About NUVIV");
  EXPECT_EQ(about.LblVersion->text(), "2.0");
  const QString memo = about.contactMemo->toPlainText();
  EXPECT_TRUE(memo.startsWith("For more information contact:\nA. Modeller"));
  EXPECT_EQ(memo.count("A. Modeller"), 1);
}

}  // namespace
}  // namespace nuv::testing
