// The pictures of the multi-species program for the documentation: its main
// window after three species were chosen and the example files named, and the
// chart of the three species' carbon after a run of 300 years.
// Usage: speciesshot EXAMPLES_DIR OUTPUT_DIR
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <clocale>
#include <iostream>

#include "display.h"
#include "nuvspecies/nuvspecies.h"
#include "presets.h"
#include "speciesmain.h"
#include "screenshots.h"
#include "windowsession.h"
#include "speciespanel.h"
#include "uidialogs.h"

namespace {

bool Save(QWidget* w, const QString& file) {
  const bool ok = nuv::SaveWindowPicture(w, file);
  if (!ok) std::cerr << "cannot write " << file.toStdString() << "\n";
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: speciesshot EXAMPLES_DIR OUTPUT_DIR\n";
    return 2;
  }
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const std::string ex = std::string(argv[1]) + "/nuvspecies/";
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);

  nuv::WindowSession session(nuv::ProgramInfo{"nuvspecies", "docs", nuv::SimpleShell(),
                                        [] { return nuv::MakeSpeciesModel(); }});
  nuv::UiDialogs dialogs;
  nuv::TFmSpeciesMain w(session, dialogs);
  w.show();
  w.PnSpecies->EdNumSpecies->setText("3");
  w.ChooseFiles(ex + "species3.par", ex + "species.drr",
                QDir::temp().filePath("nuvspecies-docs.out").toStdString());
  w.EdStopTime->setText("300");
  w.MEStopTimeChange();
  int failures = 0;
  if (!Save(&w, out + "/nuvspecies-main.png")) ++failures;

  w.BtnRunClick();
  nuv::TDataForm* d = w.FmDisplay;
  d->TableMode = false;
  d->resize(1100, 760);
  d->show();
  d->PrepareShow();
  QListWidget* list = d->SeriesList();
  for (int i = 0; i < list->count(); ++i) {
    const QString t = list->item(i)->text();
    list->item(i)->setSelected(t == "Sp. 1 C" || t == "Sp. 2 C" || t == "Sp. 3 C");
  }
  d->UpdateChart();
  if (!Save(d, out + "/nuvspecies-chart.png")) ++failures;
  d->hide();
  QFile::remove(QDir::temp().filePath("nuvspecies-docs.out"));
  return failures == 0 ? 0 : 1;
}
