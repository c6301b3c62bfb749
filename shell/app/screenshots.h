// Pictures of the main window, the options dialog and the parameter editor
// for the documentation.
#pragma once

#include <QString>

namespace nuv {

class TFmShellMain;
class TFmOptions;

// Saves main-window.png, options-dialog.png (when the window has an options
// dialog) and parameter-editor.png into `dir`; returns 0 when all were written.
int TakeScreenshots(TFmShellMain& main, TFmOptions* options, const QString& dir);

}  // namespace nuv
