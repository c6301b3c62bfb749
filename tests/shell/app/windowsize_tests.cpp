// Every window of the NUVIV program fits on a small screen.
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include "aboutbox.h"
#include "data.h"
#include "display.h"
#include "guitest.h"
#include "note.h"
#include "nuviv/nuviv.h"
#include "nuvmain.h"
#include "options.h"
#include "params.h"
#include "presets.h"
#include "progressbar.h"
#include "reloaddlg.h"
#include "screenfit.h"
#include "trouble.h"

namespace nuv::testing {
namespace {

class WindowSizeTest : public ::testing::Test {
 protected:
  WindowSizeTest()
      : session({"nuviv_r2", "test", FullShell(), [] { return MakeNuvivR2Model(); }}),
        w(session, dialogs) {}
  std::vector<QWidget*> Windows() {
    return {&w, w.FmParameter, w.FmStates, w.FmNote, w.FmOptions, w.DlgReload,
            w.FmDisplay, w.FmAbout, w.FmTrouble, w.FmProgress};
  }
  static QSize Minimum(QWidget* win) {
    win->ensurePolished();
    QSize m = win->minimumSize();
    if (QLayout* l = win->layout()) {
      l->activate();
      m = m.expandedTo(l->totalMinimumSize());
    }
    return m;
  }
  ScriptedDialogs dialogs;
  WindowSession session;
  TFmNuvMain w;
};

// The free area of a 1366x768 screen at 100 % and of a 1920x1080 screen at
// 150 % and at 175 % scaling, in the windows' own units, less a task bar.
const QRect kSmallScreens[] = {{0, 0, 1366, 728}, {0, 0, 1280, 680}, {0, 0, 1097, 577}};
constexpr int kTitleBar = 40;

TEST_F(WindowSizeTest, EveryWindowCanBeMadeSmallEnoughForTheScreen) {
  for (QWidget* win : Windows()) {
    const QSize least = Minimum(win) + QSize(0, kTitleBar);
    for (const QRect& screen : kSmallScreens)
      EXPECT_TRUE(screen.width() >= least.width() && screen.height() >= least.height())
          << win->metaObject()->className() << " needs " << least.width() << "x" << least.height()
          << " on " << screen.width() << "x" << screen.height();
  }
}

TEST_F(WindowSizeTest, WindowsAreShrunkAndMovedOntoTheScreen) {
  const QRect screen(0, 0, 1097, 577);
  for (QWidget* win : Windows()) {
    win->resize(win->size().expandedTo(QSize(1200, 700)));
    win->move(600, 400);
    FitOnScreen(win, screen);
    EXPECT_TRUE(screen.contains(win->frameGeometry())) << win->metaObject()->className();
  }
  // Every window shown is fitted to its screen: the state grid, larger than
  // the test screen, and its OK button stay on it.
  const QRect avail = w.screen()->availableGeometry();
  w.FmStates->resize(avail.size() + QSize(300, 300));
  w.FmStates->move(avail.topLeft() + QPoint(50, 50));
  WhenModal([&](QWidget* m) {
    EXPECT_EQ(m, w.FmStates);
    EXPECT_TRUE(avail.contains(w.FmStates->frameGeometry()));
    const QRect ok(w.FmStates->BtnOK->mapTo(w.FmStates, QPoint(0, 0)), w.FmStates->BtnOK->size());
    EXPECT_TRUE(w.FmStates->rect().contains(ok));
    w.FmStates->done(QDialog::Rejected);
  });
  w.FmStates->ShowStates();
}

}  // namespace
}  // namespace nuv::testing
