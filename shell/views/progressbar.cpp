#include "progressbar.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "uidialogs.h"

namespace nuv {

TFmProgress::TFmProgress(UiDialogs& dialogs, QWidget* owner)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      d_(dialogs),
      owner_(owner) {
  // A window of its own, not a child of the main window: the main window is
  // disabled during the run and the Cancel button must stay usable.
  setObjectName("FmProgress");
  LblStart = new QLabel;
  LblStop = new QLabel;
  bar = new QProgressBar;
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  BtnCancel = new QPushButton("&Cancel");
  auto* g = new QGridLayout(this);
  g->addWidget(LblStart, 0, 0);
  g->addWidget(bar, 0, 1);
  g->addWidget(LblStop, 0, 2);
  g->addWidget(BtnCancel, 1, 1, Qt::AlignHCenter);
  bar->setMinimumWidth(260);
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

void TFmProgress::Start(const QString& caption, const QString& startLabel,
                        const QString& stopLabel) {
  setWindowTitle(caption);
  LblStart->setText(startLabel);
  LblStop->setText(stopLabel);
  bar->setValue(0);
  adjustSize();
  if (owner_) {
    const QRect r = owner_->frameGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
}

void TFmProgress::SetPosition(int percent) { bar->setValue(percent); }

void TFmProgress::RemoveCancel() {
  BtnCancel->hide();
  BtnCancel->setEnabled(false);
}

void TFmProgress::BtnCancelClick() {
  if (d_.AskYesNo(kAbortRun) && abort) abort();
}

void TFmProgress::closeEvent(QCloseEvent* e) {
  // No title-bar buttons: the window goes away only when the run ends.
  e->ignore();
}

}  // namespace nuv
