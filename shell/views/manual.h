// The user manual, shipped with the program as Markdown (the README and the
// pages of docs/) and shown in a window of its own, with its links and
// pictures, without a network.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QTextBrowser;

namespace nuv {

// Where the manual's first page is looked for, in order: the folder given by
// NUV_MANUAL_DIR, then share/doc/nuv-suite beside the program's folder (an
// installed program and the build tree alike).
std::vector<std::string> ManualFolders(const std::string& programDir);
// The first README.md found in those folders, or an empty string.
std::string FindManual(const std::string& programDir);

class TFmManual : public QDialog {
  Q_OBJECT
 public:
  explicit TFmManual(QWidget* parent = nullptr);
  // Shows the page (a Markdown or HTML file); false when it cannot be read.
  bool Open(const std::string& file);
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

}  // namespace nuv
