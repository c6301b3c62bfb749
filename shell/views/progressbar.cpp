/*
 * Shows how far a run has come, with a bar, the elapsed time and an estimate of the time left.
 * Start resets the bar and clock, after which SetPosition moves the bar and a one-second ticker
 * refreshes the times between moves. Both paths end in ShowTimes, which takes the percentage from
 * the bar itself.
 */
#include "progressbar.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "uidialogs.h"

namespace nuv {

QString DurationText(qint64 ms) {
  // Rounds to the nearest second and turns negative input into 0: 3725400 ms gives 3725 s, shown
  // as "1:02:05".
  const qint64 s = std::max<qint64>(0, (ms + 500) / 1000);
  const qint64 h = s / 3600, m = s / 60 % 60, sec = s % 60;
  auto two = [](qint64 v) { return QString::number(v).rightJustified(2, '0'); };
  if (h > 0) return QString::number(h) + ":" + two(m) + ":" + two(sec);
  return QString::number(m) + ":" + two(sec);
}

qint64 RemainingMs(qint64 elapsedMs, int percent) {
  if (percent <= 0) return -1;
  if (percent >= 100) return 0;
  // Multiplying before dividing keeps the integer precision: 30000 ms at 25 percent leaves 30000 *
  // 75 / 25 = 90000 ms.
  return elapsedMs * (100 - percent) / percent;
}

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
  LblElapsed = new QLabel;
  LblLeft = new QLabel;
  LblLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  BtnCancel = new QPushButton("&Cancel");
  auto* g = new QGridLayout(this);
  g->addWidget(LblStart, 0, 0);
  g->addWidget(bar, 0, 1, 1, 2);
  g->addWidget(LblStop, 0, 3);
  g->addWidget(LblElapsed, 1, 1);
  g->addWidget(LblLeft, 1, 2);
  g->addWidget(BtnCancel, 2, 1, 1, 2, Qt::AlignHCenter);
  bar->setMinimumWidth(260);
  ticker_ = new QTimer(this);
  ticker_->setInterval(1000);
  connect(ticker_, &QTimer::timeout, this, [this] { ShowTimes(clock_.elapsed()); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

void TFmProgress::Start(const QString& caption, const QString& startLabel,
                        const QString& stopLabel) {
  setWindowTitle(caption);
  LblStart->setText(startLabel);
  LblStop->setText(stopLabel);
  // The bar must be back at 0 before ShowTimes(0), or the estimate would start from the previous
  // run's percentage.
  bar->setValue(0);
  clock_.start();
  ShowTimes(0);
  ticker_->start();
  // The labels' texts decide the size, and centring below uses width() and height(), so the size
  // is settled first.
  adjustSize();
  if (owner_) {
    const QRect r = owner_->frameGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
}

void TFmProgress::SetPosition(int percent) {
  if (percent == bar->value()) return;
  bar->setValue(percent);
  // The clock is invalid until Start has run; until then only the bar moves.
  if (clock_.isValid()) ShowTimes(clock_.elapsed());
}

void TFmProgress::ShowTimes(qint64 elapsedMs) {
  LblElapsed->setText("Elapsed " + DurationText(elapsedMs));
  const qint64 left = RemainingMs(elapsedMs, bar->value());
  LblLeft->setText(left < 0 ? QString("Time left: estimating")
                            : "Time left about " + DurationText(left));
}

void TFmProgress::RemoveCancel() {
  BtnCancel->hide();
  BtnCancel->setEnabled(false);
}

void TFmProgress::BtnCancelClick() {
  // The question comes up even when no abort routine is set; a yes then does nothing. The window
  // stays open either way.
  if (d_.AskYesNo(kAbortRun) && abort) abort();
}

void TFmProgress::closeEvent(QCloseEvent* e) {
  // No title-bar buttons: the window goes away only when the run ends.
  e->ignore();
}

void TFmProgress::hideEvent(QHideEvent* e) {
  // Nobody sees the times while the window is hidden; Start sets the ticker going again.
  ticker_->stop();
  QWidget::hideEvent(e);
}

}  // namespace nuv
