// The themed look of the standard controls: push buttons, edit boxes, drop-down lists with
// their opened lists, and group boxes. Labels and picture boxes draw themselves and are not
// touched by it.
#pragma once

#include <QColor>

namespace brenvik {

// The look's colour schemes by their numbers; any other number is no look.
enum class LookScheme : int { Off = 0, Blue = 1, OliveGreen = 2, Silver = 3 };

// Switches the themed look on for every window of the application, those that exist and
// those created later. A scheme other than the three switches it off and brings back the
// style and palette the application had before the first switch. Switching on replaces a
// look switched on earlier. GUI thread only; needs a QApplication.
void ThemeLook(LookScheme scheme);

// The scheme now on, or LookScheme::Off.
[[nodiscard]] LookScheme ThemeScheme();

// The colour of the frame the look draws around bordered edit boxes and opened lists:
// RGB(123,158,189), RGB(164,185,127) and RGB(198,197,215) for blue, olive green and silver;
// an invalid colour for any other scheme.
[[nodiscard]] QColor ThemeFrameColour(LookScheme scheme);

}  // namespace brenvik
