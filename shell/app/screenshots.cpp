/*
 * Shows each window, waits for it to settle, grabs it and hides the dialogs again, counting the
 * pictures that could not be saved so that one failure does not stop the rest.
 */
#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QThread>

#include "frontend.h"
#include "options.h"
#include "params.h"
#include "windowsession.h"

namespace nuv {

namespace {

// Events are handled in 20 rounds with a 20 ms sleep after each, at least 400 ms in all, so that
// late layout and paint events are delivered before the grab.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
}


}  // namespace

bool SaveWindowPicture(QWidget* w, const QString& file) {
  Settle();
  return w->grab().save(file, "PNG");
}

int TakeScreenshots(TFmShellMain& main, TFmOptions* options, const QString& dir) {
  QDir().mkpath(dir);
  int failures = 0;
  main.show();
  if (!SaveWindowPicture(&main, dir + "/main-window.png")) ++failures;

  // The run options page with a special run chosen, so that its choices show
  // (the multi-species program has no options dialog).
  if (options) {
    const TRunOptions kept = main.session().options.current;
    main.session().options.current.NormalRun = false;
    main.session().options.current.RepeatDrivers = true;
    main.session().options.current.RepeatDriveTime = 365;
    options->Prepare(TFmOptions::RunOptionsPage);
    options->show();
    if (!SaveWindowPicture(options, dir + "/options-dialog.png")) ++failures;
    options->hide();
    // The sample choices were written into the session itself, so the kept options must go back
    // before the dialog is updated.
    main.session().options.current = kept;
    options->UpdateFmRunOptions();
  }

  main.FmParameter->PrepareShow();
  main.FmParameter->resize(900, 560);
  main.FmParameter->show();
  if (!SaveWindowPicture(main.FmParameter, dir + "/parameter-editor.png")) ++failures;
  main.FmParameter->hide();
  return failures == 0 ? 0 : 1;
}

}  // namespace nuv
