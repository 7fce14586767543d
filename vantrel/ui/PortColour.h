// The background that sets port B's line panels apart from ports A and C, and
// the caption bar every panel's caption sits on.
#pragma once

#include <QColor>
#include <QPalette>

namespace vantrel {

// Panels of ports A and C have the button colour. Port B takes the palette's
// Mid where that stands out from the button colour by at least
// kMinimumLightnessStep (light schemes); where it does not (dark schemes put
// Mid next to the button colour), the button colour moved that far towards
// the text colour. Either is then moved back towards the button colour as
// far as the window text on it needs for a contrast of 4.5:1, which the
// light and dark schemes' colours already have.
QColor portBColour(const QPalette& palette);

inline constexpr int kMinimumLightnessStep = 40;

// A caption's bar: the palette's Light colour, moved towards the button
// colour as far as the window text on it needs for a contrast of 4.5:1
// (white text on a dark scheme's light grey has 2.9:1).
QColor captionColour(const QPalette& palette);

} // namespace vantrel
