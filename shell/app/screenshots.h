// Pictures of the main window, the options dialog and the parameter editor
// for the documentation.
#pragma once

#include <QString>

class QWidget;

namespace nuv {

class TFmShellMain;
class TFmOptions;

// Lets pending window events settle, then saves a picture of `w` as PNG;
// false when the file could not be written.
bool SaveWindowPicture(QWidget* w, const QString& file);

// Saves main-window.png, options-dialog.png (when the window has an options
// dialog) and parameter-editor.png into `dir`; returns 0 when all were written.
int TakeScreenshots(TFmShellMain& main, TFmOptions* options, const QString& dir);

}  // namespace nuv
