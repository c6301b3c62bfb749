// The multi-species program's own rules that need no window: the choice of the
// number of species, the application title that selects batch mode, the time
// step box's check and the output table's display step.
#pragma once

#include <optional>
#include <string>

#include "dialogs.h"

namespace nuv {

struct Session;
class SpeciesCapability;

inline constexpr const char* kWelcomeText = "Welcome to NUV";
inline constexpr const char* kDirectionsText = "Please enter the number of species";
inline constexpr const char* kNumSpeciesLabel = "Number of Species";
// The label beside the species box, with the model's largest count: "(5 maximum)".
std::string MaxSpeciesLabel(const SpeciesCapability& species);

inline constexpr const char* kTimeStepTooLarge =
    "Time Step must be less than Stop Time. Please reenter.";
inline constexpr const char* kOverwriteOutputFile = "Overwrite existing output file, ";

inline constexpr const char* kSteadyStateTimeCaption = "Steady State Time";
inline constexpr const char* kSteadyStateTimePrompt =
    "Enter the time for the steady state calculation.";
inline constexpr const char* kDisplayStepCaption = "Display Time Step";
inline constexpr const char* kDisplayStepPrompt = "Enter the time step for the output table.";
// The title that switches the program to batch mode: no progress window, the
// main window stays enabled during a run, and the views are not rebuilt when
// the number of species is chosen.
inline constexpr const char* kBatchTitle = "modelbatch";

// A whole number as the species box takes it: optional blanks before it, an
// optional sign, decimal digits. Anything else raises EConvertError.
int ParseInteger(const std::string& text);

// The species count a box text asks for: nothing for an empty text, else the
// number clamped to minCount..maxCount (the model's limits). Raises
// EConvertError for a text that is not a whole number.
std::optional<int> SpeciesCountFor(const std::string& text, int minCount, int maxCount);

// The species set-up on the tables: for a non-empty text, the model takes the
// count and the definition routine runs again, so that the state, process,
// parameter and driver tables describe that many species. State and parameter
// values keep their table positions. Returns the count used (to be shown in
// the box), nothing for an empty text or a model without a choice of species;
// a bad text raises EConvertError and leaves the model and the tables as they
// were.
std::optional<int> SetNumSpecies(Session& s, const std::string& text);

// The application title the program carries without setting one: the
// executable's file name up to its first point, every letter after the first
// in lower case ("MODELBATCH.EXE" gives "Modelbatch").
std::string ApplicationTitle(const std::string& executablePath);
bool IsBatchTitle(const std::string& title);

// The time step box: a step not smaller than the stop time is refused with
// the warning and the previous step comes back. True when `step` was taken.
bool TakeTimeStep(Session& s, double step, Dialogs& dialogs);

}  // namespace nuv
