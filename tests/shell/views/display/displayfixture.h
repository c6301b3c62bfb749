// A display window on a session of a small model whose column names the test
// chooses, with recorded message boxes and output files in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dialogs.h"
#include "display.h"
#include "outputfile.h"
#include "presets.h"
#include "recordingdialogs.h"
#include "windowsession.h"
#include "tempfolder.h"

namespace nuv::testing {

// The whole text of a file (empty when it cannot be read).
inline std::string ReadAllText(const std::string& file) {
  // Binary mode keeps the line ends as they are in the file. A stream that failed to open yields
  // no characters, so the result is empty without an error.
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the application at the first call and returns the same one afterwards, since Qt allows a
// single instance. Its arguments are static because QApplication keeps referring to them for as
// long as it lives.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "display_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Drivers, states and model processes named by the test; parameters p1..p6.
struct Layout {
  // With these defaults an output row has five columns: time, Temperature, Plant, Soil, Growth.
  std::vector<std::string> drivers{"Temperature"};
  std::vector<std::string> states{"Plant", "Soil"};
  std::vector<std::string> processes{"Growth"};
};

// A model with names and units but no dynamics: Derivs does nothing, because the tests write the
// output rows themselves. The layout is held by value, so a clone has its own copy.
class NamedModel : public Model {
 public:
  explicit NamedModel(Layout l) : l_(std::move(l)) {}
  Capacities capacities() const override { return {150, 75, 500, 500}; }
  std::unique_ptr<Model> Clone() const override { return std::make_unique<NamedModel>(*this); }
  void Define(ModelData& md) override {
    auto& d = md.ModelDef;
    d.modelname = "Named model";
    d.timeunit = "day";
    d.numstates = static_cast<int>(l_.states.size());
    for (int k = 1; k <= d.numstates; ++k)
      SetState(md, k, l_.states[k - 1], "g m-2", "x" + std::to_string(k));
    // Processes share one numbering in which the first numstates places are not the layout's. With
    // two states Growth gets index 3 and symbol q3, and 3 - 2 - 1 = 0 finds its name in the list.
    d.numprocesses = d.numstates + static_cast<int>(l_.processes.size());
    for (int k = d.numstates + 1; k <= d.numprocesses; ++k) {
      const std::string& name = l_.processes[static_cast<size_t>(k - d.numstates - 1)];
      const std::string symbol = "q" + std::to_string(k);
      // The parameters hang on the first process of the layout, so a layout without processes has
      // none.
      if (k == d.numstates + 1)
        SetProcess(md, k, name, "g m-2 d-1", symbol, 0,
                   {{"Growth rate", "d-1", "r"}, {"Capacity", "g m-2", "K"},
                    {"Litter rate", "d-1", "kl"}, {"Decay rate", "d-1", "kd"}});
      else
        SetProcess(md, k, name, "g m-2 d-1", symbol, 0);
    }
    d.numdrivers = static_cast<int>(l_.drivers.size());
    for (int k = 1; k <= d.numdrivers; ++k) SetDriver(md, k, l_.drivers[k - 1], "-", "d" + std::to_string(k));
    // Comes last, when the states, processes and drivers it may build on are defined.
    BuildDerivedProcesses(md);
  }
  void Derivs(DerivCall&) override {}

 private:
  Layout l_;
};

class DisplayFixture : public ::testing::Test {
 protected:
  void Make(Layout l = {}, ShellVariant v = FullShell()) {
    // Qt needs its application object before the first widget is made.
    App();
    // The factory captures the layout by value, so it can still make models after Make has
    // returned.
    ProgramInfo info{"testprog", "0", v, [l] { return std::make_unique<NamedModel>(l); }};
    session = std::make_unique<WindowSession>(info);
    session->Define();
    form = std::make_unique<TDataForm>(*session, dialogs);
    form->resize(1200, 800);
  }
  // The form refers to the session and the dialogs, so it goes first, while both still exist.
  void TearDown() override { form.reset(); }
  std::string File(const std::string& name) const { return folder_.file(name); }

  // Writes an output file whose rows hold the given column values.
  std::string WriteOutput(const std::vector<std::vector<double>>& rows,
                          const std::string& name = "run.out") {
    ModelData& md = session->md;
    const auto& d = md.ModelDef;
    OutputWriter w(session->outputForm);
    const std::string f = File(name);
    w.Open(f, md, false);
    for (const auto& r : rows) {
      // Value 0 is the time, passed to WriteRow below; the rest follow in the order drivers,
      // states, layout processes. So {1, 12, 100, 5, 3} means time 1, Temperature 12, Plant 100,
      // Soil 5, Growth 3. A row that is too short throws from at(). The values pass through the
      // session's tables, which keep those of the last row.
      size_t c = 1;
      for (int k = 1; k <= d.numdrivers; ++k) md.drive[k].value = r.at(c++);
      for (int k = 1; k <= d.numstates; ++k) md.stat[k].value = r.at(c++);
      for (int k = d.numstates + 1; k <= d.numprocesses; ++k) md.proc[k].value = r.at(c++);
      w.WriteRow(r.at(0), md);
    }
    w.Close();
    return f;
  }

  void Load(const std::string& f) {
    form->DisplayFile = f;
    form->LoadOutputFile();
  }

  // Selects the series list's items with these names (in the list's order).
  void Select(const std::vector<std::string>& names) {
    QListWidget* lb = form->SeriesList();
    for (int i = 0; i < lb->count(); ++i) {
      const std::string t = lb->item(i)->text().toStdString();
      // Sets every item either way, so earlier selections not named are removed. A name that is
      // not in the list is ignored silently.
      lb->item(i)->setSelected(std::find(names.begin(), names.end(), t) != names.end());
    }
  }
  std::vector<std::string> Selected(QListWidget* lb) const {
    std::vector<std::string> s;
    for (int i = 0; i < lb->count(); ++i)
      if (lb->item(i)->isSelected()) s.push_back(lb->item(i)->text().toStdString());
    return s;
  }

  // Declared before the form, which refers to both of these members, so they outlive it even
  // without TearDown.
  RecordingDialogs dialogs;
  std::unique_ptr<WindowSession> session;
  std::unique_ptr<TDataForm> form;

 private:
  TempFolder folder_;
};

}  // namespace nuv::testing
