// The multi-species main window: the welcome face and the species count, the
// controls and menus afterwards, the rebuilt views, the time step box, the
// file prompts, calibration, batch mode and a run of three species.
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "calculate.h"
#include "data.h"
#include "display.h"
#include "nuvspecies/nuvspecies.h"
#include "presets.h"
#include "speciesmain.h"
#include "guitest.h"
#include "pagecontrol.h"
#include "note.h"
#include "params.h"
#include "progressbar.h"
#include "reloaddlg.h"
#include "speciespanel.h"
#include "trouble.h"
#include "viewutil.h"

namespace nuv::testing {
namespace {

// Works the multi-species main window through its boxes, menus and click handlers, while
// ScriptedDialogs supplies answers and records the messages and prompts. The window opens on a
// welcome face with a model already defined. Entering the species count redefines the model,
// brings up the controls and, outside batch mode, rebuilds the editors and the display. Files take
// effect only after that, and a run or calibration needs them. Window and tests share one session,
// so a change made through a widget is checked there and the other way round.
std::string Example(const char* name) { return std::string(NUV_EXAMPLES_DIR "/nuvspecies/") + name; }

ProgramInfo SpeciesProgram() {
  return {"nuvspecies", "test", SimpleShell(), [] { return MakeSpeciesModel(); }};
}

class SpeciesWindow : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so session and dialogs exist before
  // the window that is built on them; w must stay last.
  SpeciesWindow() : session(SpeciesProgram()), w(session, dialogs) {}
  std::string Path(const std::string& name) const { return dir.file(name); }
  // setText sends textChanged, so the window reacts without a key press or a separate call.
  void Choose(const char* count) { w.PnSpecies->EdNumSpecies->setText(count); }
  // Three species with the example files and a fresh output file.
  void ThreeSpeciesReady() {
    Choose("3");
    w.ChooseFiles(Example("species3.par"), Example("species.drr"), Path("run.out"));
  }
  // Lists every action in menu order; a separator would show up as an empty text.
  std::vector<QString> Titles(QMenu* m) const {
    std::vector<QString> t;
    for (QAction* a : m->actions()) t.push_back(a->text());
    return t;
  }

  TempFolder dir;
  ScriptedDialogs dialogs;
  WindowSession session;
  TFmSpeciesMain w;
};

TEST_F(SpeciesWindow, StartsWithWelcomeFaceOnly) {
  EXPECT_TRUE(w.PnSpecies != nullptr);
  EXPECT_FALSE(w.PnSpecies->isHidden());
  // The window is never shown here, so isVisible would be false for every control; isHidden tells
  // which ones were hidden on purpose.
  EXPECT_TRUE(w.EdParamFile->isHidden());
  EXPECT_TRUE(w.BtnRun->isHidden());
  EXPECT_TRUE(w.METimeStep->isHidden());
  // A menu in the bar is greyed out through its menuAction, so that is what has to be asked.
  for (QMenu* m : {w.MIFiles, w.MIEdit, w.MICalculate, w.MIView})
    EXPECT_FALSE(m->menuAction()->isEnabled()) << m->title().toStdString();
  EXPECT_TRUE(w.MIAbout->isEnabled());
  EXPECT_EQ(w.windowTitle(), "ZLK NUV");
  EXPECT_EQ(session.times.StartTime, 0);
  EXPECT_EQ(session.times.StopTime, 2);
  EXPECT_EQ(session.TimeStep(), 1);
  EXPECT_EQ(w.EdStartTime->text(), "0");
  EXPECT_EQ(w.EdStopTime->text(), "2");
  EXPECT_EQ(w.METimeStep->text(), "1");
  EXPECT_EQ(w.StepLabel->text(), "Ti&me Step");
  // Three species make 12 states, so each further species adds three.
  EXPECT_EQ(session.md.ModelDef.numstates, 6);
}

TEST_F(SpeciesWindow, MenuIsTheOlderOne) {
  QMenuBar* mb = w.menuBar();
  std::vector<QString> top;
  for (QAction* a : mb->actions()) top.push_back(a->text());
  EXPECT_EQ(top, (std::vector<QString>{"&Files", "&Edit", "&Calculate", "&View", "E&xperiments", "&About", "&Help"}));
  EXPECT_EQ(Titles(w.MIEdit), (std::vector<QString>{"&Parameters", "&State Variables", "&Drivers"}));
  EXPECT_EQ(Titles(w.MICalculate),
            (std::vector<QString>{"&At Time", "&Parameters", "&State Variables"}));
  EXPECT_FALSE(w.MICalcStates->isEnabled());
  EXPECT_EQ(Titles(w.MIView),
            (std::vector<QString>{"&Chart", "Ta&ble", "From &File", "&Time Step"}));
  EXPECT_EQ(w.MIParamOpen->text(), "&Choose...");
  EXPECT_EQ(w.MIDriverOpen->text(), "&Choose...");
  EXPECT_EQ(w.MIOutputFile->text(), "&Output File");
}

TEST_F(SpeciesWindow, CountShowsControlsAndRebuildsTablesAndViews) {
  // Taken before the count is entered, as the rebuild replaces the sheets.
  const size_t pagesForOne = w.FmParameter->sheets.size();
  ASSERT_EQ(w.FmParameter->pageControl->look(), TabLook::Plain);
  Choose("3");
  EXPECT_EQ(session.md.ModelDef.numstates, 12);
  EXPECT_FALSE(w.EdParamFile->isHidden());
  EXPECT_FALSE(w.METimeStep->isHidden());
  EXPECT_FALSE(w.BtnReload->isHidden());
  EXPECT_TRUE(w.PnSpecies->LblWelcome->isHidden());
  for (QMenu* m : {w.MIFiles, w.MIEdit, w.MIView}) EXPECT_TRUE(m->menuAction()->isEnabled());
  // One page per process with parameters, for three species now.
  int withParams = 0;
  // The expected count starts at process 13, so the first twelve processes must bring no page of
  // their own.
  for (int p = 13; p <= session.md.ModelDef.numprocesses; ++p)
    withParams += session.md.proc[p].parameters > 0;
  EXPECT_EQ(w.FmParameter->sheets.size(), static_cast<size_t>(withParams));
  EXPECT_GT(w.FmParameter->sheets.size(), pagesForOne);
  EXPECT_EQ(w.FmParameter->sheets[0]->Caption(), "Act Tiss C Sp1");
  const TModelDef& d = session.md.ModelDef;
  // One column for the time besides the drivers, states and processes; it would still be the old
  // width if the display had not been rebuilt.
  EXPECT_EQ(w.FmDisplay->Table().cols(), d.numdrivers + d.numstates + d.numprocesses + 1);
}

TEST_F(SpeciesWindow, TheParameterEditorOfFiveSpeciesGivesItsGridTheRoom) {
  // Five species have dozens of pages: their tab rows must not squeeze the
  // grid to a strip at the editor's size on a 1366 x 768 screen.
  Choose("5");
  TFmParameter* editor = w.FmParameter;
  editor->resize(760, 520);
  editor->show();
  // The viewport height is right only after the layout has run, here and again after each change
  // of page.
  QApplication::processEvents();
  TPageControl* pages = editor->pageControl;
  ASSERT_GT(pages->PageCount(), 5);
  // The first and the last page have their tabs at opposite ends of the rows, where one is most
  // likely to be out of view.
  for (int i : {0, pages->PageCount() - 1}) {
    pages->setActivePage(pages->Pages(i));
    QApplication::processEvents();
    QTableWidget* grid = pages->Pages(i)->grid;
    ASSERT_GT(grid->rowCount(), 0);
    // Integer division counts whole rows only: a viewport of 170 with rows of 30 gives 5.
    const int rowsInView = grid->viewport()->height() / grid->rowHeight(0);
    // A page with fewer than five parameters only has to show all of them.
    EXPECT_GE(rowsInView, std::min(5, grid->rowCount())) << "page " << i;
    // The active page's tab stays in reach.
    const QToolButton* tab = pages->RowTabs()[static_cast<size_t>(i)];
    // Empty when the button is scrolled or clipped out of sight, which isVisible would not tell.
    EXPECT_FALSE(tab->visibleRegion().isEmpty()) << "page " << i;
  }
  editor->hide();
}

TEST_F(SpeciesWindow, BatchModeRebuildsNoViews) {
  // Has to be set before the count, since entering the count is what rebuilds the views. The model
  // is redefined all the same, so the views then no longer match it.
  w.setBatchMode(true);
  const size_t pagesForOne = w.FmParameter->sheets.size();
  const int colsForOne = w.FmDisplay->Table().cols();
  Choose("3");
  EXPECT_EQ(session.md.ModelDef.numstates, 12);
  EXPECT_FALSE(w.EdParamFile->isHidden());
  EXPECT_EQ(w.FmParameter->sheets.size(), pagesForOne);
  EXPECT_EQ(w.FmDisplay->Table().cols(), colsForOne);
}

TEST_F(SpeciesWindow, TimeStepNotBelowStopTimeIsRefusedAndRestored) {
  Choose("1");
  // The box holds "2" with the cursor at its end, so the key makes it "20", and the session
  // follows at once.
  QTest::keyClicks(w.EdStopTime, "0");  // "20"
  EXPECT_EQ(session.times.StopTime, 20);
  // Without the selection the first key would be added to the "1" and give "12".
  w.METimeStep->selectAll();
  QTest::keyClicks(w.METimeStep, "25");  // "2" is taken, "25" is refused
  EXPECT_EQ(dialogs.texts(),
            std::vector<std::string>{"Time Step must be less than Stop Time. Please reenter."});
  // Each key is checked as it is typed: 2 is below 20 and is stored, 25 is not. The box goes back
  // to the last accepted value, 2, not to the 1 it held before the typing.
  EXPECT_EQ(session.TimeStep(), 2);
  EXPECT_EQ(w.METimeStep->text(), "2");
}

TEST_F(SpeciesWindow, FilesNamedBeforeTheCountAreTakenAfterIt) {
  w.ChooseFiles(Example("species3.par"), Example("species.drr"), Path("run.out"));
  // The names are held back until the species count is known, because a parameter file fits only
  // one count.
  EXPECT_TRUE(session.parFileName.empty());
  Choose("3");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(session.parFileName, Example("species3.par"));
  EXPECT_EQ(session.md.stat[10].value, 8000);
  EXPECT_TRUE(w.BtnRun->isEnabled());
}

TEST_F(SpeciesWindow, ExistingOutputFileIsConfirmedAndNoClearsTheName) {
  Choose("1");
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the window looks for it.
  std::ofstream(Path("old.out")) << "x\n";
  dialogs.answers = {Answer::No};
  w.EdOutputFile->setText(Q(Path("old.out")));
  w.ChooseOutputFile(TFmShellMain::From::Box);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Overwrite existing output file, " + Path("old.out") + "?");
  EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_TRUE(session.outFileName.empty());
  // Answering No clears the box as well as the session, so the name has to be entered again below.
  EXPECT_TRUE(w.EdOutputFile->text().isEmpty());
  dialogs.answers = {Answer::Yes};
  w.EdOutputFile->setText(Q(Path("old.out")));
  w.ChooseOutputFile(TFmShellMain::From::Box);
  EXPECT_EQ(session.outFileName, Path("old.out"));
}

// The file for one species is refused while the tables are set for three. Comparing a parameter
// and a state with their earlier values shows that the refused file left nothing behind.
TEST_F(SpeciesWindow, ParameterFileForAnotherCountIsRefusedTablesUnchanged) {
  Choose("3");
  const double before = session.md.par[1].value;
  const double state = session.md.stat[7].value;
  w.EdParamFile->setText(Q(Example("species1.par")));
  w.ChooseParamFile(TFmShellMain::From::Box);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].type, MsgType::Error);
  EXPECT_TRUE(session.parFileName.empty());
  EXPECT_EQ(session.md.par[1].value, before);
  EXPECT_EQ(session.md.stat[7].value, state);
  // No replace question for a file that fits.
  w.EdParamFile->setText(Q(Example("species3.par")));
  w.ChooseParamFile(TFmShellMain::From::Box);
  // Still the one message from the refused file, so the second choice raised none.
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(session.parFileName, Example("species3.par"));
  EXPECT_EQ(session.md.stat[10].value, 8000);
}

TEST_F(SpeciesWindow, CalculateMenuFollowsFilesAndCalibrationDisablesOutput) {
  Choose("3");
  // The count alone is not enough; the menu comes on once the files are chosen.
  EXPECT_FALSE(w.MICalculate->menuAction()->isEnabled());
  ThreeSpeciesReady();
  EXPECT_TRUE(w.MICalculate->menuAction()->isEnabled());
  dialogs.inputAnswers = {"1"};
  w.MIAtTimeClick();
  // Each recorded prompt is the caption and the question joined by a bar.
  EXPECT_EQ(dialogs.inputs,
            std::vector<std::string>{
                "Steady State Time|Enter the time for the steady state calculation."});
  EXPECT_EQ(session.times.PresentTime, 1);
  // A run, then a calibration: the output no longer matches.
  w.BtnRunClick();
  EXPECT_TRUE(w.MIChart->isEnabled());
  // Calibration changes the parameters, so the chart and table of the earlier run are switched
  // off.
  w.FmCalculate->BtnYesClick();
  EXPECT_EQ(w.FmCalculate->EdStatus->text(), "Calibration Complete");
  EXPECT_FALSE(w.MIChart->isEnabled());
  EXPECT_FALSE(w.MITable->isEnabled());
}

TEST_F(SpeciesWindow, RunOfThreeSpeciesShowsInTheDisplay) {
  ThreeSpeciesReady();
  w.EdStopTime->setText("30");
  w.MEStopTimeChange();
  ASSERT_TRUE(w.BtnRun->isEnabled());
  QString caption;
  // Starts as true and caption as empty, so the checks below fail if the probe never saw the
  // progress window.
  bool cancelShown = true;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (w.FmProgress->isVisible()) {
      caption = w.FmProgress->windowTitle();
      cancelShown = w.FmProgress->BtnCancel->isVisible();
    }
  });
  // BtnRunClick returns only when the run is over, so a timer has to look at the progress window
  // meanwhile. With an interval of 0 it fires whenever the run lets events through.
  probe.start(0);
  w.BtnRunClick();
  probe.stop();
  // The streamed text is evaluated only if the check fails, so texts()[0] is never taken from an
  // empty list.
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts()[0];
  EXPECT_EQ(caption, "ZLK NUV run progress.");
  EXPECT_FALSE(cancelShown);
  EXPECT_TRUE(w.MIChart->isEnabled());
  EXPECT_TRUE(w.isEnabled());
  w.FmDisplay->TableMode = false;
  w.FmDisplay->PrepareShow();
  // Years 0 to 30 with both ends make at least 31 rows.
  EXPECT_GE(w.FmDisplay->Table().rows(), 31);
  EXPECT_GE(w.FmDisplay->Table().Lookup("Sp. 3 C"), 0);
}

TEST_F(SpeciesWindow, DisplayStepAskedUntilPositiveAndChecked) {
  ThreeSpeciesReady();
  // 0 is not positive, so the question comes again. 2.5 ends the asking but is no multiple of the
  // time step 1, so it is refused with a message and the step stays 1.
  dialogs.inputAnswers = {"0", "2.5"};
  w.MIViewTimeStepClick();
  EXPECT_EQ(dialogs.inputs.size(), 2u);
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Display Step must be a multiple of Time Step."});
  EXPECT_EQ(w.FmDisplay->DisplayStep, 1);
  dialogs.inputAnswers = {"5"};
  w.MIViewTimeStepClick();
  EXPECT_EQ(w.FmDisplay->DisplayStep, 5);
}

TEST_F(SpeciesWindow, StateGridHasFiveColumnsAndCancelKeepsHoldClicks) {
  Choose("1");
  std::vector<QString> heads;
  bool held = false;
  // Has to be arranged before the menu click, which blocks until the state window closes; the
  // function runs while the window is open and closes it.
  WhenModal([&](QWidget*) {
    QTableWidget* g = w.FmStates->grid;
    // Hidden columns are skipped, so positions in heads are not grid columns: the value is heading
    // 3 but grid column 4.
    for (int c = 0; c < g->columnCount(); ++c)
      if (!g->isColumnHidden(c)) heads.push_back(g->horizontalHeaderItem(c)->text());
    g->item(0, 0)->setCheckState(Qt::Checked);
    w.FmStates->BtnCancelClick();
  });
  w.MIStateVariablesClick();
  // Grid row 0 is state 1. The tick reaches the session at once, so Cancel does not take it back.
  held = session.md.stat[1].holdconstant;
  EXPECT_EQ(heads, (std::vector<QString>{"HoldConstant", "State Symbol", "State Variable Name",
                                         "State Variable Value", "State Variable Units"}));
  EXPECT_TRUE(held);

  // The scientific notation of the value cells reads back unchanged on OK.
  session.md.stat[2].value = 1234.5678;
  QString shown;
  WhenModal([&](QWidget*) {
    shown = w.FmStates->grid->item(1, 4)->text();
    w.FmStates->BtnOKClick();
  });
  w.MIStateVariablesClick();
  EXPECT_EQ(shown, "1.23456780000000E+0003");
  // OK reads the cell's text back into the state, so the notation must carry enough digits to give
  // exactly the same number.
  EXPECT_EQ(session.md.stat[2].value, 1234.5678);
}

TEST_F(SpeciesWindow, OlderSmallWindows) {
  Choose("1");
  // Driver editor: Close keeps the Cancel result.
  w.FmNote->show();
  w.FmNote->BtnCloseClick();
  EXPECT_EQ(w.FmNote->result(), QDialog::Rejected);
  // Error window: its own picture and answer.
  EXPECT_EQ(w.FmTrouble->image->size(), QSize(241, 297));
  w.FmTrouble->ImageClick();
  EXPECT_EQ(dialogs.texts().back(), "Take a break, go get a beer.");
  // Reload with "Parameters" unchecked reloads the state variables whatever
  // their box shows.
  w.EdParamFile->setText(Q(Example("species1.par")));
  w.ChooseParamFile(TFmShellMain::From::Box);
  // Values unlike those in the file, to show which ones a reload replaces: the state returns to
  // 3000, while the parameter keeps its -2.
  session.md.stat[1].value = -1;
  session.md.par[1].value = -2;
  w.DlgReload->CbParameters->setChecked(false);
  w.DlgReload->CbStates->setChecked(false);
  w.DlgReload->Reload();
  EXPECT_EQ(session.md.stat[1].value, 3000);
  EXPECT_EQ(session.md.par[1].value, -2);
}

}  // namespace
}  // namespace nuv::testing
