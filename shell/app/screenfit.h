// Keeps every window on its screen: a window that would be larger than the
// screen's free area (a small screen, or large text scaling) is shrunk to it
// and moved inside, so that its buttons can always be reached.
#pragma once

#include <QRect>

class QWidget;

namespace nuv {

// Shrinks `window` to `available` (not below its minimum size) and moves it
// so that it lies within, title bar included.
void FitOnScreen(QWidget* window, const QRect& available);

// From now on every window is fitted to its screen as it is shown.
void KeepWindowsOnScreen();

}  // namespace nuv
