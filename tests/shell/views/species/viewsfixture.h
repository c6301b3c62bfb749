// A multi-species session on the example files, with scripted dialogs, for the
// windows of the multi-species program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "nuvspecies/equations.h"
#include "presets.h"
#include "scripteddialogs.h"
#include "windowsession.h"
#include "speciessetup.h"

namespace nuv::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "species_views_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline std::string ExampleFile(const char* name) {
  return std::string(NUV_EXAMPLES_DIR "/nuvspecies/") + name;
}

inline ProgramInfo SpeciesProgram() {
  return {"nuvspecies", "test", SimpleShell(), [] { return MakeSpeciesModel(); }};
}

// Three species with the example parameters and drivers.
struct ThreeSpecies : ::testing::Test {
  ThreeSpecies() : s(SpeciesProgram()) {
    App();
    s.dialogs = &dialogs;
    s.Define();
    SetNumSpecies(s, "3");
    s.parFileName = ExampleFile("species3.par");
    s.drvFileName = ExampleFile("species.drr");
    EXPECT_TRUE(s.ReadParams(s.parFileName));
  }
  const SpeciesLayout& layout() const {
    return static_cast<const SpeciesModel&>(*s.model).layout();
  }
  double SpParam(int sp, int p) const { return s.md.par[layout().speciesParam(sp, p)].value; }

  ScriptedDialogs dialogs;
  WindowSession s;
};

}  // namespace nuv::testing
