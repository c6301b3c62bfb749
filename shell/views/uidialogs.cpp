/*
 * Builds a fresh modal window for each question, runs it, and hands back an Answer, or a bool with
 * the caller's string changed only on acceptance. Owner picks the window in use at that moment,
 * and BelongTo passes on its stay-on-top flag so that the box is not hidden behind it. The two
 * file dialogs loop: a No to their create or replace question, put through Message, shows the
 * dialog again, while cancelling the dialog itself ends the call.
 */
#include "uidialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

namespace nuv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A box or dialog over `owner`: in front of it, and on top when it is.
void BelongTo(QWidget* box, QWidget* owner) {
  if (owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// The result may be a file path as well as a folder. QFileInfo gives "." as the path of a bare
// name such as run.par, which is then placed in the current directory; a name with a folder passes
// unchanged.
QString StartFolder(const std::string& name) {
  if (name.empty()) return QDir::currentPath();
  QFileInfo fi(Q(name));
  if (fi.path() == "." || fi.path().isEmpty()) return QDir::current().filePath(Q(name));
  return Q(name);
}

// Appends the default extension when the user typed a name without one.
std::string WithExtension(const QString& file, const std::string& ext) {
  QFileInfo fi(file);
  // With the extension par, "data" becomes "data.par" and "data.txt" stays. A name ending in a
  // point also has an empty suffix, so the last test keeps "data." from becoming "data..par".
  if (!ext.empty() && fi.suffix().isEmpty() && !fi.fileName().endsWith('.'))
    return (file + "." + Q(ext)).toStdString();
  return file.toStdString();
}

}  // namespace

std::string UiDialogs::QtFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList out;
  // Parts are taken in pairs; a text left without a pattern is dropped, and an empty filter gives
  // an empty result.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    // Qt separates the patterns of one filter by spaces, so "*.a;*.b" becomes "*.a *.b".
    const QString pattern = QString(parts[i + 1]).replace(';', ' ');
    if (!text.contains('(')) text += " (" + pattern + ")";
    out << text;
  }
  return out.join(";;").toStdString();
}

QWidget* UiDialogs::Owner() const {
  // The modal window comes first because it blocks input to the others; a box over one of those
  // could end up behind it.
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  return parent_;
}

Answer UiDialogs::Message(const std::string& text, MsgType type, MsgButtons buttons) {
  QWidget* owner = Owner();
  QMessageBox box(owner);
  BelongTo(&box, owner);
  switch (type) {
    case MsgType::Warning: box.setIcon(QMessageBox::Warning); box.setWindowTitle("Warning"); break;
    case MsgType::Error: box.setIcon(QMessageBox::Critical); box.setWindowTitle("Error"); break;
    case MsgType::Information:
      box.setIcon(QMessageBox::Information);
      box.setWindowTitle("Information");
      break;
    case MsgType::Confirmation:
      box.setIcon(QMessageBox::Question);
      box.setWindowTitle("Confirm");
      break;
  }
  box.setText(Q(text));
  switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    // Cancel, or a result that is none of the buttons above, ends here. A Yes/No question offers
    // no Cancel, so it counts as No there.
    default: return buttons == MsgButtons::YesNo ? Answer::No : Answer::Cancel;
  }
}

bool UiDialogs::OpenFile(const FileDialogSetup& setup, std::string& name) {
  // `name` is assigned only once a choice is final, so after a No the dialog starts again from the
  // caller's name, not from the refused one.
  for (;;) {
    QFileDialog d(Owner(), Q(setup.title), StartFolder(name), Q(QtFilter(setup.filter)));
    BelongTo(&d, Owner());
    d.setAcceptMode(QFileDialog::AcceptOpen);
    // A file that does not exist yet can be named only when the dialog offers
    // to create it.
    d.setFileMode(setup.createPrompt || !setup.mustExist ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    if (!setup.defaultExt.empty()) d.setDefaultSuffix(Q(setup.defaultExt));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    const std::string chosen = WithExtension(d.selectedFiles().first(), setup.defaultExt);
    // The check uses the completed name, the one the caller receives. Nothing is created here; a
    // Yes merely lets the missing name through.
    if (setup.createPrompt && !QFileInfo::exists(Q(chosen))) {
      const std::string ask = chosen + "\nThis file does not exist.\nDo you want to create it?";
      if (Message(ask, MsgType::Confirmation, MsgButtons::YesNo) != Answer::Yes) continue;
    }
    name = chosen;
    return true;
  }
}

bool UiDialogs::SaveFile(const FileDialogSetup& setup, std::string& name) {
  for (;;) {
    QFileDialog d(Owner(), Q(setup.title), StartFolder(name), Q(QtFilter(setup.filter)));
    BelongTo(&d, Owner());
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // The overwrite question is asked through Message so that it is one of ours.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!setup.defaultExt.empty()) d.setDefaultSuffix(Q(setup.defaultExt));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    const std::string chosen = WithExtension(d.selectedFiles().first(), setup.defaultExt);
    // Tested after the extension is added: typing "run" with the extension out asks about run.out,
    // the file at stake.
    if (setup.overwritePrompt && QFileInfo::exists(Q(chosen))) {
      const std::string ask = chosen + " already exists.\nDo you want to replace it?";
      if (Message(ask, MsgType::Warning, MsgButtons::YesNo) != Answer::Yes) continue;
    }
    name = chosen;
    return true;
  }
}

bool UiDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
  QInputDialog d(Owner());
  BelongTo(&d, Owner());
  d.setWindowTitle(Q(caption));
  d.setLabelText(Q(prompt));
  d.setTextValue(Q(value));
  const bool ok = d.exec() == QDialog::Accepted;
  // An empty text accepted with OK still counts as an answer: true comes back and `value` becomes
  // empty.
  if (ok) value = d.textValue().toStdString();
  return ok;
}

}  // namespace nuv
