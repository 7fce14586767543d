/*
 * Builds caption text from plain slider values without touching a widget; the caller supplies the
 * decimal separator used in the microsecond figure.
 */
#include "ostrine/logic/SliderCaptions.h"

#include "card/LineCounts.h"
#include "core/TextFormat.h"

namespace ostrine {

std::string periodCaption(int32_t period, const std::string& decimalSep) {
    return "Freq: " + brenlow::decimalText(period) + " (" +
           brenlow::generalFloatText(brenlow::ticksToMicroseconds(period), decimalSep) + "µs)";
}

std::string countCaption(int32_t count) {
    return "Count: " + brenlow::decimalText(count);
}

} // namespace ostrine
