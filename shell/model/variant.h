// What a program's shell does differently, described capability by capability
// so that the code asks what it needs ("are there special runs?", "how wide are
// the file's columns?") and never which program it serves. Three descriptions
// cover the four programs: the newest shell (nuviv_r1, nuviv_r2), nuv2005d's
// (smaller differences in the options dialog, the driver file and the display)
// and the oldest shell of nuvspecies. The table capacities come with the model.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model.h"

namespace nuv {

// Separator of the driver file's fields: commas, or blanks in fixed-width columns.
enum class DriverSeparator { Comma, Blank };
// The parameter file: with hold and reset marks and the total residual, or the
// older file of values only, whose reader answers a wrong version with its own box.
enum class ParamDialect { Newest, Older };
// The run loop: the full one with the options dialog's settings, special runs
// and the reset rule, or the simpler loop of the oldest shell.
enum class RunLoop { Full, Simple };
// The main window and the look of the small windows: the standard face, or
// the multi-species face with the older dialogs (reload text, driver editor's
// Close, state grid, plain page control, error window and about box).
enum class WindowFace { Standard, Species };
// The options dialog: none, the full one, or nuv2005d's (no yearly output, the
// output interval taken when left, the offset box focused after a change).
enum class OptionsDialog { None, Full, Nuv2005d };
// How the output display scales the chart's axes.
enum class ChartScaling { Newest, Nuv2005d, Species };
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

  // ---- Windows. ----
  WindowFace face;
  OptionsDialog optionsDialog;
  bool topmostErrorWindow;
  // The parameter editor opens at the start time (else at the present time).
  bool parameterEditorAtStartTime;

  // ---- Output display. ----
  // Only rows on multiples of the display step are shown.
  bool displayThinning;
  // Cells and list columns in the short format of the oldest shell, and the
  // axes chosen through the series chooser first.
  bool olderDisplay;
  bool calibrationPanel;
  // After a rerun from the calibration panel the error window is raised.
  bool calibrationRaisesErrorWindow;
  ChartScaling chartScaling;
  PrintLayout printLayout;
};

inline ShellVariant NewestVariant() {
  return {.driverSeparator = DriverSeparator::Comma,
          .fileWidth = 25,
          .paramDialect = ParamDialect::Newest,
          .outputAllProcesses = false,
          .runLoop = RunLoop::Full,
          .specialRuns = true,
          .yearlyOutput = true,
          .startTime = 1,
          .face = WindowFace::Standard,
          .optionsDialog = OptionsDialog::Full,
          .topmostErrorWindow = true,
          .parameterEditorAtStartTime = true,
          .displayThinning = false,
          .olderDisplay = false,
          .calibrationPanel = true,
          .calibrationRaisesErrorWindow = true,
          .chartScaling = ChartScaling::Newest,
          .printLayout = PrintLayout::Asked};
}

inline ShellVariant Nuv2005dVariant() {
  ShellVariant v = NewestVariant();
  v.driverSeparator = DriverSeparator::Blank;
  v.yearlyOutput = false;
  v.optionsDialog = OptionsDialog::Nuv2005d;
  v.topmostErrorWindow = false;
  v.parameterEditorAtStartTime = false;
  v.calibrationRaisesErrorWindow = false;
  v.chartScaling = ChartScaling::Nuv2005d;
  return v;
}

inline ShellVariant SpeciesVariant() {
  return {.driverSeparator = DriverSeparator::Blank,
          .fileWidth = 20,
          .paramDialect = ParamDialect::Older,
          .outputAllProcesses = true,
          .runLoop = RunLoop::Simple,
          .specialRuns = false,
          .yearlyOutput = false,
          .startTime = 0,
          .face = WindowFace::Species,
          .optionsDialog = OptionsDialog::None,
          .topmostErrorWindow = false,
          .parameterEditorAtStartTime = true,
          .displayThinning = true,
          .olderDisplay = true,
          .calibrationPanel = false,
          .calibrationRaisesErrorWindow = true,
          .chartScaling = ChartScaling::Species,
          .printLayout = PrintLayout::Landscape};
}

// Calibration of the model at a time: sets parameters of the tables so that
// the model is at steady state there, reading the drivers for that time
// through the setter. Parameters stored before a failure stay changed.
using Calibration =
    std::function<void(Model& model, ModelData& md, double time, const DriverSetter& setDrivers)>;

// What a program's main binds: its name, its shell variant and its model, and
// what the model offers beyond the shell's contract.
struct ProgramInfo {
  std::string name;     // executable name, e.g. "nuviv_r2"
  std::string version;  // program version shown by --version
  ShellVariant variant;
  std::function<std::unique_ptr<Model>()> makeModel;
  Calibration calibrate = {};  // empty: the model cannot be calibrated
};

}  // namespace nuv
