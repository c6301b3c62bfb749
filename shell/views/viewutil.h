// Small helpers shared by the windows.
#pragma once

#include <QString>
#include <exception>
#include <string>

#include "dialogs.h"

namespace nuv {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// Runs one event handler; a failure it does not handle itself ends up in the
// error box, as the application's default error handling shows it, and the
// program goes on.
template <class F>
void Guarded(Dialogs& dialogs, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    dialogs.Error(e.what());
  }
}

}  // namespace nuv
