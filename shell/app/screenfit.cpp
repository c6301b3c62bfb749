/*
 * An event filter on the application watches for Show events and passes top-level windows, apart
 * from popups and tooltips, to FitOnScreen, which first shrinks and then moves them.
 */
#include "screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace nuv {

namespace {

class ScreenFitter : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      const Qt::WindowType type = w->windowType();
      if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && w->screen())
        FitOnScreen(w, w->screen()->availableGeometry());
    }
    return false;
  }
};

}  // namespace

void FitOnScreen(QWidget* window, const QRect& available) {
  // The frame (title bar and borders) as the window system reports it, once known.
  const QSize frame = window->frameGeometry().size() - window->size();
  const QSize room = available.size() - frame;
  // The minimum size is applied last and so wins over the room.
  const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
  if (size != window->size()) window->resize(size);
  const QSize outer = size + frame;
  QPoint at = window->frameGeometry().topLeft();
  // QRect::right() is left + width - 1, hence the + 1: with 1000 pixels from 0, a window 300 wide
  // at 900 goes to 700. The outer max keeps the left edge in view when the window is too wide.
  at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - outer.width())));
  at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - outer.height())));
  if (at != window->frameGeometry().topLeft()) window->move(at);
}

void KeepWindowsOnScreen() {
  static ScreenFitter* fitter = nullptr;
  if (fitter || !qApp) return;
  fitter = new ScreenFitter;
  fitter->setParent(qApp);
  qApp->installEventFilter(fitter);
}

}  // namespace nuv
