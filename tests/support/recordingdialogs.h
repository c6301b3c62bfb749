// A stand-in for the shell's messages in tests without windows: every
// message is recorded, and the answers come from a queue the test fills
// (OK or Yes when it is empty).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "dialogs.h"

namespace nuv::testing {

class RecordingDialogs : public Dialogs {
 public:
  struct Shown {
    std::string text;
    MsgType type;
    MsgButtons buttons;
  };
  Answer Message(const std::string& text, MsgType type, MsgButtons buttons) override {
    shown.push_back({text, type, buttons});
    if (!answers.empty()) {
      const Answer a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? Answer::Ok : Answer::Yes;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const Shown& s : shown) t.push_back(s.text);
    return t;
  }
  std::vector<Shown> shown;
  std::deque<Answer> answers;
};

}  // namespace nuv::testing
