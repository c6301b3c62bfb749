/*
 * Runs the parameter dialog: one page for each process that has parameters, with an editable value
 * column over the model data in the session. BuildPages creates the pages and fills `sheets` and
 * `tabProcess` in step, so entry t of both belongs to the same process. Refresh copies from the
 * model to the cells and updateparams copies back, so typed values must be stored before a refresh
 * overwrites them. The update buttons go through UpdateProcesses, which asks for confirmation once
 * per showing, stores, recalculates and then brings the state grid up to date.
 */
#include "params.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "data.h"
#include "driversat.h"
#include "gridkeys.h"
#include "numfmt.h"
#include "pagecontrol.h"
#include "windowsession.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace {

void ColourTab(TTabSheet* sheet, int colourClass) {
  struct C {
    QColor tab, font;
  };
  static const C colours[5] = {{QColor(0, 128, 0), Qt::white},
                               {QColor(0, 128, 128), Qt::white},
                               {QColor(128, 0, 0), Qt::white},
                               {QColor(0, 0, 128), Qt::white},
                               {QColor(192, 192, 192), Qt::black}};
  // A class outside 0 to 4 gets black text and keeps the tab colour the sheet already has.
  if (colourClass >= 0 && colourClass <= 4) {
    sheet->setTabColor(colours[colourClass].tab);
    sheet->setTabFontColor(colours[colourClass].font);
  } else {
    sheet->setTabFontColor(Qt::black);
  }
}

}  // namespace

TFmParameter::TFmParameter(WindowSession& s, UiDialogs& dialogs, TFmStates* stateGrid, QWidget* parent)
    : QDialog(parent), s_(s), d_(dialogs), stateGrid_(stateGrid) {
  setObjectName("FmParameter");
  setWindowTitle("Parameters");
  // Coloured tabs of one width, or the platform's plain tabs in platform colours.
  const bool coloured = s_.variant.colouredParameterTabs;
  pageControl = new TPageControl(coloured ? TabLook::Coloured : TabLook::Plain, this);
  pageControl->setMultiLine(true);
  if (coloured) {
    const double pt = font().pointSizeF() > 0 ? font().pointSizeF() : 9;
    // The same formula as SizeColumns uses for the coloured grid: at 9 points 157.5 is rounded to
    // 158.
    pageControl->setTabWidth(static_cast<int>(std::lround(pt * 17.5)));
  }
  BuildPages();

  BtnUpdate = new QPushButton("&Update processes");
  BtnShowAll = new QPushButton("&Show all processes");
  BtnOK = new QPushButton("&OK");
  BtnCancel = new QPushButton("&Cancel");
  BtnOK->setDefault(true);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(BtnUpdate);
  bottom->addWidget(BtnShowAll);
  bottom->addStretch(1);
  bottom->addWidget(BtnOK);
  bottom->addWidget(BtnCancel);
  // The pages scroll when the tab rows and the grid are taller than the
  // screen allows; the buttons below stay in reach.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The scroll area becomes the parent of pageControl and deletes it.
  scroll->setWidget(pageControl);
  auto* v = new QVBoxLayout(this);
  v->addWidget(scroll, 1);
  v->addLayout(bottom);
  resize(760, 520);

  connect(BtnUpdate, &QPushButton::clicked, this, [this] { BtnUpdateClick(); });
  connect(BtnShowAll, &QPushButton::clicked, this, [this] { BtnShowAllClick(); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

// Deleting a sheet also takes it out of pageControl through its destructor. That changes the
// control's own list, not the `sheets` vector this loop runs over.
void TFmParameter::BuildPages() {
  // Any pages of an earlier table layout go first.
  for (TTabSheet* sh : sheets) delete sh;
  sheets.clear();
  tabProcess.clear();

  const ModelData& md = s_.md;
  const int ns = md.ModelDef.numstates;
  // The entries up to numstates in md.proc are passed over, so with 3 states the first candidate
  // is p = 4, named "Ts1".
  for (int p = ns + 1; p <= md.ModelDef.numprocesses; ++p) {
    const Tprocessvariable& pr = md.proc[p];
    // Skipped processes leave gaps, so a page's position does not give its process number;
    // tabProcess records it.
    if (pr.parameters <= 0) continue;
    auto* sheet = new TTabSheet;
    sheet->setPageControl(pageControl);
    sheet->setCaption(Q(pr.name));
    if (pageControl->look() == TabLook::Coloured) ColourTab(sheet, pr.colour);
    sheets.push_back(sheet);
    sheet->setObjectName("Ts" + QString::number(p - ns));
    sheet->label1->setText(Q(pr.symbol));
    sheet->label3->setText(Q(pr.units));
    QTableWidget* g = sheet->grid;
    // The rows must exist before setItem, which cannot place an item outside the table.
    g->setRowCount(pr.parameters);
    // Row j shows parameter first + j. If ParCount(p) is 7 and there are three parameters, rows 0
    // to 2 show md.par[8] to md.par[10]. Refresh and updateparams rely on the same mapping.
    const int first = md.ParCount(p) + 1;
    for (int j = 0; j < pr.parameters; ++j) {
      const Tparamvariable& par = md.par[first + j];
      const QString texts[4] = {Q(par.symbol), Q(par.name), Q(FloatToStr(par.value)),
                                Q(par.units)};
      for (int c = 0; c < 4; ++c) {
        auto* it = new QTableWidgetItem(texts[c]);
        // Only the value column can be selected and typed into.
        it->setFlags(c == 2 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                            : Qt::ItemIsEnabled);
        if (c == 0) it->setBackground(QColor(212, 208, 200));
        g->setItem(j, c, it);
      }
    }
    g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    KeepAcceleratorsOutOfCells(g);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    if (pr.parameters > 0) g->setCurrentCell(0, 2);
    tabProcess.push_back(p);
  }
}

int TFmParameter::Execute() {
  PrepareShow();
  return exec();
}

// Each showing starts unconfirmed, so the first update asks again even if an earlier showing was
// confirmed.
void TFmParameter::PrepareShow() {
  confirmed_ = false;
  BtnCancel->setText("&Cancel");
  Refresh();
}

void TFmParameter::Refresh() {
  setWindowTitle(Q("Parameters - File: " + s_.parFileName));
  if (s_.drvFileName.empty()) {
    d_.Warning(kNoDriverFile);
  } else if (!s_.NewParamFile && !s_.NewDriverFile) {
    try {
      CalculateProcesses();
    } catch (const std::exception&) {
      d_.Warning(kInvalidParameter);
    }
  }
  const ModelData& md = s_.md;
  for (size_t t = 0; t < sheets.size(); ++t) {
    const int p = tabProcess[t];
    // label2 is read after the calculation, so it shows the value the process has just been given.
    sheets[t]->label2->setText(Q(FloatToStr(md.proc[p].value, 5)));
    const int first = md.ParCount(p) + 1;
    QTableWidget* g = sheets[t]->grid;
    for (int j = 0; j < md.proc[p].parameters; ++j)
      if (QTableWidgetItem* it = g->item(j, 2)) it->setText(Q(FloatToStr(md.par[first + j].value)));
  }
}

void TFmParameter::CalculateProcesses() {
  ReadDriversAt(s_, d_, s_.md.drive, s_.times.PresentTime);
  s_.Evaluate(s_.times.PresentTime, s_.times.PresentTime, false);
}

bool TFmParameter::updateparams() {
  // A cell still being typed into is committed first: its editor hands its
  // text to the grid when it loses the focus.
  if (QWidget* f = focusWidget(); f && pageControl->isAncestorOf(f) && f->parent() &&
                                   qobject_cast<QTableWidget*>(f->parent()->parent()))
    BtnOK->setFocus();
  ModelData& md = s_.md;
  for (size_t t = 0; t < sheets.size(); ++t) {
    const int p = tabProcess[t];
    const int first = md.ParCount(p) + 1;
    QTableWidget* g = sheets[t]->grid;
    for (int j = 0; j < md.proc[p].parameters; ++j) {
      const std::string text = g->item(j, 2) ? S(g->item(j, 2)->text()) : "";
      double v = 0;
      // The first text that is not a number stops the loop; the values of the cells before it are
      // already in the model.
      if (!TryStrToFloat(text, v)) {
        d_.Error("'" + text + "' is not a valid floating point value");
        return false;
      }
      md.par[first + j].value = v;
      // Raised with each stored value, so the flag is set even when a later cell ends the loop
      // early.
      s_.ParamsChanged = true;
    }
  }
  s_.ParamsChanged = true;
  return true;
}

bool TFmParameter::UpdateProcesses() {
  if (!confirmed_) {
    if (d_.Message(kParamsWillBeLost, MsgType::Warning, MsgButtons::OkCancel) != Answer::Ok)
      return false;
    // Set before the cells are read, so a rejected value does not bring the question back. The
    // button changes to Close because from here on values go into the model, and closing does not
    // take them back.
    confirmed_ = true;
    BtnCancel->setText("&Close");
  }
  if (!updateparams()) return false;
  Refresh();
  // The state grid is updated after Refresh has recalculated, and only while it is visible and
  // showing processes.
  if (stateGrid_ && stateGrid_->isVisible() && stateGrid_->processMode()) stateGrid_->UpdateProcess();
  return true;
}

void TFmParameter::BtnUpdateClick() {
  Guarded(d_, [&] { UpdateProcesses(); });
}

void TFmParameter::BtnShowAllClick() {
  Guarded(d_, [&] {
    // The processes are shown only if the update went through; a declined question or a rejected
    // value ends it here.
    if (UpdateProcesses() && stateGrid_) stateGrid_->ShowProcess(this);
  });
}

void TFmParameter::BtnOKClick() {
  Guarded(d_, [&] { updateparams(); });
  if (stateGrid_ && stateGrid_->isVisible()) stateGrid_->Dismiss();
  accept();
}

void TFmParameter::BtnCancelClick() {
  if (stateGrid_ && stateGrid_->isVisible()) stateGrid_->Dismiss();
  // The base version is named explicitly, because this class's reject() calls BtnCancelClick and
  // would recurse without end.
  QDialog::reject();
}

// Escape and closing the window arrive at reject(), so they dismiss the state grid just as the
// button does.
void TFmParameter::reject() { BtnCancelClick(); }

void TFmParameter::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  QWidget* f = focusWidget();
  // Enter pressed in the pages stops here. QDialog would otherwise click the default button,
  // BtnOK, and close the dialog in the middle of typing.
  if (enter && f && pageControl->isAncestorOf(f)) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace nuv
