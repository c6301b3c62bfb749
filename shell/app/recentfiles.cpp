/*
 * Each list lives in the program's QSettings as one string list, and no copy stays in the object:
 * Add and Remove read it with List, edit that copy and hand it to Store, which writes it whole and
 * syncs at once.
 */
#include "recentfiles.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace nuv {

namespace {

QString Key(TRecentFiles::Kind kind) {
  // Indexed by the value of Kind, so the order must follow the enum: Parameter 0, Driver 1, Output
  // 2.
  static const char* const keys[] = {"recent/parameterFiles", "recent/driverFiles",
                                     "recent/outputFiles"};
  return keys[kind];
}

}  // namespace

TRecentFiles::TRecentFiles(const std::string& program)
    : settings_("NUV", QString::fromStdString(program)) {}

std::vector<std::string> TRecentFiles::List(Kind kind) const {
  std::vector<std::string> list;
  for (const QString& f : settings_.value(Key(kind)).toStringList()) {
    if (list.size() == static_cast<size_t>(kMax)) break;
    if (!f.isEmpty()) list.push_back(f.toStdString());
  }
  return list;
}

void TRecentFiles::Add(Kind kind, const std::string& name) {
  if (name.empty()) return;
  const std::string full = QFileInfo(QString::fromStdString(name)).absoluteFilePath().toStdString();
  std::vector<std::string> list = List(kind);
  list.erase(std::remove(list.begin(), list.end(), full), list.end());
  list.insert(list.begin(), full);
  if (list.size() > static_cast<size_t>(kMax)) list.resize(kMax);
  Store(kind, list);
}

void TRecentFiles::Remove(Kind kind, const std::string& name) {
  // Names are compared as text with the full paths Add stored, so pass one as List returns it.
  std::vector<std::string> list = List(kind);
  list.erase(std::remove(list.begin(), list.end(), name), list.end());
  Store(kind, list);
}

void TRecentFiles::Store(Kind kind, const std::vector<std::string>& list) {
  QStringList l;
  for (const std::string& f : list) l << QString::fromStdString(f);
  settings_.setValue(Key(kind), l);
  settings_.sync();
}

}  // namespace nuv
