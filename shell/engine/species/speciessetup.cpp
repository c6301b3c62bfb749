/*
 * Turns the texts and numbers entered for a multi-species run into checked settings. A species
 * text is parsed, clamped to the model's limits and applied by redefining the session's tables; a
 * time step is stored only after passing its checks. Input is judged before the session is
 * changed, so a refusal leaves the earlier settings in place.
 */
#include "speciessetup.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "model.h"
#include "session.h"
#include "stypes.h"

namespace nuv {

int ParseInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Catches an empty text, blanks alone and a sign with no digits. Blanks after the number are
  // refused by the digit test below.
  if (i == text.size()) throw EConvertError("'" + text + "' is not a valid integer value");
  long long v = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isdigit(c)) throw EConvertError("'" + text + "' is not a valid integer value");
    v = v * 10 + (c - '0');
    // Testing at each digit keeps v from overflowing on long texts. One above the largest int is
    // let through for -2147483648; the test after the sign is applied refuses the positive
    // 2147483648.
    if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
      throw EConvertError("'" + text + "' is not a valid integer value");
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int>(v);
}

std::string MaxSpeciesLabel(const SpeciesCapability& species) {
  return "(" + std::to_string(species.MaxSpeciesCount()) + " maximum)";
}

std::optional<int> SpeciesCountFor(const std::string& text, int minCount, int maxCount) {
  if (text.empty()) return std::nullopt;
  const int n = ParseInteger(text);
  if (n < minCount) return minCount;
  if (n > maxCount) return maxCount;
  return n;
}

std::optional<int> SetNumSpecies(Session& s, const std::string& text) {
  SpeciesCapability* species = s.model->speciesCapability();
  if (!species) return std::nullopt;
  // Parsing comes before any change, so a bad text throws with the model untouched.
  const std::optional<int> n = SpeciesCountFor(text, species->MinSpeciesCount(), species->MaxSpeciesCount());
  if (!n) return std::nullopt;
  species->SetSpeciesCount(*n);
  // The tables still describe the old count until the definition runs again.
  s.Define();
  return species->SpeciesCount();
}

std::string ApplicationTitle(const std::string& executablePath) {
  const size_t slash = executablePath.find_last_of("/\\");
  std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  // The first point counts, not the last: "run.v2.exe" gives "run".
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  for (size_t i = 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return name;
}

bool IsBatchTitle(const std::string& title) { return title == kBatchTitle; }

bool TakeTimeStep(Session& s, double step, Dialogs& dialogs) {
  // A step of zero or less would never advance the run; such a text (often
  // the first character of a longer number being typed) is not taken.
  if (!(step > 0)) return false;
  // A step equal to the stop time is refused too: 10 against a StopTime of 10 warns, and the
  // previous step stays.
  if (step >= s.times.StopTime) {
    dialogs.Warning(kTimeStepTooLarge);
    return false;
  }
  s.TimeStep() = step;
  return true;
}

}  // namespace nuv
