// The multi-species program's input boxes: the present time of the
// calibration and the display step of the output table.
#pragma once

#include <optional>

namespace nuv {

struct WindowSession;
class UiDialogs;

// Calculate -> "&At Time": asks for the present time, starting from the
// present one. On OK the number becomes the present time and the last output
// is marked unavailable; true then. A text that is not a number raises
// EConvertError and changes nothing.
bool AskPresentTime(WindowSession& s, UiDialogs& dialogs);

// View -> "&Time Step": asks for the display step, starting from the current
// one, until a number greater than 0 is entered. Nothing when the box is
// cancelled; a text that is not a number raises EConvertError. The display
// checks the number against the integrator step before using it.
std::optional<double> AskDisplayStep(UiDialogs& dialogs, double current);

}  // namespace nuv
