/*
 * Shows a fixed-size about box with a picture painted in code, the suite's version and the current
 * model's name and version. The constructor lays out the widgets and fills the two model labels;
 * showEvent fills them again at each showing, so a model description that changed since
 * construction still appears. The box holds only a reference to the model tables, which must
 * therefore outlive it.
 */
#include "aboutbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "stypes.h"
#include "suiteversion.h"
#include "viewutil.h"

namespace nuv {

namespace {

// Three plants of different heights on one plot.
QPixmap Plants(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(QColor(205, 228, 245));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRectF(0, h * 0.8, w, h * 0.2), QColor(120, 90, 60));
  const QColor leaves[3] = {QColor(40, 140, 60), QColor(90, 170, 60), QColor(20, 100, 80)};
  const double heights[3] = {0.55, 0.35, 0.45};
  for (int i = 0; i < 3; ++i) {
    // Stems stand at 0.2, 0.5 and 0.8 of the width. In a 64-pixel picture the first has x = 12.8
    // and top = 64 * (0.8 - 0.55) = 16: its crown spans 16 to 28.8, and the stem rises from the
    // ground at 51.2 to 22.4, so its end is hidden by the crown painted after it.
    const double x = w * (0.2 + 0.3 * i);
    const double top = h * (0.8 - heights[i]);
    p.setPen(QPen(QColor(70, 50, 30), 2));
    p.drawLine(QPointF(x, h * 0.8), QPointF(x, top + h * 0.1));
    p.setPen(Qt::NoPen);
    p.setBrush(leaves[i]);
    p.drawEllipse(QRectF(x - w * 0.11, top, w * 0.22, h * 0.2));
  }
  return pm;
}

}  // namespace

TFmSpeciesAbout::TFmSpeciesAbout(const ModelData& md, QWidget* parent)
    : QDialog(parent), md_(md) {
  setObjectName("FmAbout");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  image = new QLabel;
  image->setPixmap(Plants(64, 64));
  image->setFixedSize(64, 64);
  LblMaker = new QLabel(QString("Ecosystem Modelling Group\nNUV modelling suite, version ") + kSuiteVersion);
  LblModelName = new QLabel;
  LblVersion = new QLabel;
  memo = new QPlainTextEdit(kMoreInformation);
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setFixedHeight(memo->fontMetrics().height() * 3);
  auto* ok = new QPushButton("&OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });

  auto* g = new QGridLayout;
  g->addWidget(image, 0, 0, 3, 1, Qt::AlignTop);
  g->addWidget(LblMaker, 0, 1);
  g->addWidget(LblModelName, 1, 1);
  g->addWidget(LblVersion, 2, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(g);
  v->addWidget(memo);
  v->addWidget(ok, 0, Qt::AlignHCenter);
  resize(300, 200);
  SetModelLabels();
}

void TFmSpeciesAbout::SetModelLabels() {
  LblModelName->setText(Q(md_.ModelDef.modelname));
  LblVersion->setText(Q("Version " + md_.ModelDef.versionnumber));
}

int TFmSpeciesAbout::Execute() { return exec(); }

void TFmSpeciesAbout::showEvent(QShowEvent* e) {
  SetModelLabels();
  QDialog::showEvent(e);
}

}  // namespace nuv
