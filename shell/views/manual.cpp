/*
 * Locates the first page of the manual and shows it in a dialog around a text browser. FindManual
 * tries the folders from ManualFolders in turn and gives a path that TFmManual::Open can load;
 * Open checks the file again, so it can also be given a path from elsewhere. The browser's own
 * history drives the Back and Contents buttons.
 */
#include "manual.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>

namespace nuv {

std::vector<std::string> ManualFolders(const std::string& programDir) {
  std::vector<std::string> folders;
  // A variable that is unset or set to nothing adds no folder.
  if (const char* dir = std::getenv("NUV_MANUAL_DIR"); dir && *dir) folders.emplace_back(dir);
  if (!programDir.empty()) folders.push_back(programDir + "/../share/doc/nuv-suite");
  return folders;
}

std::string FindManual(const std::string& programDir) {
  for (const std::string& folder : ManualFolders(programDir)) {
    const QFileInfo page(QString::fromStdString(folder + "/README.md"));
    // Cleaning folds the ".." away: a program in /opt/nuv/bin yields
    // /opt/nuv/share/doc/nuv-suite/README.md.
    if (page.isFile() && page.isReadable()) return QDir::cleanPath(page.absoluteFilePath()).toStdString();
  }
  return {};
}

TFmManual::TFmManual(QWidget* parent) : QDialog(parent) {
  setObjectName("FmManual");
  setWindowTitle("User Manual");
  browser_ = new QTextBrowser(this);
  // Pages of the manual open here; addresses on the web go to the browser.
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(true);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* back = buttons->addButton("&Back", QDialogButtonBox::ActionRole);
  QPushButton* home = buttons->addButton("&Contents", QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Close);
  // The signal reports only later changes, so the starting state is set by hand.
  back->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(home, &QPushButton::clicked, browser_, &QTextBrowser::home);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* v = new QVBoxLayout(this);
  v->addWidget(browser_, 1);
  v->addWidget(buttons);
  resize(900, 680);
}

bool TFmManual::Open(const std::string& file) {
  const QFileInfo page(QString::fromStdString(file));
  if (!page.isFile() || !page.isReadable()) return false;
  browser_->clearHistory();
  browser_->setSearchPaths({page.absolutePath()});
  const QUrl url = QUrl::fromLocalFile(page.absoluteFilePath());
  // The suffix alone picks the format, in either case: README.MD is read as Markdown, and a suffix
  // other than md as HTML.
  browser_->setSource(url, page.suffix().compare("md", Qt::CaseInsensitive) == 0
                               ? QTextDocument::MarkdownResource
                               : QTextDocument::HtmlResource);
  // A page that loads but has no content also counts as a failure.
  return !browser_->document()->isEmpty();
}

}  // namespace nuv
