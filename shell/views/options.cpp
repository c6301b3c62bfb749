/*
 * Builds the three-tab settings window and keeps its controls and the session's run options in
 * step. A user action goes to a handler, which writes into s_.options.current (often after a check
 * from the step-check helpers), and UpdateFmRunOptions then redraws the controls from that
 * structure, so the structure and not the screen holds the truth. Two more copies take part:
 * defaults, set once in the constructor, and saved, taken by Prepare at each showing. Prepare must
 * therefore run before the user edits anything, or Cancel goes back to an older state. Edits that
 * are committed on leaving a box pass through Leave, which drops nested leave reports.
 */
#include "options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "data.h"
#include "numfmt.h"
#include "optionchecks.h"
#include "windowsession.h"
#include "stepchecks.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace {

QString Num(double v) { return Q(FloatToStr(v)); }
QString Int(int32_t v) { return QString::number(v); }

}  // namespace

// Reads the model's time unit and the program variant once, so both must be set in the session
// before the dialog is built; a later change of either does not reach the captions. It also
// overwrites the session's current, default and saved options at its end, so options loaded into
// the session earlier do not survive construction.
TFmOptions::TFmOptions(WindowSession& s, UiDialogs& dialogs, TFmStates* stateGrid, QWidget* parent)
    : QDialog(parent), s_(s), d_(dialogs), stateGrid_(stateGrid) {
  setObjectName("FmOptions");
  setWindowTitle("Run and Output Options");
  const QString U = Q(s_.md.ModelDef.timeunit);
  const bool compact = s_.variant.optionsDialog == OptionsDialog::Compact;

  pages = new QTabWidget(this);

  // Run Options.
  auto* run = new QWidget;
  auto* rg = new QGridLayout(run);
  RbNormalRun = new QRadioButton("&Normal Run");
  RbSpecialRun = new QRadioButton("&Special Run (Select options below)");
  CbRepeatDrivers = new QCheckBox("Repeat &drivers every ");
  EdRepeatDriveTime = new QLineEdit;
  LblRepeatUnit = new QLabel(U);
  CbResetStates = new QCheckBox("&Reset selected state variables every ");
  EdResetStateTime = new QLineEdit;
  LblResetUnit = new QLabel(U);
  CbHoldStatesConstant = new QCheckBox("&Hold selected state variables constant");
  BtnChooseStates = new QPushButton("Ch&oose state variables to reset or hold constant...");
  CbRuntoSS = new QCheckBox("Run to S&teady State.");
  LblSSCriteria = new QLabel("&Percent error at steady state");
  EdSSCriteria = new QLineEdit;
  LblSSCriteria->setBuddy(EdSSCriteria);
  LblSSTime = new QLabel("T&ime to check steady state");
  EdSSTime = new QLineEdit;
  LblSSTime->setBuddy(EdSSTime);
  for (QLineEdit* e : {EdRepeatDriveTime, EdResetStateTime, EdSSCriteria, EdSSTime})
    e->setMaximumWidth(80);
  // Adding the two radio buttons to this grid gives them the same parent widget, which is what
  // makes them exclude each other. The output radios get the group box as parent and so form a
  // group of their own.
  rg->addWidget(RbNormalRun, 0, 0, 1, 3);
  rg->addWidget(RbSpecialRun, 1, 0, 1, 3);
  rg->addWidget(CbRepeatDrivers, 2, 0);
  rg->addWidget(EdRepeatDriveTime, 2, 1);
  rg->addWidget(LblRepeatUnit, 2, 2);
  rg->addWidget(CbResetStates, 3, 0);
  rg->addWidget(EdResetStateTime, 3, 1);
  rg->addWidget(LblResetUnit, 3, 2);
  rg->addWidget(CbHoldStatesConstant, 4, 0, 1, 3);
  rg->addWidget(BtnChooseStates, 5, 0, 1, 3);
  rg->addWidget(CbRuntoSS, 6, 0, 1, 3);
  rg->addWidget(LblSSCriteria, 7, 0);
  rg->addWidget(EdSSCriteria, 7, 1);
  rg->addWidget(LblSSTime, 8, 0);
  rg->addWidget(EdSSTime, 8, 1);
  rg->setRowStretch(9, 1);

  // Output Options.
  auto* out = new QWidget;
  auto* ov = new QVBoxLayout(out);
  auto* panel = new QGroupBox;
  auto* og = new QGridLayout(panel);
  RbOutputIntervals = new QRadioButton("O&utput every ");
  EdOutputTimeStep = new QLineEdit;
  LblOutputUnit = new QLabel(compact ? U + ", beginning on " + U : U + "(s), beginning at " + U);
  EdOutputOffset = new QLineEdit;
  RbOutEndofRunOnly = new QRadioButton("Output &end of run only");
  RbOutputIntervalsAnnual = new QRadioButton("Output &yearly on day ");
  EdOutputDayofYear = new QLineEdit;
  LblCaution = new QLabel(
      "Only valid with daily models. Code must calculate the day of the year and store it in "
      "variable dayofyear.");
  LblCaution->setWordWrap(true);
  for (QLineEdit* e : {EdOutputTimeStep, EdOutputOffset, EdOutputDayofYear}) e->setMaximumWidth(80);
  og->addWidget(RbOutputIntervals, 0, 0);
  og->addWidget(EdOutputTimeStep, 0, 1);
  og->addWidget(LblOutputUnit, 0, 2);
  og->addWidget(EdOutputOffset, 0, 3);
  og->addWidget(RbOutEndofRunOnly, 1, 0, 1, 4);
  og->addWidget(RbOutputIntervalsAnnual, 2, 0);
  og->addWidget(EdOutputDayofYear, 2, 1);
  og->addWidget(LblCaution, 3, 0, 1, 4);
  CbAppendOutput = new QCheckBox("&Append subsequent runs to output file");
  ov->addWidget(panel);
  ov->addWidget(CbAppendOutput);
  ov->addStretch(1);
  // The yearly controls are hidden, not left out, because UpdateFmRunOptions and the output
  // handlers use them without a null check.
  if (compact) {
    // No yearly output in this program.
    RbOutputIntervalsAnnual->hide();
    EdOutputDayofYear->hide();
    LblCaution->hide();
  }

  // Time Steps.
  auto* ts = new QWidget;
  auto* tg = new QGridLayout(ts);
  // This text is the source of the initial integrator step: the end of the constructor converts it
  // to a number and copies that into the discrete and output steps and into the defaults.
  METimeStep = new QLineEdit("1");
  MEDiscreteStep = new QLineEdit;
  MeErrorMult = new QLineEdit;
  METimeStep->setMaxLength(5);
  MEDiscreteStep->setMaxLength(5);
  for (QLineEdit* e : {METimeStep, MEDiscreteStep, MeErrorMult}) e->setMaximumWidth(80);
  auto* lts = new QLabel("&Integrator Time Step");
  lts->setBuddy(METimeStep);
  LblTimeStepUnit = new QLabel(U);
  LblDiscreteUnit = new QLabel(compact ? U : U + ". Use with extreme caution.");
  tg->addWidget(lts, 0, 0);
  tg->addWidget(METimeStep, 0, 1);
  tg->addWidget(LblTimeStepUnit, 0, 2);
  tg->addWidget(new QLabel("Discrete Time Step"), 1, 0);
  tg->addWidget(MEDiscreteStep, 1, 1);
  tg->addWidget(LblDiscreteUnit, 1, 2);
  tg->addWidget(new QLabel("Error Multiplier"), 2, 0);
  tg->addWidget(MeErrorMult, 2, 1);
  tg->addWidget(new QLabel("integer, larger values allow larger errors"), 2, 2);
  tg->setRowStretch(3, 1);

  pages->addTab(run, "Run Options");
  pages->addTab(out, "Output Options");
  pages->addTab(ts, "Time Steps");

  BtnDefaults = new QPushButton("De&faults");
  BtnOK = new QPushButton("O&K");
  BtnCancel = new QPushButton("&Cancel");
  BtnOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnDefaults);
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pages);
  main->addLayout(buttons);

  // Handlers.
  connect(RbNormalRun, &QRadioButton::clicked, this, [this] { RbNormalRunClick(); });
  // The handlers hang on clicked, which Qt emits for a user's click but not for setChecked, so a
  // redraw from code does not run them again.
  connect(RbSpecialRun, &QRadioButton::clicked, this, [this] { RbNormalRunClick(); });
  connect(CbRepeatDrivers, &QCheckBox::clicked, this, [this] { CbRepeatDriversClick(); });
  connect(CbResetStates, &QCheckBox::clicked, this, [this] { CbResetStatesClick(); });
  connect(CbHoldStatesConstant, &QCheckBox::clicked, this, [this] { CbHoldStatesConstantClick(); });
  connect(CbRuntoSS, &QCheckBox::clicked, this, [this] { CbRuntoSSClick(); });
  // Qt emits editingFinished both on Enter and on loss of focus, so one edit can be reported
  // twice; Leave and the modified flags deal with the repeats.
  connect(EdRepeatDriveTime, &QLineEdit::editingFinished, this, [this] { EdRepeatDriveTimeExit(); });
  connect(EdResetStateTime, &QLineEdit::editingFinished, this, [this] { EdResetStateTimeExit(); });
  connect(EdSSCriteria, &QLineEdit::editingFinished, this, [this] { EdSSCriteriaExit(); });
  connect(EdSSTime, &QLineEdit::editingFinished, this, [this] { EdSSTimeExit(); });
  for (QRadioButton* r : {RbOutputIntervals, RbOutEndofRunOnly, RbOutputIntervalsAnnual})
    connect(r, &QRadioButton::clicked, this, [this] { RbOutputClick(); });
  connect(EdOutputTimeStep, &QLineEdit::editingFinished, this, [this] { EdOutputTimeStepExit(); });
  connect(EdOutputOffset, &QLineEdit::editingFinished, this, [this] { EdOutputOffsetExit(); });
  connect(EdOutputDayofYear, &QLineEdit::editingFinished, this, [this] { EdOutputDayofYearExit(); });
  connect(CbAppendOutput, &QCheckBox::clicked, this, [this] { CbAppendOutputClick(); });
  connect(METimeStep, &QLineEdit::editingFinished, this, [this] { METimeStepExit(); });
  connect(MEDiscreteStep, &QLineEdit::editingFinished, this, [this] { MEDiscreteStepExit(); });
  connect(MeErrorMult, &QLineEdit::editingFinished, this, [this] { MeErrorMultExit(); });
  connect(BtnDefaults, &QPushButton::clicked, this, [this] { BtnDefaultsClick(); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnChooseStates, &QPushButton::clicked, this, [this] { BtnChooseStatesClick(); });

  // The settings start from their defaults; the integrator step is read from
  // its box, and the discrete and output steps follow it.
  TRunOptions c;
  // With the box at "1" all three steps start at 1. The discrete and output steps follow the
  // integrator step only here; later edits of one leave the others as they are.
  c.TimeStep = StrToFloat(S(METimeStep->text()));
  c.DiscreteStep = c.TimeStep;
  c.OutputTimeStep = c.TimeStep;
  // All three copies start equal, so the comparisons with the defaults in UpdateFmRunOptions find
  // no difference until something is edited.
  s_.options.current = c;
  s_.options.defaults = c;
  s_.options.saved = c;
}

// The flag belongs to the whole dialog, not to one box: while one box's handler runs, a leave
// reported by another box is dropped too, not queued.
template <class F>
void TFmOptions::Leave(F&& f) {
  // A message box shown while leaving takes the focus away again; the toolkit
  // would report a second leave from inside the first.
  if (leaving_) return;
  leaving_ = true;
  // A local object clears the flag, so it is cleared also when an exception passes through. A flag
  // left set would make all later edits go unheard.
  struct Reset {
    bool& b;
    ~Reset() { b = false; }
  } reset{leaving_};
  Guarded(d_, f);
}

int TFmOptions::Execute(Page page) {
  Prepare(page);
  // The result is Accepted after OK and Rejected after Cancel, but also Rejected after the title
  // bar, which keeps the edits. A caller cannot tell from it whether the settings changed.
  return exec();
}

void TFmOptions::Prepare(Page page) {
  // The order of the Page values differs from the order of the tabs: TimeStepsPage is 0 in the
  // enum but sits on tab 2, so the value cannot serve as an index.
  pages->setCurrentIndex(page == RunOptionsPage ? 0 : page == OutputOptionsPage ? 1 : 2);
  UpdateFmRunOptions();
  // The copy is taken after the refresh because the refresh can itself change the current settings
  // through SetCheck.
  s_.options.saved = s_.options.current;
  // Unchecking "Reset" clears the states' reset marks: Cancel puts them back.
  savedResetMarks_.clear();
  // States count from 1 and the vector from 0, so the mark of state 3 lies at index 2;
  // BtnCancelClick shifts back by one.
  for (int k = 1; k <= s_.md.ModelDef.numstates; ++k) savedResetMarks_.push_back(s_.md.stat[k].reset);
}

// Storing happens only when the box really changes. If the box already has the wanted state, the
// matching setting is left untouched, whatever it holds.
void TFmOptions::SetCheck(QCheckBox* box, bool on) {
  if (box->isChecked() == on) return;
  {
    // The blocker keeps the box's signals from reaching any slot; the inner scope ends before the
    // store call below, which reads the new state from the box.
    const QSignalBlocker block(box);
    box->setChecked(on);
  }
  if (box == CbRepeatDrivers) StoreRepeat();
  else if (box == CbResetStates) StoreReset();
  else if (box == CbHoldStatesConstant) StoreHold();
  else if (box == CbRuntoSS) StoreRunToSS();
}

void TFmOptions::StoreRepeat() { s_.options.current.RepeatDrivers = CbRepeatDrivers->isChecked(); }

// Switching the option off also wipes the reset mark of each state in the model, while switching
// it on sets no marks. Since a change to a normal run unticks this box through SetCheck, it wipes
// them too.
void TFmOptions::StoreReset() {
  s_.options.current.ResetStates = CbResetStates->isChecked();
  if (!CbResetStates->isChecked())
    for (int k = 1; k <= s_.md.ModelDef.numstates; ++k) s_.md.stat[k].reset = false;
}

void TFmOptions::StoreHold() {
  s_.options.current.HoldStatesConstant = CbHoldStatesConstant->isChecked();
}

void TFmOptions::StoreRunToSS() { s_.options.current.RunToSS = CbRuntoSS->isChecked(); }

// Output at intervals has no flag of its own: it is what remains when both flags are false. A
// variant without yearly output never gets OutputAnnual set here.
void TFmOptions::StoreOutputChoice() {
  s_.options.current.OutEndOfRunOnly = RbOutEndofRunOnly->isChecked();
  s_.options.current.OutputAnnual =
      s_.variant.yearlyOutput && RbOutputIntervalsAnnual->isChecked();
}

// This is more than a redraw: the SetCheck calls write to the current settings when a box changes.
// Handlers must store their new value before calling it, since it overwrites the controls with
// what the settings hold.
void TFmOptions::UpdateFmRunOptions() {
  TRunOptions& c = s_.options.current;
  const TRunOptions& def = s_.options.defaults;
  const std::initializer_list<QWidget*> special = {
      CbRepeatDrivers, CbResetStates, CbHoldStatesConstant, CbRuntoSS, BtnChooseStates,
      EdRepeatDriveTime, EdResetStateTime, LblSSCriteria, EdSSCriteria, LblSSTime, EdSSTime};

  if (c.NormalRun) {
    {
      const QSignalBlocker b1(RbNormalRun), b2(RbSpecialRun);
      RbNormalRun->setChecked(true);
    }
    // Going to a normal run switches off the special choices that were ticked but keeps their
    // periods. After a repeat period of 365, a normal run and a return to the special run, the box
    // is unticked and shows the default; ticking it brings 365 back.
    SetCheck(CbRepeatDrivers, false);
    SetCheck(CbResetStates, false);
    SetCheck(CbHoldStatesConstant, false);
    SetCheck(CbRuntoSS, false);
    for (QWidget* w : special) w->setEnabled(false);
    EdRepeatDriveTime->setText(Int(c.RepeatDriveTime));
    EdResetStateTime->setText(Int(c.ResetStateTime));
    // The criterion is kept as a fraction and shown as a percentage: 0.05 appears as 5.
    // EdSSCriteriaExit divides by 100 on the way back.
    EdSSCriteria->setText(Num(c.SSCriteria * 100));
    EdSSTime->setText(Int(c.SSTime));
  } else {
    {
      const QSignalBlocker b1(RbNormalRun), b2(RbSpecialRun);
      RbSpecialRun->setChecked(true);
    }
    for (QWidget* w : special) w->setEnabled(true);
    SetCheck(CbRepeatDrivers, c.RepeatDrivers);
    // While the option is off the box shows the default period, not the stored one, so a stored
    // period must have its option switched on before this refresh to be seen.
    EdRepeatDriveTime->setText(Int(c.RepeatDrivers ? c.RepeatDriveTime : def.RepeatDriveTime));
    SetCheck(CbResetStates, c.ResetStates);
    EdResetStateTime->setText(Int(c.ResetStates ? c.ResetStateTime : def.ResetStateTime));
    SetCheck(CbHoldStatesConstant, c.HoldStatesConstant);
    SetCheck(CbRuntoSS, c.RunToSS);
    EdSSCriteria->setText(Num((c.RunToSS ? c.SSCriteria : def.SSCriteria) * 100));
    EdSSTime->setText(Int(c.RunToSS ? c.SSTime : def.SSTime));
  }

  // setText also clears a line edit's modified flag, so after a refresh these boxes count as
  // unedited and their leave handlers skip the checks that depend on that flag.
  EdOutputOffset->setText(Num(c.OutputOffset));
  EdOutputTimeStep->setText(Num(c.OutputTimeStep));
  EdOutputDayofYear->setText(Num(c.OutputDayOfYear));

  bool outputMark = false;
  {
    const QSignalBlocker b1(RbOutputIntervals), b2(RbOutEndofRunOnly), b3(RbOutputIntervalsAnnual);
    // End of run only wins over yearly, and yearly over intervals. Only the boxes of the chosen
    // rule stay enabled.
    if (c.OutEndOfRunOnly) {
      RbOutEndofRunOnly->setChecked(true);
      EdOutputTimeStep->setEnabled(false);
      EdOutputOffset->setEnabled(false);
      EdOutputDayofYear->setEnabled(false);
      outputMark = true;
    } else if (c.OutputAnnual && s_.variant.yearlyOutput) {
      RbOutputIntervalsAnnual->setChecked(true);
      EdOutputDayofYear->setEnabled(true);
      EdOutputTimeStep->setEnabled(false);
      EdOutputOffset->setEnabled(false);
      outputMark = true;
    } else {
      RbOutputIntervals->setChecked(true);
      EdOutputTimeStep->setEnabled(true);
      EdOutputOffset->setEnabled(true);
      EdOutputDayofYear->setEnabled(false);
      // Interval output counts as a departure from the defaults only if its numbers differ: with a
      // default step of 1, a step of 2 sets the mark. The other two rules set it by being chosen.
      outputMark = c.OutputTimeStep != def.OutputTimeStep || c.OutputOffset != def.OutputOffset;
    }
  }
  {
    const QSignalBlocker b(CbAppendOutput);
    CbAppendOutput->setChecked(c.AppendOutput);
  }
  if (c.AppendOutput) outputMark = true;
  // The hooks are optional; an empty std::function would throw when called, hence the test.
  if (setOutputOptionsMark) setOutputOptionsMark(outputMark);

  METimeStep->setText(Num(c.TimeStep));
  MEDiscreteStep->setText(Num(c.DiscreteStep));
  if (setTimeStepsMark)
    setTimeStepsMark(c.TimeStep != def.TimeStep || c.DiscreteStep != def.DiscreteStep);
  MeErrorMult->setText(Int(c.ErrorMult));
}

// ---------------------------------------------------------------------------
// Boxes and radios.

void TFmOptions::RbNormalRunClick() {
  Guarded(d_, [&] {
    // Both radio buttons come here. Reading only the normal one is enough, because the two exclude
    // each other.
    s_.options.current.NormalRun = RbNormalRun->isChecked();
    UpdateFmRunOptions();
  });
}

void TFmOptions::CbRepeatDriversClick() {
  Guarded(d_, [&] {
    // Stored first, since the refresh sets the box from the settings and would otherwise undo the
    // click.
    StoreRepeat();
    UpdateFmRunOptions();
    if (CbRepeatDrivers->isChecked()) EdRepeatDriveTime->setFocus();
  });
}

void TFmOptions::CbResetStatesClick() {
  Guarded(d_, [&] {
    // Unticking also clears the states' reset marks, through StoreReset.
    StoreReset();
    UpdateFmRunOptions();
    if (CbResetStates->isChecked()) EdResetStateTime->setFocus();
  });
}

void TFmOptions::CbHoldStatesConstantClick() {
  Guarded(d_, [&] {
    StoreHold();
    UpdateFmRunOptions();
  });
}

void TFmOptions::CbRuntoSSClick() {
  Guarded(d_, [&] {
    StoreRunToSS();
    UpdateFmRunOptions();
  });
}

void TFmOptions::RbOutputClick() {
  Guarded(d_, [&] {
    StoreOutputChoice();
    UpdateFmRunOptions();
    // The focus moves after the refresh because a disabled box cannot take it: coming from end of
    // run only, the target box is enabled only by that refresh.
    if (RbOutputIntervalsAnnual->isChecked()) EdOutputDayofYear->setFocus();
    else if (RbOutputIntervals->isChecked()) EdOutputTimeStep->setFocus();
  });
}

void TFmOptions::CbAppendOutputClick() {
  Guarded(d_, [&] {
    s_.options.current.AppendOutput = CbAppendOutput->isChecked();
    UpdateFmRunOptions();
  });
}

// ---------------------------------------------------------------------------
// Period and steady-state edits: "0" leaves the setting alone; any other text
// must be a number, else the box shows its previous value again and the other
// special-run choices stay as they are.

void TFmOptions::KeepPrevious(const char* message) {
  d_.Warning(message);
  // The setting was not touched, so the refresh puts the old value back over the bad text.
  UpdateFmRunOptions();
}

void TFmOptions::EdRepeatDriveTimeExit() {
  Leave([&] {
    const std::string t = S(EdRepeatDriveTime->text());
    // The comparison is with the exact text. "0" only brings the shown value back, while "00" is
    // converted, gives zero and ends in the warning below.
    if (t != "0") {
      int32_t v = 0;
      if (!TryStrToInt(t, v)) return KeepPrevious(kInvalidRepeatTime);
      if (v <= 0) {
        // A period of zero or less would divide by zero at every step.
        d_.Warning(kRepeatTimeZero);
        return UpdateFmRunOptions();
      }
      s_.options.current.RepeatDriveTime = v;
      // Entering a valid period also ticks the option: "30" stores 30 and switches repeating on.
      // This must come before the refresh, which would show the default period while the option is
      // off.
      SetCheck(CbRepeatDrivers, true);
    }
    UpdateFmRunOptions();
  });
}

void TFmOptions::EdResetStateTimeExit() {
  Leave([&] {
    const std::string t = S(EdResetStateTime->text());
    if (t != "0") {
      int32_t v = 0;
      if (!TryStrToInt(t, v)) return KeepPrevious(kInvalidResetTime);
      if (v <= 0) {
        // A period of zero or less would divide by zero at every step.
        d_.Warning(kResetTimeZero);
        return UpdateFmRunOptions();
      }
      s_.options.current.ResetStateTime = v;
      // Ticking the box this way leaves the states' reset marks as they are.
      SetCheck(CbResetStates, true);
    }
    UpdateFmRunOptions();
  });
}

void TFmOptions::EdSSCriteriaExit() {
  Leave([&] {
    const std::string t = S(EdSSCriteria->text());
    if (t != "0") {
      double v = 0;
      if (!TryStrToFloat(t, v)) return KeepPrevious(kInvalidSSCriteria);
      try {
        // The check sees the percentage as typed; only an accepted value is turned into a
        // fraction, so "5" is stored as 0.05.
        CheckSSPercent(v);
      } catch (const Exception& e) {
        d_.Warning(e.what());
        return UpdateFmRunOptions();
      }
      s_.options.current.SSCriteria = v / 100;
      SetCheck(CbRuntoSS, true);
    }
    UpdateFmRunOptions();
    // Moving the focus makes this box report a second leave from inside its own handler, which
    // Leave drops.
    if (s_.options.current.RunToSS) EdSSTime->setFocus();
  });
}

void TFmOptions::EdSSTimeExit() {
  Leave([&] {
    const std::string t = S(EdSSTime->text());
    if (t != "0") {
      int32_t v = 0;
      if (!TryStrToInt(t, v)) return KeepPrevious(kInvalidSSTime);
      if (v <= 0) {
        // A period of zero or less would divide by zero at every step.
        d_.Warning(kSSTimeZero);
        return UpdateFmRunOptions();
      }
      s_.options.current.SSTime = v;
      SetCheck(CbRuntoSS, true);
    }
    UpdateFmRunOptions();
  });
}

// ---------------------------------------------------------------------------
// Output edits.

void TFmOptions::EdOutputTimeStepExit() {
  Leave([&] {
    TRunOptions& c = s_.options.current;
    const std::string t = S(EdOutputTimeStep->text());
    // In the full layout, passing through the box without typing checks nothing. The compact
    // layout checks again at each leave.
    const bool edited = EdOutputTimeStep->isModified() || s_.variant.optionsDialog == OptionsDialog::Compact;
    if (!t.empty() && edited) {
      EdOutputTimeStep->setModified(false);
      double v = 0;
      // The finiteness test keeps an infinite or not-a-number result out of the settings, should
      // the conversion yield one.
      if (!TryStrToFloat(t, v) || !std::isfinite(v)) {
        // Not a number: the interval keeps its value.
        d_.Warning(std::string(kInvalidOutputStep) + "'" + t +
                   "' is not a valid floating point value");
      } else {
        try {
          CheckOutputStep(v, c.TimeStep, s_.times.StopTime - s_.times.StartTime);
          c.OutputTimeStep = v;
        } catch (const EStepError& e) {
          // A number that fails the step check is stored all the same and the message serves as
          // advice; only text that is no finite number leaves the old interval in place.
          c.OutputTimeStep = v;
          d_.Warning(std::string(kInvalidOutputStep) + e.what());
        }
      }
    }
    UpdateFmRunOptions();
    // With output at the end of the run only, the offset box is disabled, so there is nowhere to
    // move on to.
    if (s_.variant.optionsDialog == OptionsDialog::Compact && !c.OutEndOfRunOnly) EdOutputOffset->setFocus();
  });
}

void TFmOptions::EdOutputOffsetExit() {
  Leave([&] {
    TRunOptions& c = s_.options.current;
    const std::string t = S(EdOutputOffset->text());
    if (!t.empty() && EdOutputOffset->isModified()) {
      EdOutputOffset->setModified(false);
      try {
        // The offset must be a whole number although the setting is shown through the
        // floating-point formatter. The conversion and the range check share one try block, so
        // both lead to the same reset.
        const int32_t v = StrToInt(t);
        CheckOutputOffset(v, s_.times.StopTime);
        c.OutputOffset = v;
      } catch (const std::exception& e) {
        // Unlike the other boxes, a bad offset does not return to its previous value but takes the
        // integrator step: with a step of 1, a rejected entry leaves an offset of 1.
        c.OutputOffset = c.TimeStep;
        d_.Warning(JoinSentences(kInvalidOutputOffset + std::string(e.what()), kOffsetResetTail));
      }
    }
    UpdateFmRunOptions();
  });
}

void TFmOptions::EdOutputDayofYearExit() {
  Leave([&] {
    const std::string t = S(EdOutputDayofYear->text());
    if (t.empty()) return;
    const double day = StrToFloat(t);
    try {
      CheckDayOfYear(day);
      // Reached only when the check passes; after a warning the refresh shows the stored day
      // again.
      s_.options.current.OutputDayOfYear = day;
    } catch (const Exception& e) {
      d_.Warning(e.what());
    }
    UpdateFmRunOptions();
  });
}

// ---------------------------------------------------------------------------
// Time steps.

void TFmOptions::METimeStepExit() {
  Leave([&] {
    TRunOptions& c = s_.options.current;
    const std::string t = S(METimeStep->text());
    // The destructor refreshes the controls on each way out: the early returns, the normal end and
    // an exception from the conversion. The box thus always ends up showing the step in force.
    struct Refresh {
      TFmOptions* w;
      ~Refresh() { w->UpdateFmRunOptions(); }
    } refresh{this};
    if (t.empty() || !METimeStep->isModified()) return;
    // Cleared before the checks, so a second report of the same edit does not repeat the warning.
    METimeStep->setModified(false);
    const double h = StrToFloat(t);
    try {
      CheckTimeStep(h, s_.times.StopTime - s_.times.StartTime);
    } catch (const EStepError& e) {
      d_.Warning(e.what());
      return;
    }
    c.TimeStep = h;
    // A new integrator step makes the prepared run and its results out of date. The flags are
    // cleared before refreshMain so that the main window's refresh finds them already changed.
    s_.ReadyToRun = false;
    s_.OutputAvailable = false;
    if (refreshMain) refreshMain();
    try {
      // The output step was checked against the old integrator step, so it is checked again. A
      // failure only warns; the output step is not altered.
      CheckOutputStep(c.OutputTimeStep, c.TimeStep, s_.times.StopTime - s_.times.StartTime);
    } catch (const EStepError& e) {
      d_.Warning(e.what());
    }
  });
}

void TFmOptions::MEDiscreteStepExit() {
  Leave([&] {
    TRunOptions& c = s_.options.current;
    const std::string t = S(MEDiscreteStep->text());
    struct Refresh {
      TFmOptions* w;
      ~Refresh() { w->UpdateFmRunOptions(); }
    } refresh{this};
    if (t.empty() || !MEDiscreteStep->isModified()) return;
    MEDiscreteStep->setModified(false);
    const double d = StrToFloat(t);
    try {
      // Only a value that is not finite is turned away. The check against the integrator step and
      // the run length comes after storing and merely warns.
      CheckFinite(d, t);
    } catch (const Exception& e) {
      d_.Warning(e.what());
      return;
    }
    c.DiscreteStep = d;
    s_.ReadyToRun = false;
    s_.OutputAvailable = false;
    if (refreshMain) refreshMain();
    try {
      CheckDiscreteStep(c.DiscreteStep, c.TimeStep, s_.times.StopTime - s_.times.StartTime);
    } catch (const EStepError& e) {
      d_.Warning(e.what());
    }
  });
}

void TFmOptions::MeErrorMultExit() {
  Leave([&] {
    const int32_t m = StrToInt(S(MeErrorMult->text()));
    try {
      CheckErrorMult(m);
      s_.options.current.ErrorMult = m;
    } catch (const Exception& e) {
      d_.Warning(e.what());
      // Needed only on failure, to replace the refused number; an accepted one is already what the
      // box shows.
      UpdateFmRunOptions();
    }
  });
}

// ---------------------------------------------------------------------------
// Buttons.

void TFmOptions::BtnDefaultsClick() {
  Guarded(d_, [&] {
    if (d_.Message("Reset ALL options (Run, Output and Time step options) to the default values?",
                   MsgType::Warning, MsgButtons::YesNo) == Answer::Yes)
      s_.options.current = s_.options.defaults;
    UpdateFmRunOptions();
  });
}

void TFmOptions::BtnOKClick() {
  // A special run switched on with a period of zero cannot run: say which
  // setting needs a value and stay open.
  try {
    // The edits are already in the current settings, so OK has nothing to copy; it checks and
    // closes.
    CheckSpecialRunPeriods(s_.options.current);
  } catch (const Exception& e) {
    d_.Warning(e.what());
    return;
  }
  accept();
  if (refreshMain) refreshMain();
}

void TFmOptions::BtnCancelClick() {
  s_.options.current = s_.options.saved;
  // The second bound guards against a model that now has fewer states than when the marks were
  // saved.
  for (size_t k = 0; k < savedResetMarks_.size() && static_cast<int>(k) < s_.md.ModelDef.numstates; ++k)
    s_.md.stat[static_cast<int>(k) + 1].reset = savedResetMarks_[k];
  // Besides redrawing the controls, this calls the two mark hooks, so the main window's menu marks
  // follow the restored settings.
  UpdateFmRunOptions();
  done(QDialog::Rejected);
  if (refreshMain) refreshMain();
}

void TFmOptions::BtnChooseStatesClick() {
  Guarded(d_, [&] {
    // Without a state grid the button does nothing. The grid comes from the constructor's caller
    // and is not deleted here.
    if (stateGrid_) stateGrid_->ShowStates();
  });
}

void TFmOptions::keyPressEvent(QKeyEvent* e) {
  // A line edit handles Enter itself and then lets the key travel on to the dialog, where it would
  // press the default OK button. Accepting the event here stops that; with the focus elsewhere,
  // Enter works as usual.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      qobject_cast<QLineEdit*>(focusWidget())) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Escape arrives here as well, through QDialog's own key handling. Nothing is restored from the
// saved copy, which is the difference from BtnCancelClick.
void TFmOptions::reject() {
  // Closing by the title bar keeps the changes and leaves the main window alone.
  QDialog::reject();
}

}  // namespace nuv
