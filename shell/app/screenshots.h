// Pictures of the main window, the options dialog and the parameter editor
// for the documentation.
#pragma once

#include <QString>

namespace nuv {

class TFmShellMain;

// Saves main-window.png, options-dialog.png and parameter-editor.png into
// `dir`; returns 0 when all three were written.
int TakeScreenshots(TFmShellMain& main, const QString& dir);

}  // namespace nuv
