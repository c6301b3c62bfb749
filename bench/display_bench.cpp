// Loading and charting a century of daily output in the output display:
// 36,500 rows of the nuviv_r2 width (14 drivers, 80 states, 166 model
// processes: 261 columns). Prints the time of writing the file, of loading it
// into the display, of a ten-series chart update, and the peak memory.
//
//   display_bench [rows]     (QT_QPA_PLATFORM=offscreen when no display)
#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <QListWidget>

#include "dialogs.h"
#include "display.h"
#include "outputfile.h"
#include "presets.h"
#include "windowsession.h"

namespace {

class WideModel : public nuv::Model {
 public:
  void Define(nuv::ModelData& md) override {
    auto& d = md.ModelDef;
    d.modelname = "Wide";
    d.timeunit = "day";
    d.numstates = 80;
    for (int k = 1; k <= 80; ++k)
      nuv::SetState(md, k, "State " + std::to_string(k), "g m-2", "s" + std::to_string(k));
    // Processes share one numbering with the states: slots 1 to 80 go with the states, so the
    // model's own processes start at 81 and end at 246.
    d.numprocesses = 80 + 166;
    for (int k = 81; k <= d.numprocesses; ++k)
      nuv::SetProcess(md, k, "Process " + std::to_string(k), "g m-2 d-1", "p" + std::to_string(k), 0);
    d.numdrivers = 14;
    for (int k = 1; k <= 14; ++k)
      nuv::SetDriver(md, k, "Driver " + std::to_string(k), "-", "d" + std::to_string(k));
    nuv::BuildDerivedProcesses(md);
  }
  // Empty because no run is made here: main puts made-up values straight into the session's tables
  // and writes them out.
  void Derivs(nuv::DerivCall&) override {}
  nuv::Capacities capacities() const override { return {150, 75, 500, 500}; }
  std::unique_ptr<nuv::Model> Clone() const override { return std::make_unique<WideModel>(*this); }
};

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The high-water mark of the whole process, which never falls. The difference of two readings is
// therefore only the growth beyond the earlier peak, and memory reused below that peak does not
// show. Linux gives ru_maxrss in KiB.
long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the QApplication is constructed, since Qt chooses its platform plugin
  // there. A platform or display already set in the environment is left as it is.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 36500;

  nuv::ProgramInfo info{"nuviv_r2", "bench", nuv::FullShell(),
                        [] { return std::make_unique<WideModel>(); }};
  nuv::WindowSession s(info);
  s.Define();
  const auto& d = s.md.ModelDef;
  const std::string file =
      (std::filesystem::temp_directory_path() / "display_bench.out").string();

  const long before = PeakKiB();
  auto t0 = std::chrono::steady_clock::now();
  {
    nuv::OutputWriter w(s.outputForm);
    w.Open(file, s.md, false);
    for (int r = 0; r < rows; ++r) {
      const double t = r + 1;
      for (int k = 1; k <= d.numdrivers; ++k) s.md.drive[k].value = 10 + 5 * std::sin(t / 58.0 + k);
      // A slow drift with a small wave, so that the numbers change from row to row: State 1 goes
      // from about 1001.37 on day 1 to about 14505.86 on day 36500.
      for (int k = 1; k <= d.numstates; ++k) s.md.stat[k].value = 1000 * k + t * 0.37 + std::cos(t / 365.0 * k);
      for (int k = d.numstates + 1; k <= d.numprocesses; ++k)
        s.md.proc[k].value = 0.001 * k * (1 + std::sin(t / 365.0 * 6.283));
      w.WriteRow(t, s.md);
    }
    w.Close();
  }
  const double tWrite = Seconds(t0);
  // Taken after the writer is closed, so that the size covers every row; the MB/s figures below
  // rest on it.
  const auto size = std::filesystem::file_size(file);
  const long afterWrite = PeakKiB();

  nuv::SilentDialogs dialogs;
  nuv::TDataForm form(s, dialogs);
  form.resize(1600, 1000);
  form.DisplayFile = file;
  const long afterCreate = PeakKiB();
  t0 = std::chrono::steady_clock::now();
  form.LoadOutputFile();
  const double tLoad = Seconds(t0);
  const long afterLoad = PeakKiB();

  // The row reader (one line at a time, as the display read before), then the
  // block reader alone on one thread and on two, without the display's table.
  t0 = std::chrono::steady_clock::now();
  {
    nuv::OutputReader r;
    r.Open(file);
    // The width comes from the table loaded above, so this part must follow LoadOutputFile. Each
    // row overwrites the one before it, which keeps the table's storage out of the time.
    std::vector<double> row(static_cast<size_t>(form.Table().cols()));
    while (r.ReadRow(form.Table().cols(), row.data())) {
    }
  }
  const double tRowReader = Seconds(t0);
  double tParse[2] = {0, 0};
  for (unsigned threads : {1u, 2u}) {
    const int n = form.Table().cols();
    size_t rowsRead = 0;
    t0 = std::chrono::steady_clock::now();
    nuv::ReadOutputRows(file, n, nullptr, [&](double*, size_t r) { rowsRead += r; },
                        nuv::OutputReadOptions{threads});
    tParse[threads - 1] = Seconds(t0);
    // A wrong row count is reported but does not stop the benchmark.
    if (rowsRead != static_cast<size_t>(rows)) std::printf("reader gave %zu rows\n", rowsRead);
  }

  // Ten series: the first ten states.
  form.TableMode = false;
  form.ReloadPending = false;
  form.PrepareShow();
  QListWidget* lb = form.SeriesList();
  int chosen = 0;
  for (int i = 0; i < lb->count() && chosen < 10; ++i)
    if (lb->item(i)->text().startsWith("State ")) {
      lb->item(i)->setSelected(true);
      ++chosen;
    }
  // Showing the window and handling its first events before the clock starts keeps them out of the
  // chart's time.
  form.show();
  app.processEvents();
  t0 = std::chrono::steady_clock::now();
  form.UpdateChart();
  // Inside the timed span, so that events the update has posted are counted with it.
  app.processEvents();
  const double tChart = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  // Renders the whole window with its child widgets, so the paint time is not the chart's alone.
  const QPixmap pix = form.grab();
  const double tPaint = Seconds(t0);
  const long afterChart = PeakKiB();

  std::printf("rows %d, columns %d, file %.1f MB\n", form.Table().rows(), form.Table().cols(),
              size / 1e6);
  std::printf("write file      %7.2f s\n", tWrite);
  std::printf("load display    %7.2f s (%.0f MB/s)\n", tLoad, size / 1e6 / tLoad);
  std::printf("parse only      %7.2f s row by row (%.0f MB/s); blocks %.2f s on one thread (%.0f MB/s), "
              "%.2f s on two (%.0f MB/s)\n",
              tRowReader, size / 1e6 / tRowReader, tParse[0], size / 1e6 / tParse[0], tParse[1],
              size / 1e6 / tParse[1]);
  std::printf("chart 10 series %7.2f s (update), %.2f s (paint %dx%d)\n", tChart, tPaint,
              pix.width(), pix.height());
  // The headline figure is the last reading, the highest of them all. The step from loaded to
  // charted also includes whatever the two bare readers added to the peak.
  std::printf("peak memory     %7.1f MB (start %.1f, after write %.1f, display created %.1f, "
              "loaded %.1f, charted %.1f)\n",
              afterChart / 1024.0, before / 1024.0, afterWrite / 1024.0, afterCreate / 1024.0,
              afterLoad / 1024.0, afterChart / 1024.0);
  std::filesystem::remove(file);
  return 0;
}
