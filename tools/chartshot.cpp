// Draws the output display's chart of a nuv2005d output file into a PNG, as a
// modeller sees it: the window with the chart, its legend, the series list and
// the calibration panel.
//
//   chartshot OUTPUT.out PICTURE.png MODE [--par FILE.par] "Series 1" "Series 2" ...
//   (MODE: 0 actual values, 1 relative change, 2 cumulative change)
#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration.h"
#include "dialogs.h"
#include "display.h"
#include "nuv2005d/nuv2005d.h"
#include "paramlist.h"
#include "presets.h"
#include "windowsession.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: chartshot OUTPUT PICTURE MODE SERIES...\n");
    return 2;
  }
  const nuv::ProgramInfo info{"nuv2005d", "shot", nuv::CompactShell(),
                              [] { return nuv::MakeNuv2005dModel(); }};
  nuv::WindowSession s(info);
  s.Define();
  nuv::SilentDialogs dialogs;
  nuv::TDataForm form(s, dialogs);
  form.resize(1400, 900);
  form.DisplayFile = argv[1];
  form.TableMode = false;
  form.show();
  form.PrepareShow();
  int first = 4;
  if (argc > 5 && std::string(argv[4]) == "--par") {
    s.ReadParams(argv[5]);
    first = 6;
  }
  std::vector<std::string> names(argv + first, argv + argc);
  QListWidget* lb = form.SeriesList();
  for (int i = 0; i < lb->count(); ++i)
    for (const std::string& n : names)
      if (lb->item(i)->text().toStdString() == n) lb->item(i)->setSelected(true);
  form.SetPlotAs(std::atoi(argv[3]));
  // Two parameters pinned to the calibration panel.
  const auto& md = s.md;
  for (int n = 1; n <= 2 && n <= md.ModelDef.numparams; ++n) form.Panel()->Pin(n, md.par[n].symbol);
  form.UpdateChart();
  for (int i = 0; i < 5; ++i) app.processEvents();
  if (!form.grab().save(argv[2])) {
    std::fprintf(stderr, "could not write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
