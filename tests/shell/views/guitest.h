// Shared pieces of the window tests: the test model bound into a program, a
// session with scripted dialogs, a way to act on a modal window once it is up,
// and the text of a file the windows wrote.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "presets.h"
#include "scripteddialogs.h"
#include "windowsession.h"
#include "tempfolder.h"
#include "testmodel.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace nuv::testing {

inline ProgramInfo TestProgram(ShellVariant variant, TestModel** model) {
  return {"testprog", "1.0", variant, [model] {
            auto m = std::make_unique<TestModel>();
            if (model) *model = m.get();
            return std::unique_ptr<Model>(std::move(m));
          }};
}

// The whole text of a file (empty when it cannot be read).
inline std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs `act` on the modal window that comes up next, once a modal loop runs
// (events processed before that, e.g. while a run works on its own thread,
// leave it waiting), or on null when none comes up within ten seconds.
inline void WhenModal(std::function<void(QWidget*)> act,
                      QDeadlineTimer deadline = QDeadlineTimer(10'000)) {
  QTimer::singleShot(0, [act, deadline] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w && !deadline.hasExpired()) return WhenModal(act, deadline);
    act(w);
  });
}

// Closes the next modal dialog with the given result.
inline void CloseModal(int result = QDialog::Accepted) {
  WhenModal([result](QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w)) d->done(result);
  });
}

class SessionTest : public ::testing::Test {
 protected:
  explicit SessionTest(ShellVariant variant = FullShell())
      : session(TestProgram(variant, &model)) {
    session.dialogs = &dialogs;
    session.Define();
    SetTestValues(session.md);
  }
  std::string Path(const std::string& name) const { return dir.file(name); }

  TempFolder dir;
  ScriptedDialogs dialogs;
  TestModel* model = nullptr;
  WindowSession session;
};

}  // namespace nuv::testing
