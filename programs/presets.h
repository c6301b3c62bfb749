// The shell descriptions the programs bind, named by what they offer. The
// NUVIV programs take the full shell, nuv2005d the compact one and nuvspecies
// the simple one; tests and tools take the one of the program they stand for.
#pragma once

#include "variant.h"

namespace nuv {

// Comma-separated drivers, the parameter file with marks, the full run loop
// with special runs and yearly output, the full options dialog, the
// calibration panel and a chart scaled in every mode.
inline ShellVariant FullShell() {
  return {.driverSeparator = DriverSeparator::Comma,
          .fileWidth = 25,
          .paramDialect = ParamDialect::WithMarks,
          .outputAllProcesses = false,
          .runLoop = RunLoop::Full,
          .specialRuns = true,
          .yearlyOutput = true,
          .startTime = 1,
          .seededRuns = false,
          .face = WindowFace::Standard,
          .optionsDialog = OptionsDialog::Full,
          .topmostErrorWindow = true,
          .parameterEditorAtStartTime = true,
          .displayThinning = false,
          .olderDisplay = false,
          .calibrationPanel = true,
          .calibrationRaisesErrorWindow = true,
          .chartScaling = ChartScaling::Decimal,
          .printLayout = PrintLayout::Asked};
}

// The full shell with blank-separated drivers in fixed-width columns, no
// yearly output and the compact options dialog; the error window stays behind,
// the parameter editor opens at the present time and relative change is
// charted unscaled.
inline ShellVariant CompactShell() {
  ShellVariant v = FullShell();
  v.driverSeparator = DriverSeparator::Blank;
  v.yearlyOutput = false;
  v.optionsDialog = OptionsDialog::Compact;
  v.topmostErrorWindow = false;
  v.parameterEditorAtStartTime = false;
  v.calibrationRaisesErrorWindow = false;
  v.chartScaling = ChartScaling::DecimalExceptRelative;
  return v;
}

// Blank-separated drivers in 20-character columns, the parameter file of
// values only, every process in the output file, the simple run loop from
// time 0 and a seed per run, the
// multi-species window face without an options dialog, a thinned
// display in the short format and an unscaled chart printed in landscape.
inline ShellVariant SimpleShell() {
  return {.driverSeparator = DriverSeparator::Blank,
          .fileWidth = 20,
          .paramDialect = ParamDialect::ValuesOnly,
          .outputAllProcesses = true,
          .runLoop = RunLoop::Simple,
          .specialRuns = false,
          .yearlyOutput = false,
          .startTime = 0,
          .seededRuns = true,
          .face = WindowFace::Species,
          .optionsDialog = OptionsDialog::None,
          .topmostErrorWindow = false,
          .parameterEditorAtStartTime = true,
          .displayThinning = true,
          .olderDisplay = true,
          .calibrationPanel = false,
          .calibrationRaisesErrorWindow = true,
          .chartScaling = ChartScaling::None,
          .printLayout = PrintLayout::Landscape};
}

}  // namespace nuv
