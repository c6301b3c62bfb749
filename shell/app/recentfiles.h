// The files a program's user chose lately, kept between sessions: the last
// eight parameter, driver and output files, most recent first.
#pragma once

#include <QSettings>
#include <string>
#include <vector>

namespace nuv {

class TRecentFiles {
 public:
  enum Kind { Parameter, Driver, Output };
  static constexpr int kMax = 8;

  // The lists of one program, in the user's settings for that program.
  explicit TRecentFiles(const std::string& program);

  std::vector<std::string> List(Kind kind) const;
  // Puts the file first (by its full path), dropping an older entry of it and
  // any beyond the eighth.
  void Add(Kind kind, const std::string& name);
  void Remove(Kind kind, const std::string& name);

 private:
  void Store(Kind kind, const std::vector<std::string>& list);
  QSettings settings_;
};

}  // namespace nuv
