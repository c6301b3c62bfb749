// What a program's shell does differently, described capability by capability
// so that the code asks what it needs ("are there special runs?", "how wide are
// the file's columns?") and never which program it serves. The programs bind
// their descriptions (programs/presets.h); the table capacities and what only
// one model offers come with the model.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model.h"

namespace nuv {

// Separator of the driver file's fields: commas, or blanks in fixed-width columns.
enum class DriverSeparator { Comma, Blank };
// The parameter file: with hold and reset marks and the total residual, or the
// file of values only, whose reader answers a wrong version with its own box.
enum class ParamDialect { WithMarks, ValuesOnly };
// The run loop: the full one with the options dialog's settings, special runs
// and the reset rule, or the simple loop with a time step and nothing else.
enum class RunLoop { Full, Simple };
// The main window and the look of the small windows: the standard face, or
// the multi-species face with the older dialogs (reload text, driver editor's
// Close, state grid, plain page control, error window and about box).
enum class WindowFace { Standard, Species };
// The options dialog: none, the full one, or the compact one (no yearly
// output, shorter unit labels, the output interval taken whenever its box is
// left and the offset box focused after it).
enum class OptionsDialog { None, Full, Compact };
// How the output display scales the chart's axes: every mode by the decimal
// scale on a manual left axis; the same except relative change, which is
// plotted unscaled on an automatic axis; or no decimal scale at all, both
// axes automatic.
enum class ChartScaling { Decimal, DecimalExceptRelative, None };
// How the output display prints the chart: asked, in portrait; or at once, in landscape.
enum class PrintLayout { Asked, Landscape };

struct ShellVariant {
  // ---- Files. ----
  DriverSeparator driverSeparator;
  // Width of the output file's columns and of the blank-separated driver
  // file's; the driver editor pads its fields to one more.
  int fileWidth;
  ParamDialect paramDialect;
  // The output file carries every process, derivatives too (else the
  // derivatives are left out).
  bool outputAllProcesses;

  // ---- Runs. ----
  RunLoop runLoop;
  bool specialRuns;  // repeat, reset, hold and steady state
  bool yearlyOutput;  // output once a year on a chosen day
  double startTime;   // the start time a program begins with
  // Every run draws from a random generator seeded per run: the seed is part
  // of a run's description (batch summaries name it, replicates of a design
  // row take consecutive seeds).
  bool seededRuns;

  // ---- Windows. ----
  WindowFace face;
  OptionsDialog optionsDialog;
  bool topmostErrorWindow;
  // The parameter editor opens at the start time (else at the present time).
  bool parameterEditorAtStartTime;

  // ---- Output display. ----
  // Only rows on multiples of the display step are shown.
  bool displayThinning;
  // Cells and list columns in the short format (four significant digits,
  // 150-pixel list columns), and the axes chosen through the series chooser first.
  bool olderDisplay;
  bool calibrationPanel;
  // After a rerun from the calibration panel the error window is raised.
  bool calibrationRaisesErrorWindow;
  ChartScaling chartScaling;
  PrintLayout printLayout;
};

// What a program's main binds: its name, its shell variant and its model. What
// the model offers beyond the shell's contract it offers itself (Model's
// capabilities).
struct ProgramInfo {
  std::string name;     // executable name, e.g. "nuviv_r2"
  std::string version;  // program version shown by --version
  ShellVariant variant;
  std::function<std::unique_ptr<Model>()> makeModel;
};

}  // namespace nuv
