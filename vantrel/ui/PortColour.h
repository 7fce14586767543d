// The background that sets port B's line panels apart from ports A and C.
#pragma once

#include <QColor>
#include <QPalette>

namespace vantrel {

// Panels of ports A and C have the button colour. Port B takes the palette's
// Mid where that stands out from the button colour by at least
// kMinimumLightnessStep (light schemes); where it does not (dark schemes put
// Mid next to the button colour), the button colour moved that far towards
// the text colour, which keeps the text on it readable.
QColor portBColour(const QPalette& palette);

inline constexpr int kMinimumLightnessStep = 40;

} // namespace vantrel
