/*
 * Shows the session's driver data as editable text and writes the edited text back to a file.
 * FillMemo builds two heading lines, names and units, followed by one line per record read;
 * SaveDriverFile writes the memo's lines without parsing them. The document's modified flag links
 * the steps: filling and a completed save clear it, and closing asks about saving only while it is
 * set. The dialog's result, accepted or rejected, is what the caller gets from Execute.
 */
#include "note.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <vector>

#include "filedialogs.h"
#include "numfmt.h"
#include "windowsession.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

TFmNote::TFmNote(WindowSession& s, UiDialogs& dialogs, QWidget* parent)
    : QDialog(parent), s_(s), d_(dialogs) {
  setObjectName("FmNote");
  memo = new QPlainTextEdit(this);
  QFont f("Courier New");
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  memo->setFont(f);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setFrameShape(QFrame::NoFrame);
  BtnChoose = new QPushButton("C&hoose Driver File");
  BtnSave = new QPushButton("&Save File");
  BtnClose = new QPushButton("&Close");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(BtnChoose);
  bottom->addWidget(BtnSave);
  bottom->addWidget(BtnClose);
  bottom->addStretch(1);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 4);
  v->addWidget(memo, 1);
  v->addLayout(bottom);
  resize(760, 480);
  connect(BtnChoose, &QPushButton::clicked, this, [this] { BtnChooseClick(); });
  connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

// The memo is rebuilt from the session before each showing, so text left from an earlier one does
// not return.
int TFmNote::Execute() {
  FillMemo();
  return exec();
}

void TFmNote::FillMemo() {
  memo->clear();
  const ModelData& md = s_.md;
  const int nd = md.ModelDef.numdrivers;
  setWindowTitle(Q("Driver Variables - " +
                   (s_.drvFileName.empty() ? std::string("No driver file selected")
                                           : s_.drvFileName)));
  // A blank-separated driver file has fixed columns one wider than the
  // file's width, without commas.
  const bool fixed = s_.variant.driverSeparator == DriverSeparator::Blank;
  const int width = s_.variant.fileWidth + 1;
  auto field = [&](const std::string& text, bool last) {
    if (fixed) return PadRight(text, width, true);
    return last ? text : text + ", ";
  };
  std::string names = field("Time", false), units = field(md.ModelDef.timeunit, false);
  // Drivers are numbered from 1 in md.drive but from 0 in row, so drive[k] describes the values in
  // row[k - 1].
  for (int k = 1; k <= nd; ++k) {
    names += fixed ? field(md.drive[k].name, false) : md.drive[k].name + ", ";
    units += fixed ? field(md.drive[k].units, false) : md.drive[k].units + ", ";
  }
  QStringList lines{Q(names), Q(units)};
  if (!s_.drvFileName.empty()) {
    DriverFile file(DriverFormOf(s_.variant), md.caps.drivers);
    // At least one element, so that row.data() points at real storage even when there are no
    // drivers.
    std::vector<double> row(static_cast<size_t>(std::max(nd, 1)));
    try {
      s_.OpenDriverFile(file, md.drive, d_);
      double t = 0;
      while (file.ReadLine(t, nd, row.data())) {
        // With no drivers the time is the last field and takes no comma.
        std::string line = field(FloatToStr(t), nd == 0);
        for (int k = 0; k < nd; ++k) line += field(FloatToStr(row[static_cast<size_t>(k)]), k == nd - 1);
        lines << Q(line);
      }
    } catch (const std::exception& e) {
      // Lines read before the failure stay in the list and are still shown below, under the
      // headings.
      d_.Error(e.what());
    }
    file.Close();
  }
  memo->setPlainText(lines.join('\n'));
  // Loading is not an edit, so BtnCloseClick must not ask about it.
  memo->document()->setModified(false);
}

void TFmNote::BtnChooseClick() {
  Guarded(d_, [&] {
    if (chooseDriverFile) chooseDriverFile();
    FillMemo();
  });
}

void TFmNote::SaveDriverFile() {
  std::string name = s_.drvFileName;
  // Cancelling here leaves the session's file name and the modified flag as they were.
  if (!d_.SaveFile(SaveDriverFileSetup(), name)) return;
  s_.drvFileName = name;
  // Binary mode keeps line ends as a bare "\n" on every platform.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create file \"" + name + "\".");
  const QStringList lines = memo->toPlainText().split('\n');
  for (const QString& l : lines) out << S(l) << "\n";
  // Closing flushes what is still buffered, so the test after it also catches errors that appear
  // only then, such as a full disk.
  out.close();
  if (!out) throw EInOutError("Error writing file \"" + name + "\".");
  // Reached only when the whole file was written, since both failures above throw.
  s_.NewDriverFile = false;
  memo->document()->setModified(false);
}

void TFmNote::BtnSaveClick() {
  Guarded(d_, [&] { SaveDriverFile(); });
  accept();
}

// An unmodified memo closes without a question. Otherwise No closes without saving, and Yes goes
// through SaveDriverFile first.
void TFmNote::BtnCloseClick() {
  // Cancel goes back to editing.
  if (memo->document()->isModified()) {
    const Answer a = d_.Message(kDriversAboutToBeLost, MsgType::Warning, MsgButtons::YesNoCancel);
    if (a == Answer::Cancel) return;
    if (a == Answer::Yes) Guarded(d_, [&] { SaveDriverFile(); });
  }
  // Where Close answers Cancel, only "&Save File" makes the main window clear
  // its marks.
  if (s_.variant.driverEditorCloseCancels) QDialog::reject();
  else accept();
}

void TFmNote::keyPressEvent(QKeyEvent* e) {
  // Escape is the Close button's key.
  if (e->key() == Qt::Key_Escape) {
    // Passed on to QDialog, Escape would reject the dialog at once and skip the question about
    // unsaved changes.
    BtnCloseClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFmNote::reject() { QDialog::reject(); }

}  // namespace nuv
