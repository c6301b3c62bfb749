// A stand-in for the windows' dialogs in tests: every message, file dialog and
// input box is recorded, and the answers come from queues the test fills.
// Without a queued answer a message answers its first button's "positive"
// reply (OK or Yes) and a file dialog answers Cancel.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "uidialogs.h"

namespace nuv {

class ScriptedDialogs : public UiDialogs {
 public:
  struct Shown {
    std::string text;
    MsgType type;
    MsgButtons buttons;
  };
  struct FileAsked {
    bool save;
    FileDialogSetup setup;
    std::string startName;
  };

  Answer Message(const std::string& text, MsgType type, MsgButtons buttons) override {
    messages.push_back({text, type, buttons});
    if (!answers.empty()) {
      const Answer a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? Answer::Ok
                                                                        : Answer::Yes;
  }
  bool OpenFile(const FileDialogSetup& setup, std::string& name) override {
    return File(false, setup, name);
  }
  bool SaveFile(const FileDialogSetup& setup, std::string& name) override {
    return File(true, setup, name);
  }
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    inputs.push_back(caption + "|" + prompt);
    if (inputAnswers.empty()) return false;
    value = inputAnswers.front();
    inputAnswers.pop_front();
    return true;
  }

  // The texts shown so far, oldest first.
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages) t.push_back(m.text);
    return t;
  }
  void clear() {
    messages.clear();
    files.clear();
    inputs.clear();
  }

  std::vector<Shown> messages;
  std::vector<FileAsked> files;
  std::vector<std::string> inputs;
  std::deque<Answer> answers;
  // A file dialog's reply: the name chosen, or an empty string for Cancel.
  std::deque<std::string> fileAnswers;
  std::deque<std::string> inputAnswers;

 private:
  bool File(bool save, const FileDialogSetup& setup, std::string& name) {
    files.push_back({save, setup, name});
    if (fileAnswers.empty()) return false;
    std::string chosen = fileAnswers.front();
    fileAnswers.pop_front();
    if (chosen.empty()) return false;
    name = chosen;
    return true;
  }
};

}  // namespace nuv
