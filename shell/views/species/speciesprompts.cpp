/*
 * Asks for the calibration's present time and for the output display step through input boxes.
 */
#include "speciesprompts.h"

#include "numfmt.h"
#include "windowsession.h"
#include "speciessetup.h"
#include "uidialogs.h"

namespace nuv {

bool AskPresentTime(WindowSession& s, UiDialogs& dialogs) {
  std::string text = FloatToStr(s.times.PresentTime);
  if (!dialogs.InputQuery(kSteadyStateTimeCaption, kSteadyStateTimePrompt, text)) return false;
  // Converted before anything is stored, so text that raises an error leaves the session's time
  // and output mark untouched.
  s.times.PresentTime = StrToFloat(text);
  s.OutputAvailable = false;
  return true;
}

std::optional<double> AskDisplayStep(UiDialogs& dialogs, double current) {
  for (;;) {
    // Refilled on each round, so a rejected 0 is replaced by the current step.
    std::string text = FloatToStr(current);
    if (!dialogs.InputQuery(kDisplayStepCaption, kDisplayStepPrompt, text)) return std::nullopt;
    const double x = StrToFloat(text);
    if (x > 0) return x;
  }
}

}  // namespace nuv
