#include "reloaddlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "paramfile.h"
#include "windowsession.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

TDlgReload::TDlgReload(WindowSession& s, UiDialogs& dialogs, QWidget* parent)
    : QDialog(parent), s_(s), d_(dialogs) {
  setObjectName("DlgReload");
  setWindowTitle("Reload Parameter File");
  auto* frame = new QGroupBox(this);
  auto* memo = new QPlainTextEdit;
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  if (s_.variant.reloadNoteInThreeLines)
    memo->setPlainText(
        "Choose which items to reload from the parameter file.  \n"
        "Changes to parameters or state variables which \n"
        "haven't been saved will be lost when you reload.");
  else
    memo->setPlainText(
        "Choose which items to reload from the parameter \n"
        "file. Changes to parameters or state variables \n"
        "which haven't been saved will be lost when you \n"
        "reload.");
  QPalette pal = memo->palette();
  pal.setColor(QPalette::Base, QColor(212, 208, 200));
  memo->setPalette(pal);
  // The text keeps its own line breaks: the memo is as wide as its longest
  // line and as tall as its lines, so nothing wraps a second time.
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  int widest = 0;
  const QStringList lines = memo->toPlainText().split('\n');
  for (const QString& line : lines) widest = std::max(widest, memo->fontMetrics().horizontalAdvance(line));
  const int margin = 2 * static_cast<int>(memo->document()->documentMargin()) + 4;
  memo->setMinimumWidth(widest + margin);
  memo->setFixedHeight(memo->fontMetrics().lineSpacing() * static_cast<int>(lines.size()) + margin);
  CbParameters = new QCheckBox("Parameters");
  CbStates = new QCheckBox("State Variables");
  CbParameters->setChecked(true);
  CbStates->setChecked(true);
  auto* fv = new QVBoxLayout(frame);
  fv->addWidget(memo);
  fv->addWidget(CbParameters);
  fv->addWidget(CbStates);
  OKBtn = new QPushButton("OK");
  CancelBtn = new QPushButton("Cancel");
  OKBtn->setDefault(true);
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  b->addWidget(OKBtn);
  b->addWidget(CancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addWidget(frame);
  v->addLayout(b);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { QDialog::reject(); });
  connect(CbParameters, &QCheckBox::clicked, this, [this](bool on) {
    if (parametersClicked) parametersClicked(on);
  });
  connect(CbStates, &QCheckBox::clicked, this, [this](bool on) {
    if (statesClicked) statesClicked(on);
  });
}

void TDlgReload::Reload() {
  ModelData& md = s_.md;
  if (s_.variant.paramDialect == ParamDialect::ValuesOnly) {
    ReloadSpecies();
    return;
  }
  // Read into scratch copies, so that a reading error leaves the live tables alone.
  statearray stat = md.stat;
  paramarray par = md.par;
  double residual = s_.TotalResidual;
  ReadParamFile(s_.parFileName, md.ModelDef.numparams, par, residual, stat, md.ModelDef.numstates,
                md.ModelDef);
  s_.TotalResidual = residual;
  // Edited parameters that stay in place stay marked as changed.
  if (CbParameters->isChecked()) {
    md.par = par;
    s_.ParamsChanged = false;
  }
  if (CbStates->isChecked()) md.stat = stat;
}

void TDlgReload::ReloadSpecies() {
  // The older parameter file: values only, read into scratch copies. With
  // "Parameters" unchecked the state variables are reloaded whatever their box
  // shows; the parameters-changed mark clears when both boxes are checked.
  ModelData& md = s_.md;
  statearray stat = md.stat;
  paramarray par = md.par;
  const SpeciesParRead r = ReadSpeciesParamFile(s_.parFileName, md.ModelDef.numparams, par, stat,
                                                md.ModelDef.numstates, md.ModelDef);
  if (r == SpeciesParRead::Mismatch) d_.Error(kSpeciesVersionMismatch);
  if (r != SpeciesParRead::Read) return;  // nothing read: the tables stay
  const bool params = CbParameters->isChecked(), states = CbStates->isChecked();
  if (params && states) s_.ParamsChanged = false;
  if (params) md.par = par;
  if (!params || states) md.stat = stat;
}

void TDlgReload::OKBtnClick() {
  // The dialog closes with OK even when reading fails; the error box says why.
  Guarded(d_, [&] { Reload(); });
  accept();
}

}  // namespace nuv
