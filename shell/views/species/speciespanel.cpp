/*
 * Takes the species count from an edit box and runs the species set-up with it, once. Each edit of
 * the text goes through EdNumSpeciesChange; the first one that yields a number sets done_, locks
 * the box and calls chosen. Until then an event filter sends the focus back to a box left empty.
 */
#include "speciespanel.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "session.h"
#include "speciessetup.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

TSpeciesPanel::TSpeciesPanel(Session& s, UiDialogs& dialogs, QWidget* parent)
    : QWidget(parent), s_(s), d_(dialogs) {
  setObjectName("PnSpecies");
  LblWelcome = new QLabel(kWelcomeText);
  LblWelcome->setObjectName("LblWelcome");
  QFont big = LblWelcome->font();
  // pointSizeF() is -1 for a font sized in pixels; 9 points then serve as the base, giving 21.6.
  big.setPointSizeF((big.pointSizeF() > 0 ? big.pointSizeF() : 9) * 2.4);
  big.setBold(true);
  LblWelcome->setFont(big);
  LblDirections = new QLabel(kDirectionsText);
  LblDirections->setObjectName("LblDirections");
  LblNumSpecies = new QLabel(kNumSpeciesLabel);
  const SpeciesCapability* species = s_.model->speciesCapability();
  LblMaximum = new QLabel(species ? QString::fromStdString(MaxSpeciesLabel(*species)) : QString());
  EdNumSpecies = new QLineEdit;
  EdNumSpecies->setObjectName("EdNumSpecies");
  EdNumSpecies->setMaximumWidth(40);
  LblNumSpecies->setBuddy(EdNumSpecies);

  auto* g = new QGridLayout(this);
  g->addWidget(LblWelcome, 0, 0, 1, 3, Qt::AlignHCenter);
  g->addWidget(LblDirections, 1, 0, 1, 3, Qt::AlignHCenter);
  g->addWidget(LblNumSpecies, 2, 0, Qt::AlignRight);
  g->addWidget(EdNumSpecies, 2, 1);
  g->addWidget(LblMaximum, 2, 2, Qt::AlignLeft);

  connect(EdNumSpecies, &QLineEdit::textChanged, this, [this] { EdNumSpeciesChange(); });
  EdNumSpecies->installEventFilter(this);
}

void TSpeciesPanel::EdNumSpeciesChange() {
  if (done_) return;
  std::optional<int> n;
  try {
    n = SetNumSpecies(s_, S(EdNumSpecies->text()));
  } catch (const std::exception& e) {
    d_.Error(e.what());
    return;
  }
  // No number and no error: the box stays open for further typing.
  if (!n) return;
  done_ = true;
  {
    // The box shows the number actually used.
    const QSignalBlocker block(EdNumSpecies);
    // The blocker keeps this setText from emitting textChanged and so from reaching the handler
    // again.
    EdNumSpecies->setText(QString::number(*n));
  }
  for (QLabel* l : {LblWelcome, LblDirections}) {
    l->hide();
    l->setEnabled(false);
  }
  EdNumSpecies->setEnabled(false);
  if (chosen) chosen(*n);
}

void TSpeciesPanel::EdNumSpeciesExit() {
  // The focus change is still under way when FocusOut arrives, so the refocus waits for the next
  // pass of the event loop. With the box as the timer's context, the call is dropped if the box is
  // destroyed first. A box disabled after a successful choice is left alone.
  if (EdNumSpecies->isEnabled() && EdNumSpecies->text().isEmpty())
    QTimer::singleShot(0, EdNumSpecies, [this] { EdNumSpecies->setFocus(); });
}

bool TSpeciesPanel::eventFilter(QObject* o, QEvent* e) {
  if (o == EdNumSpecies && e->type() == QEvent::FocusOut) EdNumSpeciesExit();
  return QWidget::eventFilter(o, e);
}

}  // namespace nuv
