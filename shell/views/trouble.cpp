/*
 * Implements two dialogs: an error box with a clickable picture beside the message, and an about
 * box for the shell and the current model. The error box is reusable: ShowError replaces the
 * message and blocks until the box is closed, while clicks on the picture arrive through an event
 * filter and open a further message. The about box is built with empty model fields, so Fill has
 * to run before it is shown. Two helpers supply the painted picture and the read-only memos.
 */
#include "trouble.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "stypes.h"
#include "suiteversion.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace {

// A plain drawn picture: a leaf on a sky-coloured ground.
QPixmap Picture(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(QColor(200, 225, 245));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 140, 60));
  p.setPen(QPen(QColor(20, 80, 30), 3));
  // The leaf covers 0.25 to 0.7 of the height, so the stem, starting at 0.7, joins its lower edge.
  // The vein at 0.48 runs close to the leaf's middle, 0.475.
  p.drawEllipse(QRectF(w * 0.2, h * 0.25, w * 0.6, h * 0.45));
  p.drawLine(QPointF(w * 0.5, h * 0.7), QPointF(w * 0.5, h * 0.92));
  p.setPen(QPen(QColor(20, 80, 30), 2));
  p.drawLine(QPointF(w * 0.22, h * 0.48), QPointF(w * 0.78, h * 0.48));
  return pm;
}

// The memo is returned without a parent. The layout it is added to gives it one, and that parent
// then deletes it.
QPlainTextEdit* Memo(const QString& text, bool grey) {
  auto* m = new QPlainTextEdit(text);
  m->setReadOnly(true);
  m->setFrameShape(QFrame::NoFrame);
  if (grey) {
    QPalette pal = m->palette();
    pal.setColor(QPalette::Base, QColor(212, 208, 200));
    m->setPalette(pal);
  }
  return m;
}

}  // namespace

TFmTrouble::TFmTrouble(UiDialogs& dialogs, bool topmost, QWidget* parent, bool older)
    : QDialog(parent), d_(dialogs), older_(older) {
  setObjectName("FmTrouble");
  setWindowTitle("Error");
  // Done before the first showing, because changing a window flag on a visible widget hides it.
  if (topmost) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  image = new QLabel;
  // The older look has a taller picture, and the height passed to resize below follows it: 320 for
  // a picture of 297, 240 for one of 201.
  const QSize picture = older ? QSize(241, 297) : QSize(212, 201);
  image->setPixmap(Picture(picture.width(), picture.height()));
  image->setFixedSize(picture);
  image->setScaledContents(true);
  image->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so eventFilter picks the mouse release out of the label's
  // events.
  image->installEventFilter(this);
  auto* hint = Memo("Having trouble \nparameterizing?\nClick the icon on the left.", false);
  hint->setFixedHeight(hint->fontMetrics().height() * 4);
  BtnOK = new QPushButton("&OK");
  BtnOK->setDefault(true);
  errorMemo = Memo("", true);
  auto* right = new QVBoxLayout;
  right->addWidget(hint);
  right->addWidget(BtnOK, 0, Qt::AlignLeft);
  // The stretch gives the error text whatever height the hint and the button leave over.
  right->addWidget(errorMemo, 1);
  auto* h = new QHBoxLayout(this);
  h->addWidget(image, 0, Qt::AlignTop);
  h->addLayout(right, 1);
  resize(560, older ? 320 : 240);
  connect(BtnOK, &QPushButton::clicked, this, [this] { accept(); });
}

int TFmTrouble::ShowError(const QString& message) {
  // Cleared first, so that a box used again shows only the latest message.
  errorMemo->clear();
  errorMemo->appendPlainText(message);
  return exec();
}

void TFmTrouble::ImageClick() {
  d_.Message(older_ ? kTakeABreakOlder : kTakeABreak, MsgType::Confirmation, MsgButtons::Ok);
}

bool TFmTrouble::eventFilter(QObject* o, QEvent* e) {
  if (o == image && e->type() == QEvent::MouseButtonRelease) {
    ImageClick();
    // Returning true ends the handling here, so the label itself does not get the release; other
    // events go on to the base class.
    return true;
  }
  return QDialog::eventFilter(o, e);
}

TFmAbout::TFmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("FmAbout");
  auto* left = new QFrame;
  left->setFrameShape(QFrame::StyledPanel);
  auto* lv = new QVBoxLayout(left);
  auto* title = new QLabel("Window's Shell");
  QFont tf = title->font();
  tf.setBold(true);
  // tf is used again for the right panel's heading, so both headings stay alike.
  tf.setPointSizeF(tf.pointSizeF() * 1.3);
  title->setFont(tf);
  lv->addWidget(title);
  lv->addWidget(new QLabel("Vantor Application"));
  lv->addWidget(new QLabel(QString("NUV modelling suite, version ") + kSuiteVersion));
  lv->addWidget(new QLabel("Ecosystem Modelling Group"));
  lv->addWidget(new QLabel("Simulation shell for plant and soil models:\n"
                           "parameters, drivers, runs, output and calibration."));
  lv->addWidget(new QLabel("Built with support for ecosystem research."));
  lv->addStretch(1);

  auto* right = new QFrame;
  right->setFrameShape(QFrame::StyledPanel);
  auto* rv = new QVBoxLayout(right);
  auto* title2 = new QLabel("Current Model");
  title2->setFont(tf);
  LblModelName = new QLabel;
  LblVersion = new QLabel;
  contactMemo = Memo("", false);
  rv->addWidget(title2);
  rv->addWidget(LblModelName);
  rv->addWidget(LblVersion);
  rv->addWidget(contactMemo, 1);

  auto* ok = new QPushButton("&OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  auto* panels = new QHBoxLayout;
  panels->addWidget(left);
  panels->addWidget(right);
  auto* v = new QVBoxLayout(this);
  v->addLayout(panels, 1);
  v->addWidget(ok, 0, Qt::AlignHCenter);
  resize(560, 280);
}

void TFmAbout::Fill(const ModelData& md) {
  const TModelDef& d = md.ModelDef;
  setWindowTitle(Q("About " + d.modelname));
  LblModelName->setText(Q(d.modelname));
  LblVersion->setText(Q(d.versionnumber));
  // The title and the labels follow each call, but the contact text is written by the first call
  // only and stays as it was then.
  if (filled_) return;
  filled_ = true;
  contactMemo->setPlainText("For more information contact:");
  // Each field becomes a line of its own, and an empty field leaves a blank line.
  for (const std::string& line :
       {d.contactperson, d.contactaddress1, d.contactaddress2, d.contactaddress3})
    contactMemo->appendPlainText(Q(line));
}

}  // namespace nuv
