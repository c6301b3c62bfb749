// The one interface through which the shell asks the user something or tells
// them something. The windows answer it with message boxes; the command line
// prints to stderr; tests answer it with scripted replies.
#pragma once

#include <string>

namespace nuv {

enum class MsgType { Warning, Error, Information, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual Answer Message(const std::string& text, MsgType type, MsgButtons buttons) = 0;

  void Error(const std::string& text) { Message(text, MsgType::Error, MsgButtons::Ok); }
  void Warning(const std::string& text) { Message(text, MsgType::Warning, MsgButtons::Ok); }
  bool AskYesNo(const std::string& text) {
    return Message(text, MsgType::Confirmation, MsgButtons::YesNo) == Answer::Yes;
  }
};

// Answers nothing and shows nothing: for batch runs where no question may be asked.
class SilentDialogs : public Dialogs {
 public:
  Answer Message(const std::string&, MsgType, MsgButtons buttons) override {
    return buttons == MsgButtons::Ok ? Answer::Ok : Answer::No;
  }
};

}  // namespace nuv
