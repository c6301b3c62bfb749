// The windows' one way of asking the user something: message boxes, the file
// open and save dialogs and the one-line input box. Every window calls these
// virtual methods, so tests replace the whole set with scripted answers
// (see scripteddialogs.h) and check the texts, icons and buttons asked.
#pragma once

#include <string>

#include "dialogs.h"

class QWidget;

namespace nuv {

// One file dialog: title, filter in the "Text|pattern|Text|pattern" form the
// programs state their filters in, default extension (without the point) and
// the prompts it makes.
struct FileDialogSetup {
  std::string title;
  std::string filter;
  std::string defaultExt;
  bool mustExist = false;        // open: the chosen file must exist
  bool createPrompt = false;     // open: a missing file may be chosen after asking
  bool overwritePrompt = false;  // save: ask before choosing an existing file
};

class UiDialogs : public Dialogs {
 public:
  explicit UiDialogs(QWidget* parent = nullptr) : parent_(parent) {}

  // A modal message box with the icon of `type` and the buttons of `buttons`.
  Answer Message(const std::string& text, MsgType type, MsgButtons buttons) override;

  // The open dialog, starting on `name` (its folder, else the current directory).
  // On OK `name` receives the chosen file and true comes back; Cancel leaves it.
  virtual bool OpenFile(const FileDialogSetup& setup, std::string& name);
  // The save dialog, likewise.
  virtual bool SaveFile(const FileDialogSetup& setup, std::string& name);
  // The one-line input box: true with the text on OK.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value);

  // Parent window of the boxes (the main window once it exists).
  void SetParent(QWidget* parent) { parent_ = parent; }
  QWidget* parent() const { return parent_; }
  // The window a box or dialog shown now belongs to: the modal window in use
  // (an editor, the error window), else the active window, else the parent.
  // Boxes come up in front of it, and stay on top with it when it does.
  QWidget* Owner() const;

  // "Text|*.a|All|*.*" -> "Text (*.a);;All (*.*)" for the toolkit's dialogs.
  static std::string QtFilter(const std::string& filter);

 private:
  QWidget* parent_;
};

}  // namespace nuv
